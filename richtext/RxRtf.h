#pragma once

#include "richtext/RxFormats.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Rich Text Format for the rich text control: a reader and a writer of our
// own for what a rich-text memo needs. Fonts (face, character set, pitch)
// and colours come from their tables; characters take \b \i \ul \strike
// \cf \highlight \cb \f \fs; paragraphs \pard \par \ql \qr \qc \qj \fi \li
// \ri \tx and bullets or numbers; text \tab \line \'hh (in the code page of
// the font's character set) and \uN with its fallback count (\ucN).
// Embedded objects are \object groups with their class and data. Other
// destinations are skipped by brace depth, other control words ignored.
//
// The reader takes bytes from anywhere (a file, the clipboard): a text that
// does not start with "{\rtf" (after a byte-order mark and blanks), unbalanced braces, a \bin or a
// \' past the end, or nesting deeper than MaxDepth fail; colour and font numbers outside their
// tables are ignored; nothing it allocates grows faster than its input. A text of more than
// MaxParagraphs paragraphs, MaxRuns runs or MaxObjectBytes of object data in all fails too: the
// document would cost many times its size, and the control takes a paragraph or a run in a few
// microseconds: this many come in within about two seconds, and a shown control then lays them
// out from the event loop. So does a text whose font table, colour table or objects hold more
// than MaxFonts, MaxColors or MaxObjects entries: documents hold tens of each, and every entry
// costs memory many times the bytes that make it.
//
// And so does a text that a shown control would not lay out within about two seconds
// (LayoutCost): more than MaxChars characters; a paragraph of more than MaxParagraphChars
// characters or MaxParagraphRuns runs (Qt lays a paragraph out in one piece, whatever the event
// loop waits for); words (stretches without a place to break a line) whose lengths, squared,
// add up to more than MaxWrapWork (Qt looks at the whole rest of such a word again for every
// line it fills, and at each format run in it: a word of 64 Ki letters takes most of a second, of
// 256 Ki thirteen seconds); or a paragraph's tallest characters that add up to more than
// MaxTextHeight (past some 8 million pixels Qt's layout no longer ends).
namespace RxRtf {

constexpr int MaxDepth = 200;
constexpr qsizetype MaxParagraphs = 250000;
constexpr qsizetype MaxRuns = 400000;
constexpr qsizetype MaxObjectBytes = qsizetype(64) << 20;
constexpr qsizetype MaxFonts = 8192;
constexpr qsizetype MaxColors = 8192;
constexpr qsizetype MaxObjects = 8192;
constexpr qsizetype MaxChars = qsizetype(4) << 20;
constexpr qsizetype MaxParagraphChars = qsizetype(256) << 10;
constexpr qsizetype MaxParagraphRuns = 32768;
// Characters times characters (a run counts as many characters as WrapRunWeight).
constexpr qint64 MaxWrapWork = qint64(1) << 31;
constexpr qint64 WrapRunWeight = 32;
// Half-points: 250 000 paragraphs of 12 points.
constexpr qint64 MaxTextHeight = 6000000;

struct Object
{
    QString className;
    QByteArray data;
    int width = 0;  // twips
    int height = 0; // twips
    bool operator==(const Object&) const = default;
};

// A run of text in one character format; an object run stands for one
// object (its text is the object character U+FFFC).
struct Run
{
    QString text;
    RxFormat::TCharFormat format;
    int object = -1; // index into Document::objects
    bool operator==(const Run&) const = default;
};

struct Paragraph
{
    RxFormat::TParaFormat format;
    QList<Run> runs;
    bool operator==(const Paragraph&) const = default;
};

// Paragraphs in order; a paragraph break lies between two of them.
struct Document
{
    QList<Paragraph> paragraphs;
    QList<Object> objects;
    QString plainText() const; // paragraphs joined by CR, objects as U+FFFC
};

// The most one text may bring.
struct Limits
{
    qsizetype paragraphs = MaxParagraphs;
    qsizetype runs = MaxRuns;
    qsizetype objectBytes = MaxObjectBytes;
    qsizetype fonts = MaxFonts;
    qsizetype colors = MaxColors;
    qsizetype objects = MaxObjects;
    qsizetype chars = MaxChars;
    qsizetype paragraphChars = MaxParagraphChars;
    qsizetype paragraphRuns = MaxParagraphRuns;
    qint64 wrapWork = MaxWrapWork;
    qint64 textHeight = MaxTextHeight;

    // No limit at all: for text the control held already.
    static Limits Unbounded();
    // For text put into the text (a paste, a drop, a load into the
    // selection): half the paragraphs, runs and characters of a whole load.
    // Qt lays such text out at once, not from the event loop, and in about
    // twice the time.
    static Limits Insertion();
};

// What laying a text out costs, added up paragraph by paragraph and held
// against the layout's limits.
class LayoutCost
{
public:
    explicit LayoutCost(const Limits& limits = {}) : limits_(limits) {}

    // One paragraph: its text; where its format runs start in it (ascending
    // offsets, the first 0; empty for one run); the size of its tallest
    // characters in half-points (0: the control's own font). Returns why the
    // text goes past the limits, or an empty text.
    QString addParagraph(QStringView text, const QList<qsizetype>& runStarts, int halfPoints);
    // Plain text in the control's font: paragraphs end at CR, LF, CR LF and
    // U+2029, and there are no more than the limits allow either.
    QString addPlainText(QStringView text);

private:
    Limits limits_;
    qsizetype paragraphs_ = 0;
    qsizetype chars_ = 0;
    qint64 wrapWork_ = 0;
    qint64 height_ = 0;
};

// Reads `rtf` into `document`; false (with a reason in *error) when the
// text is not RTF, is broken or brings more than the limits.
bool Read(QByteArrayView rtf, Document& document, QString* error = nullptr,
          const Limits& limits = {});

// The document as RTF; objects are left out unless `withObjects`.
QByteArray Write(const Document& document, bool withObjects = true);

} // namespace RxRtf
