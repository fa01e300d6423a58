// Adds coloured lines of 80 characters to a shown, read-only rich text
// control the way the chat's colour decoder does: the line through
// Lines.Add, then run by run SelStart, SelLength and the selection's colour,
// background, style and face, then the reset at the line's end and the
// scroll to the end. Two shapes of arrival: the event loop (and so a paint)
// after every line, as when lines come one per socket event, and after every
// 100 lines, as when they come in bursts. Reports lines per second and the
// cost of the last 100 lines against lines 101-200, the first ones once the
// view is full and every line scrolls it, and the cost per line of each
// thousand (the control must not slow down as the window fills).
//
// A second row adds one 64 KiB line, as a server or a DCC partner may send
// it: a link followed by closing brackets ("http:x)))..."), then moves the
// mouse over it five times; the same line with no link in it ("hxxp:x)))...")
// is the yardstick. Reports both, and the link line's add and hover against
// the plain line's add (close to 1 when links cost no more than the text);
// each the least processor time of nine runs.
//
// A third row loads rich text made of empty paragraphs ("{\rtf1\ansi \par
// \par ...}") through Lines.LoadFromStream into a shown control with word
// wrap on: 100 000, 400 000 and 600 000 paragraphs and the most a load may
// bring, then the same number of paragraphs with the most format runs a load
// may bring. Reports the load (the call and the first turn of the event
// loop, which paints), the event loop's longest turn while the rest of the
// text is laid out afterwards, and the time until the last paragraph is laid
// out; processor time of the GUI thread.
//
// A fifth row loads one paragraph into the same shown wrapped control:
// words of rich text (64 Ki, 256 Ki and 1 Mi characters; 256 Ki is the most
// a paragraph may hold) and of plain text (256 Ki); one word of letters as
// rich text (46 324, the longest a load may bring, and 256 Ki) and as plain
// text (256 Ki); one-letter runs (8 000 and 40 000, and 32 768 with a space
// after each, the most a paragraph may hold); and 4 Mi characters of words
// (the most a load may bring) in paragraphs of 256 Ki. Reports as the third
// row does, and whether the load was refused.
//
// An eighth row pastes rich text of empty paragraphs with one-letter runs
// into the same shown control: 125 000 paragraphs and 200 000 runs (the
// most a paste may bring), and 250 000 and 400 000 (the most a whole load
// may bring). Qt lays pasted text out at once: reports the paste and the
// time until the last paragraph is laid out, and whether it was refused.
//
// A ninth row loads rich text with six pictures of 8000 by 4000 pixels
// (PNG, 1.5 MB of RTF) into the same shown control. Reports the time until
// it is laid out, the peak memory above what the process held before, and
// how many of the pictures were decoded.
//
// A sixth row writes documents as RTF: 390 000 runs in 20 000 fonts, and
// 100 000 runs in as many colours. A seventh reads 64 MiB of font table
// entries, of colour table entries and of empty objects. Both report the
// time, the seventh also the peak memory above what the process held
// before and whether the reader refused the text.
//
// A fourth row hands a 16 MiB stream of "\par" on one line to a rich-text
// load of the same control: the reader refuses it and the load tries it as
// plain text. Reports the time, the peak memory above what the process held
// before, and whether the load failed.
//
//   bench_richtext            10 000 lines (BREVANT_BENCH_SMOKE=1: 500), the
//                             loads as above (smoke: 20 000 paragraphs and
//                             1 MiB)

#include "richtext/RichEditStrings.h"
#include "richtext/RxObjects.h"
#include "richtext/RxRichEd.h"
#include "richtext/RxRtf.h"
#include "richtext/RxTextAttributes.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

namespace {

int lineCount()
{
    return qEnvironmentVariableIsSet("BREVANT_BENCH_SMOKE") ? 500 : 10000;
}

constexpr TColor palette[16] = {clWhite,  clBlack,   clNavy,   clGreen, clRed,  clMaroon,
                                clPurple, clOlive,   clYellow, clLime,  clTeal, clAqua,
                                clBlue,   clFuchsia, clGray,   clSilver};

struct Figures
{
    int lines = 0;
    double seconds = 0;
    double firstMicros = 0;          // mean of lines 101-200
    double lastMicros = 0;           // mean of the last 100 lines
    std::vector<double> perThousand; // mean of each thousand lines
};
// By lines per turn of the event loop.
std::map<int, Figures> figures;

// One chat line: "<nick> " then eight coloured runs, a bold run and a
// channel link, 80 characters.
void addLine(TRxRichEdit& edit, int n)
{
    QString text = QStringLiteral("<nick%1> ").arg(n % 100, 2, 10, QLatin1Char('0'));
    for (int r = 0; r < 6; ++r)
        text += QStringLiteral("word%1 run ").arg(r);
    text += QStringLiteral(" http:#chan");
    text = text.leftJustified(80, QLatin1Char('.'), true);

    const int line = edit.Lines()->Add(text);
    const int start = edit.GetLineStart(line);
    TRxTextAttributes* sel = edit.SelectionAttributes();
    for (int r = 0; r < 8; ++r) {
        edit.SetSelectionStart(start + r * 9);
        edit.SetSelectionLength(9);
        sel->SetColor(palette[(n + r) % 16]);
        sel->SetBackColor(r % 3 ? clWhite : palette[(n + r + 5) % 16]);
    }
    edit.SetSelectionStart(start + 9);
    edit.SetSelectionLength(5);
    sel->SetStyle(sel->GetStyle() | fsBold);
    edit.SetSelectionStart(start + 20);
    edit.SetSelectionLength(6);
    sel->SetName(QStringLiteral("DejaVu Sans Mono"));
    sel->SetCharset(255);
    // The reset at the end of the line, then the scroll to the end.
    edit.SetSelectionStart(start + int(text.size()));
    edit.SetSelectionLength(0);
    sel->SetColor(clWindowText);
    sel->SetBackColor(clWindow);
    sel->SetStyle({});
    sel->SetName(QStringLiteral("DejaVu Sans"));
    sel->SetCharset(0);
    edit.SetSelectionStart(edit.GetTextLength());
    edit.SetSelectionLength(0);
}

// A chat window's text: read-only, not wrapped, shown.
void showAsChat(TRxRichEdit& edit)
{
    edit.SetReadOnly(true);
    edit.SetWordWrap(false);
    edit.resize(640, 400);
    edit.show();
}

void BM_ChatLines(benchmark::State& state)
{
    const int lines = lineCount();
    const int perTurn = int(state.range(0));
    Figures& result = figures[perTurn];
    for (auto _ : state) {
        TRxRichEdit edit(QStringLiteral("R_Chat"));
        showAsChat(edit);
        QCoreApplication::processEvents();
        std::vector<double> cost(static_cast<size_t>(lines));
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < lines; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            addLine(edit, i);
            if ((i + 1) % perTurn == 0)
                QCoreApplication::processEvents();
            const auto t1 = std::chrono::steady_clock::now();
            cost[size_t(i)] = std::chrono::duration<double, std::micro>(t1 - t0).count();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(seconds);
        result.perThousand.clear();
        for (int k = 0; k + 1000 <= lines; k += 1000) {
            double sum = 0;
            for (int i = k; i < k + 1000; ++i)
                sum += cost[size_t(i)];
            result.perThousand.push_back(sum / 1000);
        }
        const int window = std::min(100, lines / 3);
        double first = 0;
        double last = 0;
        for (int i = 0; i < window; ++i) {
            first += cost[size_t(window + i)];
            last += cost[size_t(lines - window + i)];
        }
        result.lines = lines;
        result.seconds = seconds;
        result.firstMicros = first / window;
        result.lastMicros = last / window;
        if (edit.Lines()->Count() != lines)
            state.SkipWithError("lines went missing");
    }
    state.counters["lines_per_second"] = result.lines / result.seconds;
    state.counters["early_line_us"] = result.firstMicros;
    state.counters["last_line_us"] = result.lastMicros;
}

// The fastest of the runs, the one least disturbed by the rest of the
// machine.
struct LongLine
{
    double addMs = 1e300;
    double hoverMs = 1e300;
};
// By whether the line holds a link.
std::map<bool, LongLine> longLines;

constexpr int longLineChars = 64 * 1024;
constexpr int hovers = 5;

// The GUI thread's own processor time, in milliseconds: all of this work is
// on that thread, and other programs on a busy machine do not count.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void BM_LongLine(benchmark::State& state)
{
    const bool link = state.range(0) != 0;
    QString text = link ? QStringLiteral("http:x") : QStringLiteral("hxxp:x");
    text += QString(longLineChars - text.size(), QLatin1Char(')'));
    LongLine& result = longLines[link];
    for (auto _ : state) {
        TRxRichEdit edit(QStringLiteral("R_Chat"));
        showAsChat(edit);
        edit.Lines()->Add(QStringLiteral("before"));
        QCoreApplication::processEvents();

        const double t0 = threadMs();
        edit.Lines()->Add(text);
        edit.SetSelectionStart(edit.GetTextLength());
        edit.SetSelectionLength(0);
        QCoreApplication::processEvents();
        const double t1 = threadMs();
        // Over the start of the new line, where the link is.
        edit.SetSelectionStart(0);
        edit.SetSelectionLength(0);
        QCoreApplication::processEvents();
        const QRect line = edit.cursorRect(QTextCursor(edit.document()->findBlockByNumber(1)));
        const double t2 = threadMs();
        for (int i = 0; i < hovers; ++i) {
            const QPointF at(line.left() + 3 + 4 * i, line.center().y());
            QMouseEvent move(QEvent::MouseMove, at, edit.viewport()->mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(edit.viewport(), &move);
        }
        QCoreApplication::processEvents();
        const double t3 = threadMs();
        result.addMs = std::min(result.addMs, t1 - t0);
        result.hoverMs = std::min(result.hoverMs, t3 - t2);
        state.SetIterationTime(((t1 - t0) + (t3 - t2)) / 1e3);
        if (edit.Lines()->Count() != 2)
            state.SkipWithError("the line went missing");
    }
    state.counters["add_ms"] = result.addMs;
    state.counters["hover_ms"] = result.hoverMs;
}

bool smoke()
{
    return qEnvironmentVariableIsSet("BREVANT_BENCH_SMOKE");
}

// "{\rtf1\ansi " and `paragraphs` paragraphs: empty ones, or with `runs`
// one-letter runs in all, spread evenly, in alternating bold and plain.
QByteArray emptyParagraphs(qsizetype paragraphs, qsizetype runs)
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    rtf.reserve(rtf.size() + paragraphs * 5 + runs * 6 + 1);
    for (qsizetype p = 0; p < paragraphs; ++p) {
        const qsizetype here = runs / paragraphs + (p < runs % paragraphs ? 1 : 0);
        for (qsizetype r = 0; r < here; ++r)
            rtf += r % 2 ? "\\b0 x" : "\\b x";
        if (p + 1 < paragraphs)
            rtf += "\\par ";
    }
    rtf += '}';
    return rtf;
}

// A control as a reader of a document has it: wrapped, shown.
void showWrapped(TRxRichEdit& edit)
{
    edit.SetWordWrap(true);
    edit.resize(640, 400);
    edit.show();
}

struct Load
{
    qsizetype paragraphs = 0;
    qsizetype runs = 0;
    bool refused = false;
    double loadMs = 0;    // the call and the first turn of the event loop
    double longestMs = 0; // the event loop's longest turn afterwards
    double laidOutMs = 0; // until the last paragraph is laid out
    double wallMs = 0;    // load, wall clock
    int lines = 0;
};
std::map<std::pair<qsizetype, qsizetype>, Load> loads;

bool lastLaidOut(TRxRichEdit& edit)
{
    const QTextBlock last = edit.document()->lastBlock();
    return last.layout() && last.layout()->lineCount() > 0;
}

void BM_ShownLoad(benchmark::State& state)
{
    qsizetype paragraphs = state.range(0);
    if (smoke())
        paragraphs = std::min<qsizetype>(paragraphs, 20000);
    qsizetype runs = state.range(1);
    if (smoke())
        runs = std::min<qsizetype>(runs, 2 * paragraphs);
    const QByteArray rtf = emptyParagraphs(paragraphs, runs);
    Load& result = loads[{paragraphs, runs}];
    result.paragraphs = paragraphs;
    result.runs = runs;
    for (auto _ : state) {
        TRxRichEdit edit(QStringLiteral("R_Text"));
        showWrapped(edit);
        edit.SetStreamFormat(sfRichText);
        QCoreApplication::processEvents();
        QBuffer buffer;
        buffer.setData(rtf);
        buffer.open(QIODevice::ReadOnly);

        QElapsedTimer wall;
        wall.start();
        const double t0 = threadMs();
        result.refused = false;
        try {
            edit.Lines()->LoadFromStream(buffer);
        } catch (const EOutOfResources&) {
            // More than a load may bring.
            result.refused = true;
        }
        QCoreApplication::processEvents();
        const double t1 = threadMs();
        result.wallMs = double(wall.nsecsElapsed()) / 1e6;
        double longest = 0;
        for (int turn = 0; !lastLaidOut(edit) && turn < 100000; ++turn) {
            const double a = threadMs();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            longest = std::max(longest, threadMs() - a);
        }
        const double t2 = threadMs();
        result.loadMs = t1 - t0;
        result.longestMs = longest;
        result.laidOutMs = t2 - t0;
        result.lines = edit.Lines()->Count();
        state.SetIterationTime(result.loadMs / 1e3);
        if (!result.refused && edit.document()->blockCount() != paragraphs)
            state.SkipWithError("paragraphs went missing");
    }
    state.counters["load_ms"] = result.loadMs;
    state.counters["longest_turn_ms"] = result.longestMs;
    state.counters["laid_out_ms"] = result.laidOutMs;
}

// One paragraph of `chars` characters of words (as rich text or as plain
// text), or of one word of `chars` letters, or of `chars` one-letter runs
// in alternating bold and plain (without spaces or with a space after each);
// or `chars` characters of words in paragraphs of the most a paragraph may
// hold.
enum ParagraphKind {
    WordsRtf,
    WordsPlain,
    LettersRtf,
    LettersPlain,
    RunsRtf,
    SpacedRunsRtf,
    LongParagraphsRtf
};
const char* const paragraphKinds[] = {
    "characters of words, rich text",
    "characters of words, plain text",
    "letters in one word, rich text",
    "letters in one word, plain text",
    "one-letter runs, rich text",
    "one-letter runs with a space after each, rich text",
    "characters of words in paragraphs of 256 Ki, rich text",
};

QByteArray words(qsizetype chars)
{
    static const QByteArray pattern = "lorem ipsum dolor sit amet consectetur adipiscing elit ";
    QByteArray text;
    text.reserve(chars);
    while (text.size() < chars)
        text += pattern;
    text.truncate(chars);
    return text;
}

QByteArray oneParagraph(int kind, qsizetype chars)
{
    switch (kind) {
    case WordsPlain:
        return words(chars);
    case LettersPlain:
        return QByteArray(chars, 'x');
    case WordsRtf:
        return "{\\rtf1\\ansi " + words(chars) + '}';
    case LettersRtf:
        return "{\\rtf1\\ansi " + QByteArray(chars, 'x') + '}';
    case LongParagraphsRtf: {
        QByteArray rtf = "{\\rtf1\\ansi ";
        const QByteArray paragraph = words(RxRtf::MaxParagraphChars - 1);
        for (qsizetype done = 0; done < chars; done += paragraph.size() + 1)
            rtf += paragraph.left(chars - done) +
                   (done + paragraph.size() + 1 < chars ? "\\par " : "");
        return rtf + '}';
    }
    default:
        break;
    }
    QByteArray rtf = "{\\rtf1\\ansi ";
    rtf.reserve(rtf.size() + chars * 7 + 1);
    for (qsizetype r = 0; r < chars; ++r) {
        rtf += r % 2 ? "\\b0 x" : "\\b x";
        if (kind == SpacedRunsRtf)
            rtf += ' ';
    }
    rtf += '}';
    return rtf;
}

struct ParagraphLoad
{
    int kind = 0;
    qsizetype chars = 0;
    Load load;
};
std::map<std::pair<int, qsizetype>, ParagraphLoad> paragraphLoads;

void BM_OneParagraph(benchmark::State& state)
{
    const int kind = int(state.range(0));
    qsizetype chars = state.range(1);
    ParagraphLoad& row = paragraphLoads[{kind, chars}];
    if (smoke())
        chars = std::min<qsizetype>(chars, 4096);
    const QByteArray bytes = oneParagraph(kind, chars);
    row.kind = kind;
    row.chars = chars;
    Load& result = row.load;
    for (auto _ : state) {
        TRxRichEdit edit(QStringLiteral("R_Text"));
        showWrapped(edit);
        edit.SetStreamFormat(kind == WordsPlain || kind == LettersPlain ? sfPlainText : sfRichText);
        QCoreApplication::processEvents();
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);

        QElapsedTimer wall;
        wall.start();
        const double t0 = threadMs();
        result.refused = false;
        try {
            edit.Lines()->LoadFromStream(buffer);
        } catch (const EOutOfResources&) {
            result.refused = true;
        }
        QCoreApplication::processEvents();
        const double t1 = threadMs();
        result.wallMs = double(wall.nsecsElapsed()) / 1e6;
        double longest = 0;
        for (int turn = 0; !lastLaidOut(edit) && turn < 100000; ++turn) {
            const double a = threadMs();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            longest = std::max(longest, threadMs() - a);
        }
        const double t2 = threadMs();
        result.loadMs = t1 - t0;
        result.longestMs = longest;
        result.laidOutMs = t2 - t0;
        result.lines = edit.document()->lastBlock().layout()->lineCount();
        state.SetIterationTime(result.laidOutMs / 1e3);
        if (!result.refused && kind != LongParagraphsRtf && edit.document()->blockCount() != 1)
            state.SkipWithError("the paragraph was split");
    }
    state.counters["load_ms"] = result.loadMs;
    state.counters["longest_turn_ms"] = result.longestMs;
    state.counters["laid_out_ms"] = result.laidOutMs;
}

// The process's resident memory now and at its peak, in MiB.
double statusMiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

struct Retry
{
    qsizetype bytes = 0;
    double ms = 0;
    double wallMs = 0;
    double peakMiB = 0;
    bool failed = false;
    qsizetype chars = 0;
};
Retry retry;

void BM_OneLineRetry(benchmark::State& state)
{
    const qsizetype bytes = smoke() ? qsizetype(1) << 20 : qsizetype(16) << 20;
    QByteArray rtf = "{\\rtf1 ";
    while (rtf.size() + 5 <= bytes - 1)
        rtf += "\\par";
    rtf += QByteArray(bytes - 1 - rtf.size(), ' ');
    rtf += '}';
    retry.bytes = rtf.size();
    for (auto _ : state) {
        TRxRichEdit edit(QStringLiteral("R_Text"));
        showWrapped(edit);
        edit.SetStreamFormat(sfRichText);
        edit.SetText(QStringLiteral("before"));
        QCoreApplication::processEvents();
        QBuffer buffer;
        buffer.setData(rtf);
        buffer.open(QIODevice::ReadOnly);
        // The peak from here on (writing 5 resets it).
        {
            QFile clear(QStringLiteral("/proc/self/clear_refs"));
            if (clear.open(QIODevice::WriteOnly))
                clear.write("5");
        }
        const double base = statusMiB("VmRSS:");
        QElapsedTimer wall;
        wall.start();
        const double t0 = threadMs();
        retry.failed = false;
        try {
            edit.Lines()->LoadFromStream(buffer);
        } catch (const EOutOfResources&) {
            retry.failed = true;
        }
        QCoreApplication::processEvents();
        retry.ms = threadMs() - t0;
        retry.wallMs = double(wall.nsecsElapsed()) / 1e6;
        retry.peakMiB = statusMiB("VmHWM:") - base;
        retry.chars = edit.GetTextLength();
        state.SetIterationTime(retry.ms / 1e3);
    }
    state.counters["ms"] = retry.ms;
    state.counters["peak_MiB"] = retry.peakMiB;
}

// --- pastes ---

struct PasteRow
{
    qsizetype paragraphs = 0;
    qsizetype runs = 0;
    bool refused = false;
    double pasteMs = 0;
    double laidOutMs = 0;
};
std::map<std::pair<qsizetype, qsizetype>, PasteRow> pastes;

struct PastingEdit : TRxRichEdit
{
    using TRxCustomRichEdit::insertFromMimeData;
};

void BM_Paste(benchmark::State& state)
{
    qsizetype paragraphs = state.range(0);
    qsizetype runs = state.range(1);
    PasteRow& row = pastes[{paragraphs, runs}];
    if (smoke()) {
        paragraphs = std::min<qsizetype>(paragraphs, 20000);
        runs = std::min<qsizetype>(runs, 2 * paragraphs);
    }
    row.paragraphs = paragraphs;
    row.runs = runs;
    QMimeData data;
    data.setData(QStringLiteral("text/rtf"), emptyParagraphs(paragraphs, runs));
    for (auto _ : state) {
        PastingEdit edit;
        showWrapped(edit);
        edit.SetText(QStringLiteral("before"));
        QCoreApplication::processEvents();
        edit.SetSelection(3, 3, false);
        const double t0 = threadMs();
        edit.insertFromMimeData(&data);
        QCoreApplication::processEvents();
        row.pasteMs = threadMs() - t0;
        row.refused = edit.GetTextLength() == 6;
        for (int turn = 0; !lastLaidOut(edit) && turn < 100000; ++turn)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        row.laidOutMs = threadMs() - t0;
        state.SetIterationTime(row.laidOutMs / 1e3);
    }
    state.counters["paste_ms"] = row.pasteMs;
    state.counters["laid_out_ms"] = row.laidOutMs;
}

// --- pictures ---

struct PictureRow
{
    qsizetype bytes = 0;
    double ms = 0;
    double peakMiB = 0;
    int decoded = 0;
    int objects = 0;
};
PictureRow pictureRow;

void BM_Pictures(benchmark::State& state)
{
    const int count = 6;
    const QSize size = smoke() ? QSize(800, 400) : QSize(8000, 4000);
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), size.width(),
                    qRgba(y % 256, 128, 64, 255));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    image = QImage();
    QByteArray rtf = "{\\rtf1 ";
    for (int i = 0; i < count; ++i)
        rtf += "{\\object{\\*\\objclass Image}{\\*\\objdata " + png.toHex() + "}}";
    rtf += "}";
    pictureRow.bytes = rtf.size();
    for (auto _ : state) {
        TRxRichEdit edit(QStringLiteral("R_Text"));
        showWrapped(edit);
        edit.SetStreamFormat(sfRichText);
        QCoreApplication::processEvents();
        {
            QFile clear(QStringLiteral("/proc/self/clear_refs"));
            if (clear.open(QIODevice::WriteOnly))
                clear.write("5");
        }
        const double base = statusMiB("VmRSS:");
        QBuffer buffer;
        buffer.setData(rtf);
        buffer.open(QIODevice::ReadOnly);
        const double t0 = threadMs();
        edit.Lines()->LoadFromStream(buffer);
        for (int turn = 0; !lastLaidOut(edit) && turn < 100000; ++turn)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        pictureRow.ms = threadMs() - t0;
        pictureRow.peakMiB = statusMiB("VmHWM:") - base;
        pictureRow.decoded = 0;
        pictureRow.objects = 0;
        for (int i = 0; i < edit.GetTextLength(); ++i) {
            edit.SetSelection(i, i + 1, false);
            if (const auto* object = dynamic_cast<const TImageObject*>(edit.SelectedObject())) {
                ++pictureRow.objects;
                // Qt's own picture holds all of it; an undecoded one draws
                // as an icon.
                if (object->Size() == QSizeF(size))
                    ++pictureRow.decoded;
            }
        }
        state.SetIterationTime(pictureRow.ms / 1e3);
    }
    state.counters["ms"] = pictureRow.ms;
    state.counters["peak_MiB"] = pictureRow.peakMiB;
    state.counters["decoded"] = pictureRow.decoded;
}

// --- the RTF writer and the reader's tables ---

struct TableRow
{
    const char* what = "";
    qsizetype entries = 0;
    double ms = 0;
    double peakMiB = 0;
    int refused = -1; // -1: a write
};
std::map<std::pair<int, int>, TableRow> tableRows;

void BM_RtfWrite(benchmark::State& state)
{
    const bool colours = state.range(0) != 0;
    const qsizetype runs = smoke() ? 20000 : colours ? 100000 : 390000;
    const qsizetype distinct = smoke() ? 2000 : colours ? 100000 : 20000;
    RxRtf::Document doc;
    RxRtf::Paragraph para;
    for (qsizetype i = 0; i < runs; ++i) {
        RxRtf::Run run;
        run.text = QStringLiteral("x");
        run.format.dwMask = RxFormat::CFM_ALL;
        run.format.dwEffects = colours ? RxFormat::CFE_AUTOBACKCOLOR
                                       : RxFormat::CFE_AUTOCOLOR | RxFormat::CFE_AUTOBACKCOLOR;
        run.format.yHeight = 200;
        run.format.szFaceName =
            colours ? QStringLiteral("Tahoma") : QStringLiteral("Face %1").arg(i % distinct);
        run.format.crTextColor = colours ? std::uint32_t(i % distinct) : 0;
        para.runs.append(run);
        if (para.runs.size() == 50) {
            doc.paragraphs.append(para);
            para.runs.clear();
        }
    }
    doc.paragraphs.append(para);
    TableRow& row = tableRows[{0, int(colours)}];
    row.what = colours ? "runs in as many colours" : "runs in 20 000 fonts";
    row.entries = runs;
    for (auto _ : state) {
        const double t0 = threadMs();
        const QByteArray rtf = RxRtf::Write(doc);
        row.ms = threadMs() - t0;
        benchmark::DoNotOptimize(rtf.size());
        state.SetIterationTime(row.ms / 1e3);
    }
    state.counters["ms"] = row.ms;
}

void BM_RtfTables(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const qsizetype bytes = smoke() ? qsizetype(1) << 20 : qsizetype(64) << 20;
    QByteArray rtf = "{\\rtf1";
    rtf.reserve(bytes + 64);
    qsizetype entries = 0;
    if (kind == 0) {
        rtf += "{\\fonttbl";
        while (rtf.size() < bytes - 16)
            rtf += "\\f" + QByteArray::number(entries++) + " F;";
        rtf += "}";
    } else if (kind == 1) {
        rtf += "{\\colortbl";
        while (rtf.size() < bytes - 16) {
            rtf += "\\red" + QByteArray::number(entries++ % 256) + ";";
        }
        rtf += "}";
    } else {
        while (rtf.size() < bytes - 16) {
            rtf += "{\\object}";
            ++entries;
        }
    }
    rtf += " x}";
    static const char* const what[] = {"font table entries", "colour table entries",
                                       "empty objects"};
    TableRow& row = tableRows[{1, kind}];
    row.what = what[kind];
    row.entries = entries;
    for (auto _ : state) {
        {
            QFile clear(QStringLiteral("/proc/self/clear_refs"));
            if (clear.open(QIODevice::WriteOnly))
                clear.write("5");
        }
        const double base = statusMiB("VmRSS:");
        const double t0 = threadMs();
        {
            RxRtf::Document doc;
            row.refused = !RxRtf::Read(rtf, doc);
            row.ms = threadMs() - t0;
            row.peakMiB = statusMiB("VmHWM:") - base;
        }
        state.SetIterationTime(row.ms / 1e3);
    }
    state.counters["ms"] = row.ms;
    state.counters["peak_MiB"] = row.peakMiB;
}

} // namespace

BENCHMARK(BM_Pictures)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK(BM_Paste)
    ->ArgNames({"paragraphs", "runs"})
    ->Args({125000, 200000})
    ->Args({250000, 400000})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

BENCHMARK(BM_RtfWrite)
    ->ArgName("colours")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

BENCHMARK(BM_RtfTables)
    ->ArgName("kind")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

BENCHMARK(BM_OneLineRetry)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK(BM_OneParagraph)
    ->ArgNames({"kind", "chars"})
    ->Args({WordsRtf, 64 * 1024})
    ->Args({WordsRtf, 256 * 1024})
    ->Args({WordsRtf, 1024 * 1024})
    ->Args({WordsPlain, 256 * 1024})
    ->Args({LettersRtf, 46324})
    ->Args({LettersRtf, 256 * 1024})
    ->Args({LettersPlain, 256 * 1024})
    ->Args({RunsRtf, 8000})
    ->Args({RunsRtf, 40000})
    ->Args({SpacedRunsRtf, 32768})
    ->Args({LongParagraphsRtf, 4 * 1024 * 1024})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

BENCHMARK(BM_ShownLoad)
    ->ArgNames({"paragraphs", "runs"})
    ->Args({100000, 0})
    ->Args({400000, 0})
    ->Args({600000, 0})
    ->Args({RxRtf::MaxParagraphs, 0})
    ->Args({RxRtf::MaxParagraphs, RxRtf::MaxRuns})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

BENCHMARK(BM_LongLine)
    ->ArgName("link")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);

BENCHMARK(BM_ChatLines)
    ->ArgName("lines_per_turn")
    ->Arg(1)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [perTurn, f] : figures) {
        if (f.lines == 0)
            continue;
        std::printf("%d coloured lines, event loop every %d line(s):\n", f.lines, perTurn);
        std::printf("  lines per second:             %10.0f\n", f.lines / f.seconds);
        std::printf("  lines 101-200, per line:      %10.1f us\n", f.firstMicros);
        std::printf("  last 100 lines, per line:     %10.1f us\n", f.lastMicros);
        if (f.firstMicros > 0)
            std::printf("  last / first:                 %10.2f\n", f.lastMicros / f.firstMicros);
        for (size_t k = 0; k < f.perThousand.size(); ++k)
            std::printf("  lines %5zu-%5zu, per line:  %10.1f us\n", k * 1000 + 1, k * 1000 + 1000,
                        f.perThousand[k]);
    }
    if (longLines.count(false) && longLines.count(true)) {
        const LongLine& plain = longLines[false];
        const LongLine& link = longLines[true];
        std::printf("one %d-character line of closing brackets:\n", longLineChars);
        std::printf("  without a link: add %10.1f ms, %d moves over it %10.1f ms\n", plain.addMs,
                    hovers, plain.hoverMs);
        std::printf("  with a link:    add %10.1f ms, %d moves over it %10.1f ms\n", link.addMs,
                    hovers, link.hoverMs);
        if (plain.addMs > 0)
            std::printf("  link line added and hovered / plain line added: %6.2f\n",
                        (link.addMs + link.hoverMs) / plain.addMs);
    }
    for (const auto& [key, l] : loads) {
        if (l.paragraphs == 0)
            continue;
        std::printf("%lld paragraphs, %lld runs, rich text into a shown wrapped control%s:\n",
                    static_cast<long long>(l.paragraphs), static_cast<long long>(l.runs),
                    l.refused ? " (refused: more than a load may bring)" : "");
        std::printf("  load and first paint:         %10.1f ms (wall %.1f ms)\n", l.loadMs,
                    l.wallMs);
        std::printf("  longest turn of the loop:     %10.1f ms\n", l.longestMs);
        std::printf("  until laid out to the end:    %10.1f ms\n", l.laidOutMs);
        std::printf("  load per 1000 paragraphs:     %10.2f ms\n", l.loadMs * 1000 / l.paragraphs);
    }
    for (const auto& [key, row] : paragraphLoads) {
        const Load& l = row.load;
        std::printf("%s %lld %s, into a shown wrapped control%s:\n",
                    row.kind == LongParagraphsRtf ? "text of" : "one paragraph of",
                    static_cast<long long>(row.chars), paragraphKinds[row.kind],
                    l.refused ? " (refused: more than a load may bring)" : "");
        std::printf("  load and first paint:         %10.1f ms (wall %.1f ms)\n", l.loadMs,
                    l.wallMs);
        std::printf("  longest turn of the loop:     %10.1f ms\n", l.longestMs);
        std::printf("  until laid out to the end:    %10.1f ms (%d lines)\n", l.laidOutMs, l.lines);
    }
    if (pictureRow.bytes > 0) {
        std::printf("%lld bytes of rich text with six pictures, into a shown wrapped control:\n",
                    static_cast<long long>(pictureRow.bytes));
        std::printf("  until laid out:               %10.1f ms\n", pictureRow.ms);
        std::printf("  peak memory above before:     %10.1f MiB\n", pictureRow.peakMiB);
        std::printf("  pictures decoded:             %10d of %d\n", pictureRow.decoded,
                    pictureRow.objects);
    }
    for (const auto& [key, row] : pastes) {
        std::printf("paste of %lld paragraphs, %lld runs, rich text into a shown wrapped "
                    "control%s:\n",
                    static_cast<long long>(row.paragraphs), static_cast<long long>(row.runs),
                    row.refused ? " (refused: more than a paste may bring)" : "");
        std::printf("  paste and first paint:        %10.1f ms\n", row.pasteMs);
        std::printf("  until laid out to the end:    %10.1f ms\n", row.laidOutMs);
    }
    for (const auto& [key, row] : tableRows) {
        if (row.refused < 0)
            std::printf("RTF written of %lld %s:  %10.1f ms\n", static_cast<long long>(row.entries),
                        row.what, row.ms);
        else
            std::printf("RTF read of %lld %s: %10.1f ms, peak memory above before %8.1f MiB, %s\n",
                        static_cast<long long>(row.entries), row.what, row.ms, row.peakMiB,
                        row.refused ? "refused" : "taken");
    }
    if (retry.bytes > 0) {
        std::printf("%lld bytes of \\par on one line, rich-text load of a shown wrapped control:\n",
                    static_cast<long long>(retry.bytes));
        std::printf("  time:                         %10.1f ms (wall %.1f ms)\n", retry.ms,
                    retry.wallMs);
        std::printf("  peak memory above before:     %10.1f MiB\n", retry.peakMiB);
        std::printf("  load %s; %lld characters in the control\n",
                    retry.failed ? "failed" : "succeeded", static_cast<long long>(retry.chars));
    }
    return 0;
}
