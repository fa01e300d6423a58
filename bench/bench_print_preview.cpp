// Resident memory of the program's own process (not the engine's helper
// processes) around a print preview of a 20-page page in the browser
// control: before the preview opens, at its peak while the preview shows
// every page, and after the preview has closed. Each run is a fresh
// process; the figures are the medians of the runs.
//
//   bench_print_preview [runs]        (default 5; BREVANT_BENCH_SMOKE=1: one run)

#include "shell/browser/EmbeddedWB.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int pageCount = 20;

// A line of this process's status ("VmRSS", "VmHWM"), in kB; 0 when it
// cannot be read.
qint64 statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Starts the peak over again from the resident memory of now.
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// Lets the event loop run for a while: what was deleted later goes.
void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

int child(int argc, char** argv, const QString& page)
{
    PrepareWebEngine();
    QApplication app(argc, argv);
    TEmbeddedWB browser;
    browser.resize(800, 600);
    browser.show();
    bool loaded = false;
    QObject::connect(&browser, &TWebBrowser::DocumentComplete,
                     [&loaded](const QString&, bool top) { loaded = loaded || top; });
    browser.Navigate(QUrl::fromLocalFile(page).toString());
    QElapsedTimer clock;
    clock.start();
    while (!loaded && clock.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!loaded)
        return 2;
    settle(1000);
    const qint64 before = statusKb("VmRSS");
    if (!resetPeak())
        return 3;

    // The preview is closed as soon as it shows every page.
    int shown = 0;
    QTimer watch;
    watch.setInterval(50);
    clock.restart();
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        shown = preview ? preview->pageCount() : 0;
        if (shown >= pageCount || clock.elapsed() > 120000)
            dialog->reject();
    });
    watch.start();
    browser.PrintPreview();
    watch.stop();
    const qint64 peak = statusKb("VmHWM");
    settle(1500);
    const qint64 after = statusKb("VmRSS");
    std::printf("preview %d %lld %lld %lld\n", shown, static_cast<long long>(before),
                static_cast<long long>(peak), static_cast<long long>(after));
    std::fflush(stdout);
    return 0;
}

struct Run
{
    int pages = 0;
    qint64 before = 0, peak = 0, after = 0;
};

bool runOnce(const QString& program, const QString& page, Run& run)
{
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // In a sanitizer build the engine's own code trips the new/delete size
    // check and leaks at exit; neither is ours to measure here.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               QStringLiteral("new_delete_type_mismatch=0:detect_leaks=0"));
    process.setProcessEnvironment(env);
    process.start(program, {QStringLiteral("--child"), page});
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 5 || words[0] != "preview")
        return false;
    run.pages = words[1].toInt();
    run.before = words[2].toLongLong();
    run.peak = words[3].toLongLong();
    run.after = words[4].toLongLong();
    return run.pages == pageCount;
}

qint64 medianOf(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    const bool smoke = qEnvironmentVariableIsSet("BREVANT_BENCH_SMOKE");
    int runs = smoke ? 1 : 5;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            runs = qMax(1, QByteArray(argv[i]).toInt());

    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("pages.html"));
    {
        QFile file(page);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QTextStream s(&file);
        s << "<html><head><meta charset='utf-8'><title>pages</title><style>"
             "section { break-after: page; } section:last-child { break-after: auto; }"
             "div { height: 4cm; background: linear-gradient(#36c, #fc3); }"
             "</style></head><body>";
        for (int i = 1; i <= pageCount; ++i) {
            s << "<section><h1>หน้า " << i << "</h1><div></div>";
            for (int p = 0; p < 8; ++p)
                s << "<p>ย่อหน้าที่ " << p << " of page " << i
                  << ": some text to lay out and print.</p>";
            s << "</section>";
        }
        s << "</body></html>";
    }

    const QString program = QCoreApplication::applicationFilePath();
    QList<qint64> before, peak, after, growth, kept;
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        Run run;
        if (!runOnce(program, page, run)) {
            ++failures;
            std::printf("run %d failed (%d pages shown)\n", i + 1, run.pages);
            continue;
        }
        before.append(run.before);
        peak.append(run.peak);
        after.append(run.after);
        growth.append(run.peak - run.before);
        kept.append(run.after - run.before);
    }
    if (before.isEmpty()) {
        std::printf("print preview of %d pages: no run completed\n", pageCount);
        return 1;
    }
    std::printf("print preview of %d pages, resident memory of the program's process (median of "
                "%d runs): before %lld kB, peak %lld kB (+%lld kB), after closing %lld kB "
                "(%+lld kB)\n",
                pageCount, int(before.size()), static_cast<long long>(medianOf(before)),
                static_cast<long long>(medianOf(peak)), static_cast<long long>(medianOf(growth)),
                static_cast<long long>(medianOf(after)), static_cast<long long>(medianOf(kept)));
    return failures == 0 ? 0 : 1;
}
