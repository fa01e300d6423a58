// Downloads whose window has gone, in the real main window on the real
// engine: a download under way when its window closes tells its end in the
// main window's status bar, and a file offered after its window closed (the
// server answers late) is asked over the main window, one at a time.
//
// How late the server answers the late offer is BREVANT_LATE_ANSWER_SECONDS
// after the window closed (130 by default; the README's longer runs take 600).
#include "EngineTestMain.h"
#include "LoopbackHttp.h"
#include "UserDownloadFolder.h"
#include "platform/Registry.h"
#include "shell/browser/Downloads.h"
#include "shell/browser/FrmBrowser.h"
#include "shell/data/BrowserSettings.h"
#include "shell/main/FrmMain.h"
#include "toolkit/Controls.h"

#include "QuietHome.h"
#include "TestServices.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWebEngineDownloadRequest>
#include <QWebEngineView>

#include <memory>

class TestEngineLateDownloads : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    LoopbackHttp http_;
    TTestServices services_;
    std::unique_ptr<TF_Main> main_;
    // What the main window's status bar said.
    QStringList status_;

    static constexpr int timeout = 60000;

    static QByteArray data(int count, quint32 seed)
    {
        QByteArray bytes(count, Qt::Uninitialized);
        QRandomGenerator random(seed);
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        return bytes;
    }
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    static QByteArray attachment(const QByteArray& name)
    {
        return "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
    }
    QString freshFolder()
    {
        static int serial = 0;
        const QString folder = dir_.filePath(QStringLiteral("saved%1").arg(++serial));
        if (!QDir().mkpath(folder))
            qFatal("cannot make %s", qPrintable(folder));
        return folder;
    }
    TF_Browser* openWindow()
    {
        auto* window = dynamic_cast<TF_Browser*>(main_->NewBrowserWindow());
        if (window)
            window->Form()->showMaximized();
        return window;
    }
    static void clickOn(TEmbeddedWB* control, const QString& id)
    {
        QVERIFY(ClickOnElement(*control, id, timeout));
    }

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(UseQuietHome(dir_.path(), dir_.filePath(QStringLiteral("registry.reg"))));
        QVERIFY(UseUserDownloadFolder(dir_.path(), dir_.filePath(QStringLiteral("downloads"))));
        main_ = std::make_unique<TF_Main>(services_);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
        connect(main_->S_Status, &QStatusBar::messageChanged, this,
                [this](const QString& text) { status_ << text; });
    }

    void cleanup() { SetDownloadChooser({}); }

    void cleanupTestCase() { main_.reset(); }

    // A download under way when its window closes: its end, or its
    // failure, shows in the main window's status bar.
    void aClosedWindowsDownloadReportsToTheMainWindow_data()
    {
        QTest::addColumn<bool>("complete");
        QTest::newRow("complete") << true;
        QTest::newRow("failed") << false;
    }
    void aClosedWindowsDownloadReportsToTheMainWindow()
    {
        QFETCH(bool, complete);
        const QByteArray path = complete ? "/held-complete.bin" : "/held-failed.bin";
        const QByteArray body = data(1024 * 1024, complete ? 1 : 2);
        http_.hold(path, body, 128 * 1024, attachment("held.bin"));
        const QString folder = freshFolder();
        SetDownloadChooser([folder](QWidget*, const QString&, const QString& name) {
            return folder + QLatin1Char('/') + name;
        });
        TF_Browser* window = openWindow();
        QVERIFY(window);
        QPointer<TForm> form = window->Form();
        window->Navigate(http_.url(path));
        QVERIFY(QTest::qWaitFor([&] { return http_.heldCount(path) == 1; }, timeout));
        QVERIFY(QTest::qWaitFor([&] { return TDownload::Running().size() == 1; }, timeout));
        window->CloseWindow();
        QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), timeout);
        status_.clear();
        const QString saved = folder + QStringLiteral("/held.bin");
        QString expected;
        if (complete) {
            http_.release(path);
            expected = DownloadDoneText(saved);
        } else {
            http_.breakOff(path);
            expected = DownloadFailedText(
                saved, DownloadFailureReason(QWebEngineDownloadRequest::NetworkFailed));
        }
        QVERIFY2(QTest::qWaitFor([&] { return status_.contains(expected); }, timeout),
                 qPrintable(status_.join('|')));
        QCOMPARE(main_->S_Status->SimpleText(), expected);
        if (complete)
            QCOMPARE(contents(saved), body);
        else
            QVERIFY(!QFileInfo::exists(saved));
    }

    // The user clicks a link that opens a new window; its page offers files
    // whose server answers only long after the page has closed its own
    // window. The first offer is asked over the main window; the ones that
    // come while it is being asked are refused with a line in the main
    // window's status bar; the download's end shows there too.
    void aLateOfferAfterTheWindowClosed()
    {
        const int late = qEnvironmentVariableIntValue("BREVANT_LATE_ANSWER_SECONDS") > 0
                             ? qEnvironmentVariableIntValue("BREVANT_LATE_ANSWER_SECONDS")
                             : 130;
        // The page closes its window 2 s after it asked; the answers come
        // `late` seconds after that, the second and third a moment later.
        const int closeAfter = 2000;
        const QByteArray body = data(512 * 1024, 3);
        const QList<QByteArray> names{"late1.bin", "late2.bin", "late3.bin"};
        for (int i = 0; i < names.size(); ++i) {
            const QByteArray path = "/" + names[i];
            http_.addPage(path, body, "application/octet-stream", attachment(names[i]));
            http_.delay(path, closeAfter + late * 1000 + i * 500);
        }
        http_.addPage("/opener.html",
                      "<html><head><title>Opener</title></head>"
                      "<body style='font-size:40px'><a id='open' "
                      "href='/offering.html' target='_blank'>open</a></body></html>");
        http_.addPage("/offering.html",
                      "<html><head><title>Offering</title></head><body><script>"
                      "['late1.bin', 'late2.bin', 'late3.bin'].forEach(function(name) {"
                      " var a = document.createElement('a'); a.href = '/' + name;"
                      " a.download = name; document.body.appendChild(a); a.click(); });"
                      "setTimeout(function() { window.close(); }, 2000);"
                      "</script></body></html>");
        const QString folder = freshFolder();
        QList<QWidget*> parents;
        const QString busy1 =
            DownloadFailedText(QStringLiteral("late2.bin"), DownloadBusyFailure());
        const QString busy2 =
            DownloadFailedText(QStringLiteral("late3.bin"), DownloadBusyFailure());
        SetDownloadChooser([&](QWidget* parent, const QString&, const QString& name) {
            parents << parent;
            // The user takes a while to answer: the other offers come
            // meanwhile.
            if (!QTest::qWaitFor(
                    [&] { return status_.contains(busy1) && status_.contains(busy2); }, 30000))
                qWarning("the other offers did not come while the user was asked");
            return folder + QLatin1Char('/') + name;
        });

        TF_Browser* opener = openWindow();
        QVERIFY(opener);
        opener->Navigate(http_.url("/opener.html"));
        QTRY_COMPARE_WITH_TIMEOUT(opener->PageTitle, QStringLiteral("Opener"), timeout);
        auto* control = qobject_cast<TEmbeddedWB*>(opener->WB_Document);
        QVERIFY(control);
        clickOn(control, QStringLiteral("open"));
        QTRY_COMPARE_WITH_TIMEOUT(main_->WindowCount(), 2, timeout);
        QPointer<TForm> offering = main_->WindowList.last().data();
        for (const QByteArray& name : names)
            QVERIFY(
                QTest::qWaitFor([&] { return !http_.requestFor("/" + name).isEmpty(); }, timeout));
        // The page closes its own window.
        QTRY_VERIFY_WITH_TIMEOUT(offering.isNull(), timeout);
        status_.clear();
        const QString saved = folder + QStringLiteral("/late1.bin");
        QVERIFY2(QTest::qWaitFor([&] { return status_.contains(DownloadDoneText(saved)); },
                                 (late + 60) * 1000),
                 qPrintable(status_.join('|')));
        QCOMPARE(parents, QList<QWidget*>{main_.get()});
        QVERIFY2(status_.contains(busy1) && status_.contains(busy2), qPrintable(status_.join('|')));
        QVERIFY(status_.contains(DownloadStartedText(saved)));
        QCOMPARE(contents(saved), body);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("late1.bin")});
        // Nothing of the refused offers, nor of the fetched one, stays in
        // the download folder.
        QCOMPARE(QDir(dir_.filePath(QStringLiteral("downloads")))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        opener->CloseWindow();
        QTRY_COMPARE_WITH_TIMEOUT(main_->WindowCount(), 0, timeout);
    }
};

BREVANT_ENGINE_TEST_MAIN(TestEngineLateDownloads)
#include "test_engine_latedownloads.moc"
