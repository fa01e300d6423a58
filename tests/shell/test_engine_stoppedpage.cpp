// A page whose renderer has ended (killed, or out of memory), in the real
// main window on the real engine: the window says so in the page's place
// and in the status line, every command that needs the page is refused
// with a line in the status line (none opens a dialog, none crashes), and
// Refresh loads the page again.
#include "EngineTestMain.h"
#include "LoopbackHttp.h"
#include "ModalWindow.h"
#include "QuietHome.h"
#include "TestServices.h"

#include "platform/Registry.h"
#include "shell/browser/FrmBrowser.h"
#include "shell/browser/StoppedPage.h"
#include "shell/data/BrowserSettings.h"
#include "shell/dialogs/FrmSelURL.h"
#include "shell/main/FrmMain.h"
#include "toolkit/Controls.h"

#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <csignal>
#include <functional>
#include <memory>

class TestEngineStoppedPage : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    LoopbackHttp http_;
    TTestServices services_;
    std::unique_ptr<TF_Main> main_;

    static constexpr int timeout = 30000;

    struct TWindow
    {
        TF_Browser* window = nullptr;
        TEmbeddedWB* control = nullptr;
    };

    // A browser window of the main window, showing the test's page.
    TWindow openPage()
    {
        TWindow w;
        w.window = dynamic_cast<TF_Browser*>(main_->NewBrowserWindow());
        if (!w.window)
            return w;
        w.control = qobject_cast<TEmbeddedWB*>(w.window->WB_Document);
        QSignalSpy done(w.control, &TWebBrowser::DocumentComplete);
        w.window->Navigate(http_.url("/page.html"));
        if (!done.wait(timeout) && done.isEmpty())
            qWarning("the page did not load");
        return w;
    }

    static QLabel* notice(TEmbeddedWB* control)
    {
        return control->findChild<QLabel*>(QStringLiteral("StoppedPageNotice"));
    }

    // The dialogs that showed while `run` ran (each closed at once, so that
    // a command that wrongly opens one still returns).
    static QStringList dialogsDuring(const std::function<void()>& run)
    {
        QStringList shown;
        const auto collect = [&shown] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(widget);
                if (!dialog || !dialog->isVisible())
                    continue;
                shown << QString::fromLatin1(dialog->metaObject()->className());
                dialog->reject();
                dialog->hide();
            }
        };
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, collect);
        poll.start();
        run();
        // Whatever a command shows without a loop of its own (the find
        // window) is there now.
        QTest::qWait(200);
        collect();
        return shown;
    }

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(UseQuietHome(dir_.path(), dir_.filePath(QStringLiteral("registry.reg"))));
        http_.addPage("/page.html", "<html><head><title>Page</title></head><body>"
                                    "<p>Some text to find</p><a href='/page.html'>a link</a>"
                                    "</body></html>");
        main_ = std::make_unique<TF_Main>(services_);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    }

    void cleanupTestCase() { main_.reset(); }

    // The renderer killed, as the system's memory killer or the user would,
    // then one command of the window: refused, with a word in the status
    // line; no dialog, no window, no crash. Refresh brings the page back,
    // and the command works again.
    void aKilledPageRefusesEveryCommandUntilReloaded_data()
    {
        QTest::addColumn<QString>("command");
        for (const char* command : {"print", "preview", "page setup", "save as", "view source",
                                    "find", "text size", "encoding", "links"})
            QTest::newRow(command) << QString::fromLatin1(command);
    }
    void aKilledPageRefusesEveryCommandUntilReloaded()
    {
        QFETCH(QString, command);
        const TWindow w = openPage();
        QVERIFY(w.control);
        QPointer<TF_Browser> form = w.window;
        QWebEnginePage* page = w.control->Page();
        const qint64 pid = page->renderProcessPid();
        QVERIFY(pid > 0);
        QSignalSpy ended(page, &QWebEnginePage::renderProcessTerminated);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY(ended.wait(timeout) || !ended.isEmpty());

        // The page's place and the status line say what happened.
        QTRY_VERIFY(w.control->PageStopped());
        QVERIFY(notice(w.control));
        QTRY_VERIFY(notice(w.control)->isVisible());
        QVERIFY(!w.control->View()->isVisible());
        const QString reason = PageStoppedReason(QWebEnginePage::KilledTerminationStatus, 9);
        QVERIFY2(notice(w.control)->text().contains(reason), qPrintable(notice(w.control)->text()));
        QVERIFY(notice(w.control)->text().contains(QStringLiteral("เรียกข้อมูลซ้ำ")));
        QCOMPARE(main_->S_Status->SimpleText(), PageStoppedStatus(reason));
        QVERIFY(!w.window->P_Stat->isVisible());

        const int windows = main_->WindowCount();
        const double zoom = page->zoomFactor();
        const QString encoding = page->settings()->defaultTextEncoding();
        const int fontSize = main_->Settings.FontSize;
        main_->S_Status->SetSimpleText(QString());
        const auto run = [&] {
            if (command == QLatin1String("print"))
                main_->N_PrintClick();
            else if (command == QLatin1String("preview"))
                main_->N_PrintPreviewClick();
            else if (command == QLatin1String("page setup"))
                main_->N_PSetupClick();
            else if (command == QLatin1String("save as"))
                main_->N_SaveHTMLClick();
            else if (command == QLatin1String("view source"))
                main_->HTML1Click();
            else if (command == QLatin1String("find"))
                main_->N15Click();
            else if (command == QLatin1String("text size"))
                main_->MNU_TextBiggestClick(fontSize == 4 ? 0 : 4);
            else if (command == QLatin1String("encoding"))
                main_->N_SetThatEncodeClick(1);
            else
                main_->Link1Click();
        };
        const QStringList shown = dialogsDuring(run);
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u' ')));
        QCOMPARE(main_->S_Status->SimpleText(), PageStoppedRefusal());
        QCOMPARE(main_->WindowCount(), windows);
        QCOMPARE(page->zoomFactor(), zoom);
        QCOMPARE(page->settings()->defaultTextEncoding(), encoding);
        QVERIFY(w.control->PageStopped());
        QVERIFY(!w.control->InModalCommand());

        // Refresh, as the user gives it, loads the page again.
        QSignalSpy done(w.control, &TWebBrowser::DocumentComplete);
        main_->RSB_RefreshClick();
        QVERIFY(done.wait(timeout) || !done.isEmpty());
        QVERIFY(!w.control->PageStopped());
        QTRY_VERIFY(w.control->View()->isVisible());
        QVERIFY(!notice(w.control)->isVisible());
        QVERIFY(page->renderProcessPid() > 0);
        QCOMPARE(RunPageScript(page, QStringLiteral("document.title"), timeout).toString(),
                 QStringLiteral("Page"));
        // The commands need the page again: the print dialog opens.
        bool asked = false;
        OnModal([&](QWidget* modal) {
            asked = true;
            CloseModal(modal);
        });
        main_->N_PrintClick();
        QVERIFY(asked);

        w.window->CloseWindow();
        QTRY_VERIFY(form.isNull());
    }

    // A page whose script takes memory until the engine's heap (made small
    // for this test) runs out: its renderer crashes. The window says so,
    // the print preview is refused, and Refresh loads the page again.
    void aPageOutOfMemoryStopsAndReloads()
    {
        const TWindow w = openPage();
        QVERIFY(w.control);
        QPointer<TF_Browser> form = w.window;
        QWebEnginePage* page = w.control->Page();
        QSignalSpy ended(page, &QWebEnginePage::renderProcessTerminated);
        page->runJavaScript(
            QStringLiteral("var kept = []; while (true) kept.push(new Array(100000).fill(1.5));"));
        QVERIFY(ended.wait(120000) || !ended.isEmpty());
        const auto status =
            ended.first().at(0).value<QWebEnginePage::RenderProcessTerminationStatus>();
        QVERIFY(status != QWebEnginePage::NormalTerminationStatus);
        const QString reason = PageStoppedReason(status, ended.first().at(1).toInt());
        QTRY_VERIFY(w.control->PageStopped());
        QTRY_VERIFY(notice(w.control)->isVisible());
        QVERIFY(notice(w.control)->text().contains(reason));
        QCOMPARE(main_->S_Status->SimpleText(), PageStoppedStatus(reason));

        const QStringList shown = dialogsDuring([&] {
            main_->N_PrintPreviewClick();
            main_->N_PrintClick();
        });
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u' ')));
        QCOMPARE(main_->S_Status->SimpleText(), PageStoppedRefusal());

        QSignalSpy done(w.control, &TWebBrowser::DocumentComplete);
        w.window->WB_Document->Refresh();
        QVERIFY(done.wait(timeout) || !done.isEmpty());
        QVERIFY(!w.control->PageStopped());
        QTRY_VERIFY(w.control->View()->isVisible());
        w.window->CloseWindow();
        QTRY_VERIFY(form.isNull());
    }
};

int main(int argc, char** argv)
{
    // The engine's JavaScript heap is made small, so that a page runs out
    // of it in moments; set before the engine starts.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--js-flags=--max-old-space-size=64");
    PrepareWebEngine();
    QApplication app(argc, argv);
    TestEngineStoppedPage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_engine_stoppedpage.moc"
