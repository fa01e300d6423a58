// The RTF reader of the rich text control (the writer is RxRtfWrite.cpp).

#include "richtext/RxRtf.h"

#include "platform/Cp874.h"

#include <QHash>
#include <QMap>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>
#include <limits>

using namespace RxFormat;

namespace RxRtf {

// Paragraphs are joined with a CR between them and none after the last; each run adds its text as
// stored, so an object run adds its one U+FFFC character. A document with no paragraphs gives an
// empty string.
QString Document::plainText() const
{
    QString text;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('\r');
        for (const Run& run : paragraphs[i].runs)
            text += run.text;
    }
    return text;
}

// Every limit is set to the largest value its type holds, so no input can reach one.
Limits Limits::Unbounded()
{
    constexpr qsizetype all = std::numeric_limits<qsizetype>::max();
    constexpr qint64 any = std::numeric_limits<qint64>::max();
    return Limits{all, all, all, all, all, all, all, all, all, any, any};
}

// Starts from the default limits and halves only the paragraph, run and character counts; the
// other limits keep their defaults.
Limits Limits::Insertion()
{
    Limits limits;
    limits.paragraphs /= 2;
    limits.runs /= 2;
    limits.chars /= 2;
    return limits;
}

QString LayoutCost::addParagraph(QStringView text, const QList<qsizetype>& runStarts,
                                 int halfPoints)
{
    // A paragraph with no run starts still counts as one run, as plain text does.
    const qsizetype runs = std::max<qsizetype>(1, runStarts.size());
    // The count rises before the test, so a failed paragraph still counts; the caller stops at the
    // first non-empty reason.
    if (++paragraphs_ > limits_.paragraphs)
        return QStringLiteral("too many paragraphs");
    if (text.size() > limits_.paragraphChars)
        return QStringLiteral("paragraph too long");
    if (runs > limits_.paragraphRuns)
        return QStringLiteral("too many format runs in one paragraph");
    // Each paragraph after the first also counts one character for the break before it: three
    // paragraphs of 5 characters count 17.
    chars_ += text.size() + (paragraphs_ > 1 ? 1 : 0);
    if (chars_ > limits_.chars)
        return QStringLiteral("too much text");
    // Height is the running sum over all paragraphs; plain text passes 0 and adds none.
    height_ += halfPoints;
    if (height_ > limits_.textHeight)
        return QStringLiteral("text too tall");

    // Every word (a stretch up to the next place to break a line) costs its
    // length times its length and runs. A short paragraph is taken as one
    // word: looking for its breaks would cost more than it can add.
    const auto work = [](qint64 length, qint64 runsIn) {
        return length * (length + WrapRunWeight * runsIn);
    };
    if (text.size() <= 64) {
        wrapWork_ += work(text.size(), runs);
    } else {
        // Longer paragraphs are split at line-break opportunities. With breaks at 6 and 100 and
        // runs starting at {0, 50}, the word [0, 6) lies in one run and costs 6*(6+W), while [6,
        // 100) reaches the second run and costs 94*(94+2W), where W is WrapRunWeight.
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text.data(), text.size());
        qsizetype from = 0;
        qsizetype run = 0; // the run that holds `from`
        // The loop stops once the total passes the limit, since the paragraph fails anyway.
        for (qsizetype to = breaks.toNextBoundary(); to > 0 && wrapWork_ <= limits_.wrapWork;
             to = breaks.toNextBoundary()) {
            // A boundary that does not move past `from` adds no word.
            if (to <= from)
                continue;
            // Moves `run` forward to the last run starting at or before `from`; runStarts must be
            // ascending.
            while (run + 1 < runStarts.size() && runStarts[run + 1] <= from)
                ++run;
            qsizetype runsIn = 1;
            // Counts the runs beginning inside the word, plus the one already holding `from`.
            while (run + runsIn < runStarts.size() && runStarts[run + runsIn] < to)
                ++runsIn;
            wrapWork_ += work(to - from, runsIn);
            from = to;
        }
    }
    if (wrapWork_ > limits_.wrapWork)
        return QStringLiteral("words too long to lay out");
    return {};
}

// Splits at CR, LF, CR LF and U+2029 and costs each piece with no runs and no height. "a\r\nb"
// gives "a" and "b"; an empty string gives one empty paragraph.
QString LayoutCost::addPlainText(QStringView text)
{
    qsizetype start = 0;
    // Letting `i` reach the size makes the end of the text close the last paragraph.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n' &&
            text[i] != QChar::ParagraphSeparator)
            continue;
        const QString why = addParagraph(text.sliced(start, i - start), {}, 0);
        if (!why.isEmpty())
            return why;
        // A CR followed by LF is one break, so the LF is stepped over.
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return {};
}

namespace {

// Character sets of fonts as RTF numbers them.
constexpr int DEFAULT_CHARSET = 1;
constexpr int SYMBOL_CHARSET = 2;
constexpr int THAI_CHARSET = 222;

// --- code pages of \'hh and raw 8-bit text ---

// Windows-1252 at 0x80-0x9F; the rest of the page is Latin-1.
constexpr char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

enum class CodePage { Thai, Western, Symbol };

// Bytes below 0x80 are ASCII on every page; Symbol passes the high half through as U+0080 to
// U+00FF.
char16_t decodeByte(unsigned char b, CodePage page)
{
    if (b < 0x80)
        return b;
    switch (page) {
    case CodePage::Thai:
        return Cp874::byteToUnicode(b);
    case CodePage::Western:
        // Western uses the table for 0x80-0x9F and takes 0xA0-0xFF as the same code points.
        return b < 0xA0 ? cp1252High[b - 0x80] : char16_t(b);
    case CodePage::Symbol:
        return char16_t(b);
    }
    return b;
}

// --- reader ---

struct Font
{
    // A font table entry; its name gathers characters until endFont closes it.
    QString name;
    int charset = DEFAULT_CHARSET;
    int pitch = DEFAULT_PITCH;
};

struct Color
{
    // An entry with no red, green or blue word stays automatic, and runs that use it get automatic
    // colour.
    bool automatic = true;
    std::uint32_t rgb = 0;
};

enum class Dest {
    Text,      // document text
    Skip,      // ignored with everything inside
    FontTable, // \fonttbl
    ColorTable,
    Numbering, // \*\pn: keywords set the paragraph's numbering
    Object,    // \object: keywords describe the object
    ObjClass,  // its class name
    ObjData,   // its data in hex
};

// The formatting that `{` saves and `}` restores.
struct State
{
    Dest dest = Dest::Text;
    // Character format.
    int font = -1;
    // Half-points, so 24 is 12 pt.
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false;
    int color = 0; // colour table index; 0 or unknown: automatic
    int back = 0;
    int uc = 1;
    // Paragraph format, with the indents as RTF gives them (the first line
    // from the left indent); \pard resets them with the rest.
    TParaFormat para;
    int leftIndent = 0;
    int firstIndent = 0;
};

class Reader
{
public:
    // Writes into `doc`, so Read hands it a local document and the caller's is touched only on
    // success; `in` must stay alive while `run` reads it.
    Reader(QByteArrayView in, Document& doc, const Limits& limits)
        : in_(in), doc_(doc), limits_(limits), cost_(limits)
    {}

    // Reads the input once from the start, byte by byte, and returns true when the outermost group
    // closes; anything after that brace is not read. Running out of input first counts as
    // unbalanced.
    bool run(QString* error)
    {
        // A byte-order mark and blanks before the group belong to whoever
        // saved the file, not to the text.
        if (in_.startsWith("\xEF\xBB\xBF"))
            pos_ = 3;
        while (pos_ < in_.size() && (in_[pos_] == ' ' || (in_[pos_] >= '\t' && in_[pos_] <= '\r')))
            ++pos_;
        if (!in_.sliced(pos_).startsWith("{\\rtf"))
            return fail(error, QStringLiteral("not RTF"));
        // The document always has a paragraph to write into, so the rest of the reader can use
        // paragraphs.last() freely.
        doc_ = Document{};
        doc_.paragraphs.append(Paragraph{defaultPara(), {}});
        state_ = State{};
        state_.para = defaultPara();
        while (pos_ < in_.size()) {
            const char c = in_[pos_++];
            if (c == '{') {
                skip_ = 0;
                pendingIgnorable_ = false;
                // Each open group saves a whole State, so the depth is capped.
                if (stack_.size() >= MaxDepth)
                    return fail(error, QStringLiteral("nesting too deep"));
                stack_.append(state_);
                formatDirty_ = true;
            } else if (c == '}') {
                skip_ = 0;
                pendingIgnorable_ = false;
                if (stack_.isEmpty())
                    return fail(error, QStringLiteral("unbalanced braces"));
                closeGroup();
                if (!tooLarge_.isEmpty())
                    return fail(error, tooLarge_);
                // Closing the outermost group finishes the last paragraph, which never gets a \par
                // of its own, so its cost is counted here.
                if (stack_.isEmpty()) {
                    endParagraph();
                    if (!tooLarge_.isEmpty())
                        return fail(error, tooLarge_);
                    return true;
                }
            } else if (c == '\\') {
                if (!controlWord(error))
                    return false;
            } else if (c == '\r' || c == '\n') {
                // Line ends in the source are not text.
            } else {
                // Any other byte is text, or part of whichever table or object is being read.
                byte(static_cast<unsigned char>(c));
            }
            if (!tooLarge_.isEmpty())
                return fail(error, tooLarge_);
        }
        return fail(error, QStringLiteral("unbalanced braces"));
    }

private:
    static TParaFormat defaultPara()
    {
        TParaFormat p;
        p.dwMask = PFM_ALL;
        p.wAlignment = PFA_LEFT;
        return p;
    }

    bool fail(QString* error, const QString& why)
    {
        if (error)
            *error = why;
        return false;
    }

    // Everything a group started is settled before its caller's formatting returns.
    void closeGroup()
    {
        const State inner = state_;
        state_ = stack_.takeLast();
        // Finishes a font left without its `;` when the table's group closes.
        if (inner.dest == Dest::FontTable && state_.dest != Dest::FontTable)
            endFont();
        // The numbering group describes the paragraph it stands in.
        if (inner.dest == Dest::Numbering && state_.dest == Dest::Text) {
            state_.para.wNumbering = inner.para.wNumbering;
            doc_.paragraphs.last().format = state_.para;
        }
        // `objectDepth_` is the stack size at \object, so the check holds once the group holding
        // \object has closed.
        if (object_ >= 0 && stack_.size() < objectDepth_) {
            // The object takes its place in the text once the group that
            // began it ends, whatever the group became. One without a class
            // cannot be made again and goes at once (it is the last one:
            // objects do not nest).
            const int index = object_;
            object_ = -1;
            // The object is the last one appended, so removeLast drops that entry.
            if (doc_.objects[index].className.isEmpty() || state_.dest != Dest::Text) {
                doc_.objects.removeLast();
            } else if (doc_.objects.size() > limits_.objects) {
                tooLarge_ = QStringLiteral("too many objects");
            } else {
                Run run;
                run.text = QString(QChar(0xFFFC));
                run.format = charFormat();
                run.object = index;
                if (addRun())
                    doc_.paragraphs.last().runs.append(run);
            }
        }
        formatDirty_ = true;
    }

    // Reads a control word or symbol after the backslash.
    bool controlWord(QString* error)
    {
        if (pos_ >= in_.size())
            return fail(error, QStringLiteral("backslash at the end"));
        const char c = in_[pos_];
        if (!isLetter(c)) {
            ++pos_;
            return controlSymbol(c, error);
        }
        // Letters form the word; anything else after a backslash is a one-character symbol.
        const qsizetype start = pos_;
        while (pos_ < in_.size() && isLetter(in_[pos_]))
            ++pos_;
        if (pos_ - start > 32)
            return fail(error, QStringLiteral("control word too long"));
        const QByteArrayView word = in_.sliced(start, pos_ - start);
        bool hasParam = false;
        long long param = 0;
        bool negative = false;
        if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() &&
            isDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        const qsizetype digits = pos_;
        while (pos_ < in_.size() && isDigit(in_[pos_])) {
            // At most ten digits, so the long long cannot overflow; a larger value such as
            // 9999999999 is then clamped to INT_MAX.
            if (pos_ - digits >= 10)
                return fail(error, QStringLiteral("number too long"));
            param = param * 10 + (in_[pos_] - '0');
            ++pos_;
            hasParam = true;
        }
        if (negative)
            param = -param;
        const int value = int(std::clamp<long long>(param, INT_MIN, INT_MAX));
        // One space ends the word and belongs to it.
        if (pos_ < in_.size() && in_[pos_] == ' ')
            ++pos_;
        // Binary data is stepped over before the fallback count is checked, so its bytes are never
        // read as text or control words.
        if (word == "bin") {
            // Binary data of the given length follows.
            if (!hasParam || param < 0 || param > in_.size() - pos_)
                return fail(error, QStringLiteral("binary data past the end"));
            pos_ += qsizetype(param);
            return true;
        }
        if (skip_ > 0) {
            --skip_;
            return true;
        }
        keyword(word, hasParam, value);
        return true;
    }

    bool controlSymbol(char c, QString* error)
    {
        // \'hh gives one byte; a missing or non-hex digit ends the reading with an error.
        if (c == '\'') {
            if (pos_ + 2 > in_.size())
                return fail(error, QStringLiteral("hex character past the end"));
            const int hi = hexValue(in_[pos_]);
            const int lo = hexValue(in_[pos_ + 1]);
            if (hi < 0 || lo < 0)
                return fail(error, QStringLiteral("bad hex character"));
            pos_ += 2;
            if (skip_ > 0) {
                --skip_;
                return true;
            }
            // Passed as escaped because the fallback count was already checked just above.
            byte(static_cast<unsigned char>(hi * 16 + lo), true);
            return true;
        }
        if (skip_ > 0) {
            --skip_;
            return true;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}':
            text(QChar(QLatin1Char(c)));
            break;
        case '~':
            text(QChar(0x00A0));
            break;
        case '_':
            text(QChar(0x2011));
            break;
        case '*':
            // An ignorable destination: skipped unless we know it.
            pendingIgnorable_ = true;
            break;
        case '\r':
        case '\n':
            // A backslash before a raw line end acts as \par.
            keyword("par", false, 0);
            break;
        case '\t':
            text(QChar(QLatin1Char('\t')));
            break;
        default:
            // \- \| \: and the like: nothing to show.
            break;
        }
        return true;
    }

    void keyword(QByteArrayView w, bool hasParam, int n)
    {
        const bool ignorable = pendingIgnorable_;
        pendingIgnorable_ = false;
        const bool on = !hasParam || n != 0;

        // Destinations.
        if (w == "fonttbl") {
            state_.dest = Dest::FontTable;
            return;
        }
        if (w == "colortbl") {
            state_.dest = Dest::ColorTable;
            colorPending_ = false;
            return;
        }
        // \pn is taken only in the document text and defaults to a bullet until its own keywords
        // say more.
        if (w == "pn" && state_.dest == Dest::Text) {
            state_.dest = Dest::Numbering;
            state_.para.wNumbering = PFN_BULLET;
            return;
        }
        // Only one object is open at a time; a second \object, or one outside the text, reaches
        // the skipped list below.
        if (w == "object" && state_.dest == Dest::Text && object_ < 0) {
            state_.dest = Dest::Object;
            object_ = int(doc_.objects.size());
            objectDepth_ = stack_.size();
            doc_.objects.append(Object{});
            return;
        }
        if (w == "objclass" && state_.dest == Dest::Object) {
            state_.dest = Dest::ObjClass;
            return;
        }
        if (w == "objdata" && state_.dest == Dest::Object) {
            state_.dest = Dest::ObjData;
            hexHigh_ = -1;
            return;
        }
        if (w == "field" || w == "fldrslt") {
            // A field shows its result.
            return;
        }
        // Fields show their result because the instruction is skipped here; "object" is listed for
        // the case where one may not start.
        static const QByteArrayView skipped[] = {"info",
                                                 "stylesheet",
                                                 "pict",
                                                 "header",
                                                 "footer",
                                                 "headerl",
                                                 "headerr",
                                                 "headerf",
                                                 "footerl",
                                                 "footerr",
                                                 "footerf",
                                                 "footnote",
                                                 "pntext",
                                                 "pntxtb",
                                                 "pntxta",
                                                 "fldinst",
                                                 "result",
                                                 "listtable",
                                                 "listoverridetable",
                                                 "revtbl",
                                                 "generator",
                                                 "annotation",
                                                 "xmlnstbl",
                                                 "rsidtbl",
                                                 "themedata",
                                                 "colorschememapping",
                                                 "datastore",
                                                 "latentstyles",
                                                 "object"};
        if (ignorable ||
            std::find(std::begin(skipped), std::end(skipped), w) != std::end(skipped)) {
            state_.dest = Dest::Skip;
            return;
        }

        // Characters by number count wherever text does: in the text, in
        // font names and in class names. The fallback that follows them is
        // skipped everywhere.
        if (w == "uc") {
            state_.uc = std::clamp(n, 0, 0xFFFF);
            return;
        }
        if (w == "u") {
            if (hasParam && n >= -32768 && n <= 65535)
                text(QChar(char16_t(n < 0 ? n + 65536 : n)));
            // The fallback count is set even when the number is out of range.
            skip_ = state_.uc;
            return;
        }

        switch (state_.dest) {
        case Dest::Skip:
        case Dest::ObjClass:
        case Dest::ObjData:
            return;
        case Dest::FontTable:
            fontKeyword(w, n);
            return;
        case Dest::ColorTable:
            // Red, green and blue fill the low, middle and high bytes: \red255\green0\blue0 gives
            // 0x0000FF.
            if (w == "red")
                colorValue(0, n);
            else if (w == "green")
                colorValue(8, n);
            else if (w == "blue")
                colorValue(16, n);
            return;
        case Dest::Numbering:
            numberingKeyword(w);
            return;
        case Dest::Object:
            // Object sizes are kept as given, with negatives taken as 0.
            if (w == "objw" && object_ >= 0)
                doc_.objects[object_].width = std::max(0, n);
            else if (w == "objh" && object_ >= 0)
                doc_.objects[object_].height = std::max(0, n);
            return;
        case Dest::Text:
            break;
        }

        // Set for every keyword reaching this point, even those that change no format.
        formatDirty_ = true;
        if (w == "ansicpg") {
            // 1252 chooses Western; any other number chooses Thai, the page the reader starts
            // with.
            ansi_ = n == 1252 ? CodePage::Western : CodePage::Thai;
        } else if (w == "deff") {
            defaultFont_ = n;
        } else if (w == "par") {
            // \par keeps the paragraph format, so the next paragraph starts with the same one
            // until \pard.
            paragraphBreak();
        } else if (w == "line") {
            text(QChar(QChar::LineSeparator));
        } else if (w == "tab") {
            text(QChar(QLatin1Char('\t')));
        } else if (w == "emdash") {
            text(QChar(0x2014));
        } else if (w == "endash") {
            text(QChar(0x2013));
        } else if (w == "lquote") {
            text(QChar(0x2018));
        } else if (w == "rquote") {
            text(QChar(0x2019));
        } else if (w == "ldblquote") {
            text(QChar(0x201C));
        } else if (w == "rdblquote") {
            text(QChar(0x201D));
        } else if (w == "bullet") {
            text(QChar(0x2022));
        } else if (w == "emspace") {
            text(QChar(0x2003));
        } else if (w == "enspace") {
            text(QChar(0x2002));
        } else if (w == "plain") {
            state_.font = -1;
            state_.halfPoints = 24;
            state_.bold = state_.italic = state_.underline = state_.strike = false;
            state_.color = state_.back = 0;
        } else if (w == "b") {
            state_.bold = on;
        } else if (w == "i") {
            state_.italic = on;
        } else if (w == "ul") {
            state_.underline = on;
        } else if (w == "ulnone") {
            state_.underline = false;
        } else if (w == "strike") {
            state_.strike = on;
        } else if (w == "f") {
            state_.font = n;
        } else if (w == "fs") {
            // Clamped so the height in twips, ten times it, is at most 32760; \fs without a number
            // goes back to 12 pt.
            state_.halfPoints = hasParam ? std::clamp(n, 1, 3276) : 24;
        } else if (w == "cf") {
            state_.color = n;
        } else if (w == "cb" || w == "highlight") {
            state_.back = n;
        } else if (w == "pard") {
            state_.para = defaultPara();
            state_.leftIndent = state_.firstIndent = 0;
        } else if (w == "ql") {
            state_.para.wAlignment = PFA_LEFT;
        } else if (w == "qr") {
            state_.para.wAlignment = PFA_RIGHT;
        } else if (w == "qc") {
            state_.para.wAlignment = PFA_CENTER;
        } else if (w == "qj") {
            state_.para.wAlignment = PFA_JUSTIFY;
        } else if (w == "fi") {
            state_.firstIndent = n;
            applyIndents();
        } else if (w == "li") {
            state_.leftIndent = n;
            applyIndents();
        } else if (w == "ri") {
            state_.para.dxRightIndent = n;
        } else if (w == "tx") {
            // Tab stops past MaxTabStops are dropped.
            if (state_.para.cTabCount < MaxTabStops)
                state_.para.rgxTabs[size_t(state_.para.cTabCount++)] = n;
        } else {
            // Unknown keywords leave the paragraph format untouched.
            return;
        }
        // A paragraph keyword: the paragraph being read takes it.
        if (w != "par")
            doc_.paragraphs.last().format = state_.para;
    }

    // With \li720\fi-360 the first line starts at 360 and dxOffset is 360, putting the following
    // lines at 720.
    void applyIndents()
    {
        // RTF measures the first line from the left indent; the records
        // measure the first line from the edge and the others from it.
        state_.para.dxStartIndent = int(std::clamp<long long>(
            (long long)state_.leftIndent + state_.firstIndent, INT_MIN, INT_MAX));
        state_.para.dxOffset =
            int(std::clamp<long long>(-(long long)state_.firstIndent, INT_MIN, INT_MAX));
    }

    void fontKeyword(QByteArrayView w, int n)
    {
        // \f starts a new entry and closes any open one, so tables that leave out the `;` still
        // give every font.
        if (w == "f") {
            endFont();
            fontNumber_ = n;
            font_ = Font{};
            fontOpen_ = true;
        } else if (w == "fcharset") {
            font_.charset = std::clamp(n, 0, 255);
        } else if (w == "fprq") {
            font_.pitch = std::clamp(n, 0, 2);
        }
    }

    void endFont()
    {
        if (!fontOpen_)
            return;
        fontOpen_ = false;
        // The name is cut to FaceNameLength without splitting a surrogate pair.
        QString name = font_.name.trimmed().left(FaceNameLength);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
        font_.name = name.trimmed();
        // The first font with a given number is kept; later ones with that number are dropped.
        if (fonts_.contains(fontNumber_))
            return;
        if (fonts_.size() >= limits_.fonts) {
            tooLarge_ = QStringLiteral("too many fonts");
            return;
        }
        fonts_.insert(fontNumber_, font_);
    }

    void colorValue(int shift, int n)
    {
        // The first component after a `;` starts a fresh explicit colour at black, and later
        // components OR into it.
        if (!colorPending_) {
            color_ = Color{false, 0};
            colorPending_ = true;
        }
        color_.rgb |= std::uint32_t(std::clamp(n, 0, 255)) << shift;
    }

    void numberingKeyword(QByteArrayView w)
    {
        if (w == "pnlvlblt")
            state_.para.wNumbering = PFN_BULLET;
        else if (w == "pndec")
            state_.para.wNumbering = PFN_ARABIC;
        else if (w == "pnlcltr")
            state_.para.wNumbering = PFN_LCLETTER;
        else if (w == "pnucltr")
            state_.para.wNumbering = PFN_UCLETTER;
        else if (w == "pnlcrm")
            state_.para.wNumbering = PFN_LCROMAN;
        else if (w == "pnucrm")
            state_.para.wNumbering = PFN_UCROMAN;
    }

    // A text byte (raw or from \'hh).
    void byte(unsigned char b, bool escaped = false)
    {
        // Raw bytes count against the fallback; escaped ones have already been counted.
        if (!escaped && skip_ > 0) {
            --skip_;
            return;
        }
        switch (state_.dest) {
        case Dest::FontTable:
            if (b == ';')
                endFont();
            else
                text(QChar(decodeByte(b, codePageOf(font_.charset))));
            return;
        case Dest::ColorTable:
            if (b == ';') {
                if (colors_.size() >= limits_.colors) {
                    tooLarge_ = QStringLiteral("too many colours");
                    return;
                }
                // Each `;` closes one entry, so a table starting with `;` has an automatic colour
                // at index 0.
                colors_.append(colorPending_ ? color_ : Color{});
                colorPending_ = false;
            }
            return;
        case Dest::ObjClass:
            text(QChar(decodeByte(b, CodePage::Western)));
            return;
        case Dest::ObjData: {
            // Bytes that are not hex digits, such as spaces and line breaks, are ignored inside
            // the data.
            const int v = hexValue(char(b));
            if (v < 0 || object_ < 0)
                return;
            // The first digit of each pair waits in `hexHigh_` until the second arrives.
            if (hexHigh_ < 0) {
                hexHigh_ = v;
            } else if (++objectBytes_ > limits_.objectBytes) {
                tooLarge_ = QStringLiteral("too much object data");
            } else {
                doc_.objects[object_].data.append(char(hexHigh_ * 16 + v));
                hexHigh_ = -1;
            }
            return;
        }
        case Dest::Text:
            // Control bytes below 0x20 other than tab are not text.
            if (b == '\t')
                text(QChar(QLatin1Char('\t')));
            else if (b >= 0x20)
                text(QChar(decodeByte(b, codePage())));
            return;
        default:
            return;
        }
    }

    CodePage codePage() const
    {
        // A font number missing from the table falls back to the default font, then to the default
        // character set.
        auto it = fonts_.constFind(state_.font < 0 ? defaultFont_ : state_.font);
        if (it == fonts_.constEnd())
            it = fonts_.constFind(defaultFont_);
        return codePageOf(it == fonts_.constEnd() ? DEFAULT_CHARSET : it->charset);
    }

    // The code page of a font's character set; the ANSI and the default
    // set take the document's.
    CodePage codePageOf(int charset) const
    {
        if (charset == THAI_CHARSET)
            return CodePage::Thai;
        if (charset == SYMBOL_CHARSET)
            return CodePage::Symbol;
        // Charsets 0 and 1 take the page from \ansicpg; other unknown sets are read as Western.
        return charset <= DEFAULT_CHARSET ? ansi_ : CodePage::Western;
    }

    // The format is kept and made again only after something marks it dirty, so runs of plain
    // characters do not rebuild it.
    const TCharFormat& charFormat() const
    {
        if (formatDirty_) {
            format_ = makeFormat();
            formatDirty_ = false;
        }
        return format_;
    }

    TCharFormat makeFormat() const
    {
        TCharFormat f;
        // Weight is left out of the mask; boldness goes through the bold effect instead.
        f.dwMask = CFM_ALL & ~CFM_WEIGHT;
        if (state_.bold)
            f.dwEffects |= CFE_BOLD;
        if (state_.italic)
            f.dwEffects |= CFE_ITALIC;
        if (state_.underline)
            f.dwEffects |= CFE_UNDERLINE;
        if (state_.strike)
            f.dwEffects |= CFE_STRIKEOUT;
        // Half-points to twips: 24 becomes 240.
        f.yHeight = state_.halfPoints * 10;
        // A font number outside the table means the default font.
        auto font = fonts_.constFind(state_.font < 0 ? defaultFont_ : state_.font);
        if (font == fonts_.constEnd())
            font = fonts_.constFind(defaultFont_);
        if (font != fonts_.constEnd()) {
            f.szFaceName = font->name;
            f.bCharSet = std::uint8_t(font->charset);
            f.bPitchAndFamily = std::uint8_t(font->pitch);
        }
        // Colour numbers outside the table are ignored: automatic.
        if (state_.color > 0 && state_.color < colors_.size() && !colors_[state_.color].automatic)
            f.crTextColor = colors_[state_.color].rgb;
        else
            f.dwEffects |= CFE_AUTOCOLOR;
        if (state_.back > 0 && state_.back < colors_.size() && !colors_[state_.back].automatic)
            f.crBackColor = colors_[state_.back].rgb;
        else
            f.dwEffects |= CFE_AUTOBACKCOLOR;
        return f;
    }

    void text(QChar c)
    {
        // A character ends any pending \*, so the destination it marked is read as normal.
        pendingIgnorable_ = false;
        if (skip_ > 0) {
            --skip_;
            return;
        }
        // Names in the tables take their characters like the text does.
        if (state_.dest == Dest::FontTable) {
            // Names stop growing at 256 characters; the rest are dropped.
            if (fontOpen_ && font_.name.size() < 256)
                font_.name += c;
            return;
        }
        if (state_.dest == Dest::ObjClass) {
            if (object_ >= 0 && doc_.objects[object_].className.size() < 256)
                doc_.objects[object_].className += c;
            return;
        }
        if (state_.dest != Dest::Text)
            return;
        Paragraph& p = doc_.paragraphs.last();
        // Each character gives the paragraph the current format, so format words that come later
        // in the paragraph still reach it.
        p.format = state_.para;
        const TCharFormat& f = charFormat();
        // Characters join the last run while the format is the same; an object run is never
        // extended, so text after it starts a new run.
        if (!p.runs.isEmpty() && p.runs.last().object < 0 && p.runs.last().format == f) {
            p.runs.last().text += c;
        } else if (addRun()) {
            p.runs.append(Run{QString(c), f, -1});
        }
    }

    // The paragraph read last is whole: what laying it out costs.
    void endParagraph()
    {
        // Puts the paragraph's runs back into one string with their start offsets for LayoutCost.
        const Paragraph& p = doc_.paragraphs.last();
        QString text;
        QList<qsizetype> runStarts;
        int tallest = 0;
        for (const Run& run : p.runs) {
            runStarts.append(text.size());
            text += run.text;
            // yHeight is in twips, so dividing by ten gives half-points again; an empty paragraph
            // is measured at the current font size.
            tallest = std::max(tallest, run.format.yHeight / 10);
        }
        const QString why =
            cost_.addParagraph(text, runStarts, tallest ? tallest : state_.halfPoints);
        if (!why.isEmpty())
            tooLarge_ = why;
    }

    void paragraphBreak()
    {
        // The format in force at \par belongs to the paragraph it ends.
        doc_.paragraphs.last().format = state_.para;
        endParagraph();
        if (!tooLarge_.isEmpty())
            return;
        // This caps how many paragraphs are kept, apart from the count in `cost_`.
        if (doc_.paragraphs.size() >= limits_.paragraphs) {
            tooLarge_ = QStringLiteral("too many paragraphs");
            return;
        }
        doc_.paragraphs.append(Paragraph{state_.para, {}});
    }

    // Counts a run about to be added; false (and the reading ends) past
    // the most a document may have.
    bool addRun()
    {
        // The count rises even when it fails; reading stops at the first failure anyway.
        if (++runs_ <= limits_.runs)
            return true;
        tooLarge_ = QStringLiteral("too many format runs");
        return false;
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    // Gives the value of one hex digit, or -1 for any other character.
    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    QByteArrayView in_;
    Document& doc_;
    Limits limits_;
    LayoutCost cost_;
    qsizetype pos_ = 0;
    State state_;
    QList<State> stack_;
    long long skip_ = 0;
    bool pendingIgnorable_ = false;
    // Thai until \ansicpg names 1252.
    CodePage ansi_ = CodePage::Thai;
    int defaultFont_ = 0;
    QHash<int, Font> fonts_;
    Font font_;
    int fontNumber_ = 0;
    bool fontOpen_ = false;
    QList<Color> colors_;
    Color color_;
    bool colorPending_ = false;
    // Index in doc_.objects of the object being read, or -1 when none is open.
    int object_ = -1;
    // The depth of the group the object began in.
    qsizetype objectDepth_ = 0;
    // The first hex digit of a data byte, or -1 when none is waiting.
    int hexHigh_ = -1;
    // What the document has taken so far, and why it cannot take more.
    qsizetype runs_ = 0;
    qsizetype objectBytes_ = 0;
    QString tooLarge_;
    // The character format of the state, made again after a change.
    mutable TCharFormat format_;
    mutable bool formatDirty_ = true;
};

} // namespace

// The reader fills a local document, so on any failure the caller's document is left as it was and
// `error`, where given, says why.
bool Read(QByteArrayView rtf, Document& document, QString* error, const Limits& limits)
{
    Document result;
    Reader reader(rtf, result, limits);
    if (!reader.run(error))
        return false;
    // Moved in only after a full, successful read.
    document = std::move(result);
    return true;
}

} // namespace RxRtf
