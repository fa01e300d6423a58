#include "platform/DesktopLauncher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <utility>

namespace DesktopLauncher {

namespace {

// One run of the launcher, a child of the caller's context object.
class Run : public QObject
{
public:
    explicit Run(QObject* context) : QObject(context), process(new QProcess(this)) {}

    ~Run() override
    {
        // The context goes: its launcher is ended and reports nothing. What
        // the launcher has started is a process of its own and stays.
        if (process->state() != QProcess::NotRunning) {
            process->disconnect();
            process->kill();
            process->waitForFinished(1000);
        }
    }

    QProcess* const process;
};

// The outcome reaches `done` from the event loop, never from inside Open(),
// and not at all once the context has gone.
void report(QObject* context, const std::function<void(const Result&)>& done, const Result& result)
{
    QMetaObject::invokeMethod(
        context,
        [done, result] {
            if (done)
                done(result);
        },
        Qt::QueuedConnection);
}

} // namespace

void Open(const QString& path, QObject* context, std::function<void(const Result&)> done)
{
    // Absolute, the path can never be taken for one of the launcher's options.
    const QString target = QFileInfo(path).absoluteFilePath();
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (launcher.isEmpty()) {
        // The toolkit's services report only whether they found a launcher.
        Result result;
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(target)))
            result.outcome = Outcome::NoLauncher;
        report(context, done, result);
        return;
    }

    auto* run = new Run(context);
    QProcess& process = *run->process;
    process.setProgram(launcher);
    process.setArguments({target});
    // What the launcher writes goes where the program's own output goes, so
    // nothing piles up here however long it runs; it reads nothing.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    const auto finish = [run, context, done, launcher](Outcome outcome, int exitCode) {
        run->deleteLater();
        report(context, done, Result{outcome, exitCode, launcher});
    };
    QObject::connect(&process, &QProcess::errorOccurred, run,
                     [finish](QProcess::ProcessError error) {
                         // A launcher that started ends with finished() below.
                         if (error == QProcess::FailedToStart)
                             finish(Outcome::FailedToStart, 0);
                     });
    QObject::connect(&process, &QProcess::finished, run,
                     [finish](int exitCode, QProcess::ExitStatus status) {
                         if (status == QProcess::CrashExit)
                             finish(Outcome::Crashed, 0);
                         else if (exitCode != 0)
                             finish(Outcome::Failed, exitCode);
                         else
                             finish(Outcome::Opened, 0);
                     });
    process.start();
}

} // namespace DesktopLauncher
