#include "shell/main/Program.h"

#include "platform/ProgramFolder.h"
#include "shell/browser/BrowserProfile.h"
#include "shell/browser/PageDownloads.h"
#include "shell/browser/Printing.h"
#include "shell/data/ShippedPages.h"
#include "shell/dialogs/FrmCredit.h"
#include "shell/main/ExitSignals.h"
#include "shell/main/FrmMain.h"
#include "shell/main/MainServices.h"

#include <QApplication>
#include <QSessionManager>

#include <utility>

namespace {

// How long the end of the program waits for the prints still running.
constexpr int printLimit = 60000;

} // namespace

int RunProgram(QApplication& app, TMainServices& services)
{
    app.setApplicationName(QStringLiteral("Brevant++ 1.00 Release"));
    app.setApplicationDisplayName(QStringLiteral("Brevant++ 1.00 Release"));
    InstallShippedPages(ProgramFolder());

    // Ended from outside: a signal, or the desktop session. The exit's
    // saves run without asking (the exit dialog's boxes unticked). A signal
    // ends the event loops, whatever dialog is up, and the saves run once
    // the main loop has returned; one that comes while the main window is
    // being made ends the run once it is made.
    TF_Main* main = nullptr;
    bool signalled = false;
    TExitSignals exitSignals([&main, &signalled](int) {
        if (main)
            main->EndEventLoops();
        else
            signalled = true;
    });

    // The forms that live for the whole run; the main window first.
    main = new TF_Main(services);
    auto* credit = new TF_Credit;
    F_Credit = credit;
    QObject::connect(&app, &QGuiApplication::commitDataRequest, main,
                     [main](QSessionManager&) { main->SaveForSessionEnd(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, main,
                     [main] { main->EndWithoutDialog(); });
    int result = 0;
    if (signalled) {
        services.BrowserProfile().AnswerPageDialogs();
        services.BrowserProfile().Downloads().CancelAll();
        main->EndWithoutDialog();
    } else {
        main->show();
        result = app.exec();
        // The program ends: a page that asks something from here on is
        // answered at once, and the end waits for no one's answer. The
        // downloads still running (after a signal, or the exit's question)
        // are cancelled, and their files go.
        services.BrowserProfile().AnswerPageDialogs();
        services.BrowserProfile().Downloads().CancelAll();
        main->RunPendingEnd();
    }
    // The data is saved. A print still running is finished before its
    // window, its printer with it, is freed.
    if (!services.BrowserProfile().Prints().Wait(printLimit))
        qWarning("Brevant: a print did not end before the program did");
    // A signal from here on finds no window to end.
    TF_Main* const going = std::exchange(main, nullptr);
    delete credit;
    delete going;
    return result;
}
