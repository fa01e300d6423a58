// The program ends (an exit signal, or the exit command) while a browser
// window's page has asked to close the window and the close waits for one
// of the window's dialogs or for its print: the dialog's loop ends, the
// exit's saves run, a print is finished, and the window goes with the main
// window, with nothing reaching a window that is being freed; a page that
// asks the user something once the program ends is answered at once. The
// test starts itself again as the program (the real main block, main
// window and engine), brings the window to that point as a user and the
// page would, and ends it there.
#include "EngineTestMain.h"
#include "LoopbackHttp.h"

#include "platform/LineFile.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "shell/browser/Downloads.h"
#include "shell/browser/FrmBrowser.h"
#include "shell/browser/PageDialog.h"
#include "shell/browser/Printing.h"
#include "shell/data/BrowserSettings.h"
#include "shell/dialogs/FrmExit.h"
#include "shell/main/FrmMain.h"
#include "shell/main/Program.h"
#include "toolkit/Controls.h"

#include "ProgramChild.h"
#include "TestServices.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>

namespace {

const char childFlag[] = "--engine-exit-child";

void say(const QByteArray& line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// One step of the way: once `ready` holds, `act` runs from the event loop
// (it may open a dialog with a loop of its own).
struct Step
{
    std::function<bool()> ready;
    std::function<void()> act;
};

template <typename T> T* modal()
{
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

// Where the child saves downloads.
QString downloadFolder()
{
    return ProgramFolder() + QStringLiteral("/downloads");
}

// Everything below `folder`, hidden files and folders too.
QStringList entriesBelow(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    return entries;
}

// The program, brought to the point where the page's close waits for
// `scenario`'s dialog or print; then it is ended, by a signal it sends
// itself or by the exit command.
int runChild(QApplication& app, const QByteArray& scenario, bool byCommand)
{
    LoopbackHttp http;
    http.addPage("/alerting.html", "<html><head><title>Alerting</title></head><body>"
                                   "<script>alert('Hello')</script></body></html>");
    http.addPage("/plain.html", "<html><head><title>Plain</title></head><body>Plain</body></html>");
    http.addPage("/chooser.html",
                 "<html><head><title>Chooser</title></head><body style='margin:0'>"
                 "<input type='file' id='f' style='position:fixed;left:0;top:0;"
                 "width:300px;height:100px'><script>document.getElementById('f')"
                 ".addEventListener('click', function() { setInterval(function() {"
                 " if (window.closeNow) window.close(); }, 50); })</script></body></html>");
    QByteArray long_ = "<html><head><title>Long</title></head><body>";
    for (int i = 0; i < 10000; ++i)
        long_ += "<p>A paragraph of the long page, printed on many sheets.</p>";
    http.addPage("/long.html", long_ + "</body></html>");

    TF_Main* main = nullptr;
    TF_Browser* window = nullptr;
    TEmbeddedWB* control = nullptr;
    // "late confirm": a second window's page asks the user something once
    // the program is ending.
    TEmbeddedWB* other = nullptr;

    TTestServices services;
    services.Load = [](TF_Main&) {};
    services.Unload = [&] {
        say("plug-ins stopped");
        if (!other)
            return;
        QEventLoop loop;
        QByteArray answer = "none";
        other->Page()->runJavaScript(QStringLiteral("confirm('Stay?') ? 'yes' : 'no'"),
                                     [&](const QVariant& value) {
                                         answer = value.toString().toLatin1();
                                         loop.quit();
                                     });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        say("the late confirm: " + answer);
    };
    bool closeAsked = false;
    const auto end = [&] {
        say("ready");
        if (!byCommand) {
            ::kill(::getpid(), SIGTERM);
            return;
        }
        QTimer::singleShot(0, main, [&] { main->close(); });
    };
    const auto openWindow = [&](const QByteArray& path) {
        window = dynamic_cast<TF_Browser*>(main->NewBrowserWindow()->Form());
        control = qobject_cast<TEmbeddedWB*>(window->WB_Document);
        QObject::connect(control, &TWebBrowser::CloseQuery, [&](bool*) { closeAsked = true; });
        window->Navigate(http.url(path));
    };
    QList<Step> steps{{[&] {
                           main = qobject_cast<TF_Main*>(Application::MainForm());
                           return main && main->isVisible();
                       },
                       {}}};
    // "download ...": a download runs when the program is ended; the
    // question of the exit is answered by the scenario's last word.
    std::optional<MessageBoxService::ScopedHandler> question;
    bool asked = false;
    bool exitStepAdded = false;
    if (scenario.startsWith("download")) {
        QByteArray body(2 * 1024 * 1024, 'd');
        http.hold("/held.bin", body, 256 * 1024,
                  "Content-Disposition: attachment; filename=\"held.bin\"\r\n");
        QDir().mkpath(downloadFolder());
        SetDownloadChooser([](QWidget*, const QString&, const QString& name) {
            return downloadFolder() + QLatin1Char('/') + name;
        });
        const int answer =
            scenario.endsWith("yes") ? MessageBoxService::IDYES : MessageBoxService::IDNO;
        question.emplace([answer, &asked](const MessageBoxService::Request& request) {
            asked = true;
            say("asked: " + request.text.toUtf8());
            return answer;
        });
    }
    if (scenario.startsWith("download")) {
        steps << Step{{}, [&] { openWindow("/held.bin"); }}
              << Step{[&] {
                          return TDownload::Running().size() == 1 &&
                                 !entriesBelow(downloadFolder()).isEmpty();
                      },
                      end};
        if (byCommand)
            steps << Step{[] { return modal<TF_Exit>() != nullptr; },
                          [] { modal<TF_Exit>()->B_OK->click(); }};
        if (scenario.endsWith("no")) {
            // The exit declined: nothing saved, the download goes on; then
            // a signal ends the program.
            steps << Step{
                [&] { return !modal<TF_Exit>() && asked; },
                [&] {
                    if (!main->ShuttingDown && main->isVisible())
                        say("exit declined");
                    if (!QFile::exists(ProgramFolder() + QStringLiteral("/brevanturl.dat")))
                        say("nothing saved");
                    if (TDownload::Running().size() == 1 &&
                        !entriesBelow(downloadFolder()).isEmpty())
                        say("the download goes on");
                    ::kill(::getpid(), SIGTERM);
                }};
        }
        exitStepAdded = true;
    } else if (scenario == "file chooser") {
        // The user presses "Choose file", once more should a loaded machine
        // have shown the page before it takes input.
        steps << Step{{}, [&] { openWindow("/chooser.html"); }}
              << Step{[&] {
                          return window->PageTitle == QLatin1String("Chooser") &&
                                 control->View()->isVisible();
                      },
                      {}}
              << Step{[&, clicked = QElapsedTimer()]() mutable {
                          if (modal<QFileDialog>())
                              return true;
                          if (!clicked.isValid() || clicked.hasExpired(3000)) {
                              clicked.start();
                              QTest::mouseClick(control->View()->focusProxy(), Qt::LeftButton, {},
                                                QPoint(30, 30));
                          }
                          return false;
                      },
                      [&] {
                          control->Page()->runJavaScript(QStringLiteral("window.closeNow = true"));
                      }}
              << Step{[&] { return closeAsked; }, end};
    } else if (scenario == "alert") {
        // An alert holds up the page: the close comes as the engine raises
        // it for a window.close().
        steps << Step{{}, [&] { openWindow("/alerting.html"); }}
              << Step{[&] { return modal<TPageDialog>() != nullptr; },
                      [&] { emit control->Page()->windowCloseRequested(); }}
              << Step{[&] { return closeAsked; }, end};
    } else { // print, making the PDF, late confirm
        if (scenario == "late confirm")
            steps << Step{{}, [&] { openWindow("/plain.html"); }}
                  << Step{[&] { return window->DocumentDone; }, [&] { other = control; }};
        steps << Step{{}, [&] { openWindow("/long.html"); }}
              << Step{[&] { return window->DocumentDone; },
                      [&] {
                          // Many pages: the engine takes seconds to make them.
                          control->Printer()->setOutputFileName(ProgramFolder() +
                                                                QStringLiteral("/printed.pdf"));
                          QObject::connect(control, &TEmbeddedWB::PrintFinished,
                                           [] { say("print finished"); });
                          main->N_PrintClick();
                      }}
              << Step{[&] { return modal<QPrintDialog>() != nullptr; },
                      [&] { modal<QPrintDialog>()->accept(); }}
              << Step{[&] { return !modal<QPrintDialog>(); },
                      [&] {
                          if (!control->InModalCommand())
                              say("the print ended at once");
                          // The page's renderer is busy with the print: the
                          // close comes as the engine raises it for a
                          // window.close().
                          emit control->Page()->windowCloseRequested();
                      }}
              << Step{[&] { return closeAsked; }, {}};
        // "making the PDF": once the status line says the print has started.
        if (scenario == "making the PDF")
            steps << Step{[&] {
                              return main->S_Status->SimpleText().startsWith(PrintStartedText(
                                  ProgramFolder() + QStringLiteral("/printed.pdf")));
                          },
                          {}};
        steps << Step{{}, end};
    }
    if (byCommand && !exitStepAdded)
        steps << Step{[] { return modal<TF_Exit>() != nullptr; },
                      [] { modal<TF_Exit>()->B_OK->click(); }};

    int taken = 0;
    auto* poll = new QTimer(&app);
    poll->start(10);
    QObject::connect(poll, &QTimer::timeout, &app, [&, poll] {
        if (steps.isEmpty()) {
            poll->stop();
            return;
        }
        if (steps.first().ready && !steps.first().ready())
            return;
        const Step step = steps.takeFirst();
        std::printf("step %d\n", ++taken);
        std::fflush(stdout);
        if (step.act)
            QTimer::singleShot(0, &app, step.act);
    });
    const int code = RunProgram(app, services);
    std::printf("ended %d\n", code);
    return code;
}

} // namespace

class TestEngineExit : public QObject
{
    Q_OBJECT

private slots:
    void theDialogEndsAndTheSavesRun_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<bool>("byCommand");
        QTest::newRow("SIGTERM under the file chooser") << QByteArray("file chooser") << false;
        QTest::newRow("SIGTERM under an alert") << QByteArray("alert") << false;
        QTest::newRow("SIGTERM while printing") << QByteArray("print") << false;
        QTest::newRow("the exit command while printing") << QByteArray("print") << true;
        QTest::newRow("SIGTERM while the engine makes the PDF")
            << QByteArray("making the PDF") << false;
        QTest::newRow("a page asks once the program ends") << QByteArray("late confirm") << false;
    }
    void theDialogEndsAndTheSavesRun()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(bool, byCommand);
        TProgramChild program;
        QVERIFY(program.Prepare());
        const QString& home = program.home;
        QProcess& child = program.process;
        QStringList args{QString::fromLatin1(childFlag), QString::fromLatin1(scenario)};
        if (byCommand)
            args << QStringLiteral("command");
        program.Start(args);
        QVERIFY(child.waitForStarted(20000));
        const bool finished = child.waitForFinished(120000);
        if (!finished) {
            child.kill();
            child.waitForFinished(10000);
        }
        const QByteArray out = child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        const QByteArray both = out + "\n--- standard error ---\n" + err.right(4000);
        QVERIFY2(finished, both.constData());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(out.contains("ready\n"), both.constData());
        QVERIFY2(out.contains("plug-ins stopped\n"), both.constData());
        if (scenario == "file chooser" || scenario == "alert") {
            QVERIFY2(!out.contains("print finished"), both.constData());
        } else {
            // Ended while the print ran: the saves first, then the print's
            // end, and then the window with its printer goes.
            QVERIFY2(out.indexOf("print finished") > out.indexOf("plug-ins stopped"),
                     both.constData());
            QVERIFY(QFileInfo(home + QStringLiteral("/printed.pdf")).size() > 0);
        }
        // Nobody is left to answer: the page is answered at once, as if
        // cancelled.
        if (scenario == "late confirm")
            QVERIFY2(out.contains("the late confirm: no\n"), both.constData());
        QVERIFY2(out.endsWith("ended 0\n"), both.constData());
        QCOMPARE(child.exitCode(), 0);
        // The exit's saves ran: the history holds the pages the windows showed.
        const QStringList history = LineFile::read(home + QStringLiteral("/brevanturl.dat")).lines;
        QCOMPARE(history.size(), scenario == "late confirm" ? 2 : 1);
        for (const QString& page : history)
            QVERIFY2(page.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(page));
    }

    // Downloads run when the program is ended. After the exit dialog's OK,
    // before anything is saved, the user is asked whether to cancel them;
    // "No" is the exit declined (nothing saved, the download goes on), and
    // "Yes" or a signal cancel them: no file of theirs stays.
    void runningDownloadsAtTheEnd_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<bool>("byCommand");
        QTest::newRow("the exit's question answered Yes") << QByteArray("download yes") << true;
        QTest::newRow("the exit's question answered No") << QByteArray("download no") << true;
        QTest::newRow("SIGTERM") << QByteArray("download signal") << false;
    }
    void runningDownloadsAtTheEnd()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(bool, byCommand);
        TProgramChild program;
        QVERIFY(program.Prepare());
        QProcess& child = program.process;
        QStringList args{QString::fromLatin1(childFlag), QString::fromLatin1(scenario)};
        if (byCommand)
            args << QStringLiteral("command");
        program.Start(args);
        QVERIFY(child.waitForStarted(20000));
        const bool finished = child.waitForFinished(120000);
        if (!finished) {
            child.kill();
            child.waitForFinished(10000);
        }
        const QByteArray out = child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        const QByteArray both = out + "\n--- standard error ---\n" + err.right(4000);
        QVERIFY2(finished, both.constData());
        QVERIFY2(out.contains("ready\n"), both.constData());
        const QByteArray asked = "asked: " + DownloadsCancelQuestion(1).toUtf8() + "\n";
        if (byCommand) {
            QVERIFY2(out.contains(asked), both.constData());
            QVERIFY2(out.count("asked: ") == 1, both.constData());
            // Before any of the exit's saves.
            QVERIFY2(out.indexOf(asked) < out.indexOf("plug-ins stopped"), both.constData());
        } else {
            QVERIFY2(!out.contains("asked: "), both.constData());
        }
        if (scenario.endsWith("no")) {
            QVERIFY2(out.contains("exit declined\n"), both.constData());
            QVERIFY2(out.contains("nothing saved\n"), both.constData());
            QVERIFY2(out.contains("the download goes on\n"), both.constData());
        }
        QVERIFY2(out.contains("plug-ins stopped\n"), both.constData());
        QVERIFY2(out.endsWith("ended 0\n"), both.constData());
        QCOMPARE(child.exitCode(), 0);
        // Nothing of the download stays, in the folder or beside it.
        QCOMPARE(entriesBelow(program.home + QStringLiteral("/downloads")), QStringList());
    }
};

int main(int argc, char** argv)
{
    PrepareWebEngine();
    QApplication app(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], childFlag) == 0)
        return runChild(app, argv[2], argc > 3 && qstrcmp(argv[3], "command") == 0);
    TestEngineExit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_engine_exit.moc"
