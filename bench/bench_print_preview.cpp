// Printing and the print preview of the browser control, measured in the
// program's own process (not the engine's helper processes):
//
//   preview, 20 pages      resident memory before the preview opens, at its
//   preview, 1,000 pages   peak while the user goes through every page, and
//                          after the preview has closed; the time from the
//                          command to the last page shown
//   print, 39 pages        a print to a PDF file, confirmed in the print
//                          dialog: the time to the print's end, the peak
//                          memory over the memory before, and the file's
//                          size
//
// Each run is a fresh process; the figures are the medians of the runs.
//
//   bench_print_preview [runs]   (default 5 for the 20-page preview, 3 for
//                                the others; BREVANT_BENCH_SMOKE=1: one run
//                                each, on 20 pages)

#include "shell/browser/EmbeddedWB.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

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

// A page of `count` printed pages: a heading, a picture-like block and
// paragraphs of Thai and Latin text on each.
bool writePage(const QString& path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream s(&file);
    s << "<html><head><meta charset='utf-8'><title>pages</title><style>"
         "section { break-after: page; } section:last-child { break-after: auto; }"
         "div { height: 4cm; background: linear-gradient(#36c, #fc3); }"
         "</style></head><body>";
    for (int i = 1; i <= count; ++i) {
        s << "<section><h1>หน้า " << i << "</h1><div></div>";
        for (int p = 0; p < 8; ++p)
            s << "<p>ย่อหน้าที่ " << p << " of page " << i << ": some text to lay out and print.</p>";
        s << "</section>";
    }
    s << "</body></html>";
    return true;
}

// The scroll area of a preview that holds its pages: the one that scrolls
// furthest.
QAbstractScrollArea* pagesArea(QWidget* dialog)
{
    QAbstractScrollArea* best = nullptr;
    for (QAbstractScrollArea* area : dialog->findChildren<QAbstractScrollArea*>())
        if (!best || area->verticalScrollBar()->maximum() > best->verticalScrollBar()->maximum())
            best = area;
    return best;
}

// The pages a preview shows: QPrintPreviewDialog's, or the program's own
// preview's "pageCount".
int previewPages(QDialog* dialog)
{
    if (qobject_cast<QPrintPreviewDialog*>(dialog)) {
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        return preview ? preview->pageCount() : 0;
    }
    return dialog->property("pageCount").toInt();
}

bool loadPage(TEmbeddedWB& browser, const QString& page)
{
    bool loaded = false;
    QObject::connect(&browser, &TWebBrowser::DocumentComplete,
                     [&loaded](const QString&, bool top) { loaded = loaded || top; });
    browser.Navigate(QUrl::fromLocalFile(page).toString());
    QElapsedTimer clock;
    clock.start();
    while (!loaded && clock.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return loaded;
}

// The preview of the page, gone through page by page as a user scrolls,
// then closed: "preview <pages shown> <before> <peak> <after> <ms>".
int previewChild(TEmbeddedWB& browser, int expected)
{
    const qint64 before = statusKb("VmRSS");
    if (!resetPeak())
        return 3;
    int shown = 0;
    qint64 ms = 0;
    QElapsedTimer clock;
    QTimer watch;
    watch.setInterval(50);
    clock.start();
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = previewPages(dialog);
        if (shown < expected && clock.elapsed() < 600000)
            return;
        watch.stop();
        if (QAbstractScrollArea* area = pagesArea(dialog)) {
            QScrollBar* bar = area->verticalScrollBar();
            for (int y = 0; y <= bar->maximum(); y += qMax(1, bar->pageStep())) {
                bar->setValue(y);
                area->viewport()->repaint();
            }
            bar->setValue(bar->maximum());
            area->viewport()->repaint();
        }
        ms = clock.elapsed();
        dialog->reject();
    });
    watch.start();
    browser.PrintPreview();
    watch.stop();
    const qint64 peak = statusKb("VmHWM");
    settle(1500);
    const qint64 after = statusKb("VmRSS");
    std::printf("preview %d %lld %lld %lld %lld\n", shown, static_cast<long long>(before),
                static_cast<long long>(peak), static_cast<long long>(after),
                static_cast<long long>(ms));
    return 0;
}

// A print of the page to `output`, confirmed in the print dialog:
// "print <before> <peak> <ms> <file bytes>".
int printChild(TEmbeddedWB& browser, const QString& output)
{
    browser.Printer()->setOutputFileName(output);
    const qint64 before = statusKb("VmRSS");
    if (!resetPeak())
        return 3;
    QElapsedTimer clock;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            clock.start();
            dialog->accept();
        }
    });
    watch.start();
    browser.Print();
    watch.stop();
    // The print lasts as a modal command of the control until it has ended.
    QElapsedTimer limit;
    limit.start();
    while (browser.InModalCommand() && limit.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const qint64 ms = clock.isValid() ? clock.elapsed() : -1;
    const qint64 peak = statusKb("VmHWM");
    std::printf("print %lld %lld %lld %lld\n", static_cast<long long>(before),
                static_cast<long long>(peak), static_cast<long long>(ms),
                static_cast<long long>(QFileInfo(output).size()));
    return browser.InModalCommand() ? 4 : 0;
}

int child(int argc, char** argv)
{
    const QByteArray mode = argv[2];
    const QString page = QString::fromLocal8Bit(argv[3]);
    const QString arg = QString::fromLocal8Bit(argv[4]);
    PrepareWebEngine();
    QApplication app(argc, argv);
    TEmbeddedWB browser;
    browser.resize(800, 600);
    browser.show();
    if (!loadPage(browser, page))
        return 2;
    settle(1000);
    const int code =
        mode == "print" ? printChild(browser, arg) : previewChild(browser, arg.toInt());
    std::fflush(stdout);
    return code;
}

QList<qint64> runChild(const QString& program, const QStringList& args, const QByteArray& word,
                       int numbers)
{
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // In a sanitizer build the engine's own code trips the new/delete size
    // check and leaks at exit; neither is ours to measure here.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               QStringLiteral("new_delete_type_mismatch=0:detect_leaks=0"));
    process.setProcessEnvironment(env);
    process.start(program, QStringList{QStringLiteral("--child")} + args);
    if (!process.waitForFinished(900000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
    if (process.exitCode() != 0 || words.size() != numbers + 1 || words[0] != word)
        return {};
    QList<qint64> values;
    for (int i = 1; i < words.size(); ++i)
        values.append(words[i].toLongLong());
    return values;
}

qint64 medianOf(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

long long ll(qint64 v)
{
    return static_cast<long long>(v);
}

// The preview row: 0 when every run completed.
int previewRow(const QString& program, const QString& dir, int pages, int runs)
{
    const QString page = dir + QStringLiteral("/preview%1.html").arg(pages);
    if (!writePage(page, pages))
        return 1;
    QList<qint64> before, peak, after, growth, kept, ms;
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        const QList<qint64> v = runChild(
            program, {QStringLiteral("preview"), page, QString::number(pages)}, "preview", 5);
        if (v.isEmpty() || v[0] < pages) {
            ++failures;
            std::printf("preview of %d pages: run %d failed (%lld pages shown)\n", pages, i + 1,
                        ll(v.value(0)));
            continue;
        }
        before.append(v[1]);
        peak.append(v[2]);
        after.append(v[3]);
        ms.append(v[4]);
        growth.append(v[2] - v[1]);
        kept.append(v[3] - v[1]);
    }
    if (before.isEmpty()) {
        std::printf("print preview of %d pages: no run completed\n", pages);
        return 1;
    }
    std::printf("print preview of %d pages, every page shown, resident memory of the program's "
                "process (median of %d runs): before %lld kB, peak %lld kB (+%lld kB), after "
                "closing %lld kB (%+lld kB); command to the last page shown %lld ms\n",
                pages, int(before.size()), ll(medianOf(before)), ll(medianOf(peak)),
                ll(medianOf(growth)), ll(medianOf(after)), ll(medianOf(kept)), ll(medianOf(ms)));
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}

int printRow(const QString& program, const QString& dir, int pages, int runs)
{
    const QString page = dir + QStringLiteral("/print%1.html").arg(pages);
    if (!writePage(page, pages))
        return 1;
    QList<qint64> growth, ms, bytes;
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        const QString output = dir + QStringLiteral("/printed%1.pdf").arg(i);
        const QList<qint64> v =
            runChild(program, {QStringLiteral("print"), page, output}, "print", 4);
        QFile::remove(output);
        if (v.isEmpty() || v[2] < 0 || v[3] <= 0) {
            ++failures;
            std::printf("print of %d pages to a PDF file: run %d failed\n", pages, i + 1);
            continue;
        }
        growth.append(v[1] - v[0]);
        ms.append(v[2]);
        bytes.append(v[3]);
    }
    if (ms.isEmpty()) {
        std::printf("print of %d pages to a PDF file: no run completed\n", pages);
        return 1;
    }
    std::printf("print of %d pages to a PDF file (median of %d runs): %lld ms from the print "
                "dialog to the print's end, peak resident memory of the program's process +%lld "
                "kB, file %lld bytes\n",
                pages, int(ms.size()), ll(medianOf(ms)), ll(medianOf(growth)), ll(medianOf(bytes)));
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    const bool smoke = qEnvironmentVariableIsSet("BREVANT_BENCH_SMOKE");
    int runs = 0;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            runs = qMax(1, QByteArray(argv[i]).toInt());
    const int small = smoke ? 1 : (runs ? runs : 5);
    const int large = smoke ? 1 : (runs ? runs : 3);

    QTemporaryDir dir;
    const QString program = QCoreApplication::applicationFilePath();
    int failed = 0;
    failed += previewRow(program, dir.path(), 20, small);
    failed += previewRow(program, dir.path(), smoke ? 20 : 1000, large);
    failed += printRow(program, dir.path(), smoke ? 20 : 39, large);
    return failed == 0 ? 0 : 1;
}
