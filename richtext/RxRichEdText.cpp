// The rich text control's selection and text in character positions, and
// its character and paragraph formats.

#include "richtext/RxRichEd.h"

#include "richtext/RxObjects.h"
#include "richtext/RxQtFormat.h"
#include "richtext/RxRichEd_p.h"
#include "richtext/RxTextAttributes.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <climits>

using namespace RxFormat;
using namespace RxRichEdPrivate;

namespace {

// Text as the control hands it out: paragraph breaks CR, soft line breaks
// VT.
QString windowText(QString t)
{
    // selectedText() marks each paragraph break with U+2029 and each soft line break with U+2028.
    // Swapping them one for one keeps every string the same length as the document range, so
    // positions taken from GetTextLength still line up.
    t.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
    t.replace(QChar::LineSeparator, QLatin1Char('\v'));
    return t;
}

} // namespace

// --- selection and text ---

int TRxCustomRichEdit::GetSelectionStart()
{
    HandleNeeded();
    return textCursor().selectionStart();
}

int TRxCustomRichEdit::GetSelectionLength()
{
    HandleNeeded();
    const QTextCursor c = textCursor();
    // selectionStart and selectionEnd come back ordered, so a selection made backwards, with the
    // anchor after the caret, still gives a length of zero or more.
    return c.selectionEnd() - c.selectionStart();
}

void TRxCustomRichEdit::SetSelectionStart(int Pos)
{
    // Collapses the selection to Pos without scrolling; a negative Pos keeps the caret where it
    // already is, as SetSelection rules.
    SetSelection(Pos, Pos, false);
}

void TRxCustomRichEdit::SetSelectionLength(int Len)
{
    const int start = GetSelectionStart();
    // Taken wide: a length up to INT_MAX means "to the end".
    const qint64 end = qint64(start) + Len;
    // Example: start 10 and Len INT_MAX would overflow int but give 2147483657 here, clamped to
    // INT_MAX and then to the text length by SetSelection. A negative end (start 5, Len -10)
    // reaches SetSelection as EndPos < 0 and selects to the end of the text.
    SetSelection(start, int(std::clamp<qint64>(end, INT_MIN, INT_MAX)), true);
}

void TRxCustomRichEdit::SetSelection(int StartPos, int EndPos, bool ScrollCaret)
{
    HandleNeeded();
    // Positions run from 0 to the text length, the last being the point just before the final
    // paragraph's end.
    const int length = GetTextLength();
    QTextCursor c = textCursor();
    if (StartPos < 0) {
        // No selection; the caret stays where the selection ended.
        StartPos = EndPos = c.position();
    } else if (EndPos < 0) {
        // Only the end is open here: the start is kept and the selection runs to the end of the
        // text.
        EndPos = length;
    }
    // Example: with a length of 20, (5, 100) selects 5..20 and (30, 2) selects 20 back to 2.
    StartPos = std::clamp(StartPos, 0, length);
    EndPos = std::clamp(EndPos, 0, length);
    // The anchor goes to StartPos and the caret to EndPos, so EndPos < StartPos leaves a backward
    // selection with the caret at EndPos.
    c.setPosition(StartPos);
    c.setPosition(EndPos, QTextCursor::KeepAnchor);
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // Read before setTextCursor, which scrolls, so the old view can be put back afterwards.
    const int hValue = h->value();
    const int vValue = v->value();
    // Qt scrolls to every new cursor; without ScrollCaret the view goes
    // back to where it was.
    setTextCursor(c);
    if (batchOpen_) {
        // The text is not laid out yet: the scroll waits for it.
        h->setValue(hValue);
        v->setValue(vValue);
        if (ScrollCaret) {
            scrollPending_ = true;
            // A copy of the cursor is kept so the scroll can be made once the pending layout is
            // done.
            scrollTarget_ = c;
        }
    } else if (ScrollCaret) {
        ensureCursorVisible();
    } else {
        h->setValue(hValue);
        v->setValue(vValue);
    }
}

QString TRxCustomRichEdit::SelText()
{
    HandleNeeded();
    const QTextCursor c = textCursor();
    // Goes through GetTextRange, so paragraph breaks come out as CR and soft breaks as VT.
    return GetTextRange(c.selectionStart(), c.selectionEnd());
}

void TRxCustomRichEdit::SetSelText(const QString& text)
{
    // ReplaceSelection also selects the inserted text afterwards, unless lines are being updated.
    ReplaceSelection(text);
}

int TRxCustomRichEdit::GetSelTextBuf(char16_t* Buffer, int BufSize)
{
    // A null buffer or one with no room writes nothing, not even a terminator.
    if (!Buffer || BufSize <= 0)
        return 0;
    const QString text = SelText();
    // One slot is kept for the terminating zero. Example: BufSize 5 and a 10-character selection
    // copy 4 units, set Buffer[4] to 0 and return 4.
    const int count = std::min(int(text.size()), BufSize - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), count, Buffer);
    Buffer[count] = 0;
    return count;
}

QString TRxCustomRichEdit::GetTextRange(int StartPos, int EndPos)
{
    HandleNeeded();
    const int length = GetTextLength();
    // A negative end or one past the text means the end of the text.
    if (EndPos < 0 || EndPos > length)
        EndPos = length;
    StartPos = std::clamp(StartPos, 0, length);
    // An empty or reversed range gives an empty string; the ends are not swapped.
    if (EndPos <= StartPos)
        return {};
    QTextCursor c(document());
    c.setPosition(StartPos);
    c.setPosition(EndPos, QTextCursor::KeepAnchor);
    return windowText(c.selectedText());
}

int TRxCustomRichEdit::GetTextLength()
{
    // characterCount() counts the final paragraph's closing separator, which is not text. An empty
    // document counts 1 and so has length 0.
    return document()->characterCount() - 1;
}

int TRxCustomRichEdit::GetLineStart(int Line)
{
    HandleNeeded();
    // Line -1 stands for the caret's paragraph. Lines here are paragraphs (blocks), not wrapped
    // screen lines.
    if (Line == -1)
        Line = textCursor().blockNumber();
    const QTextBlock block = document()->findBlockByNumber(Line);
    // A number past the last paragraph gives -1.
    return block.isValid() ? block.position() : -1;
}

int TRxCustomRichEdit::GetLineLength(int CharPos)
{
    HandleNeeded();
    const int length = GetTextLength();
    if (CharPos > length)
        return 0; // no line holds it
    // A block's length includes its closing separator. Example: "abc" has length 4, so this gives
    // 3.
    if (CharPos >= 0)
        return document()->findBlock(CharPos).length() - 1;
    // The characters of the selection's lines that are not selected.
    const QTextCursor c = textCursor();
    QTextBlock block = document()->findBlock(c.selectionStart());
    const QTextBlock last = document()->findBlock(c.selectionEnd());
    int total = 0;
    int selected = 0;
    for (;;) {
        const int start = block.position();
        const int end = start + block.length() - 1;
        total += end - start;
        // Example: with one paragraph "hello" and characters 1..3 selected, total is 5 and
        // selected is 2, so 3 is returned. Separators count in neither sum.
        selected +=
            std::max(0, std::min(end, c.selectionEnd()) - std::max(start, c.selectionStart()));
        // Stops at the paragraph holding the selection's end, or at the document's last paragraph.
        if (block == last || !block.next().isValid())
            break;
        block = block.next();
    }
    return total - selected;
}

int TRxCustomRichEdit::GetLineFromChar(int CharPos)
{
    HandleNeeded();
    if (CharPos < 0)
        CharPos = textCursor().selectionStart();
    // A position past the end maps to the last paragraph.
    return document()->findBlock(std::min(CharPos, GetTextLength())).blockNumber();
}

QPoint TRxCustomRichEdit::CaretPos()
{
    HandleNeeded();
    // The selection's end, not the moving caret, is reported: x is its column within its paragraph
    // and y is the paragraph's number.
    const int end = textCursor().selectionEnd();
    const QTextBlock block = document()->findBlock(end);
    return QPoint(end - block.position(), block.blockNumber());
}

TRichSelectionType TRxCustomRichEdit::SelectionType()
{
    TRichSelectionType result;
    // Without a handle the answer is empty and the document is not read.
    if (!handle_)
        return result;
    const QTextCursor c = textCursor();
    int objects = 0;
    int chars = 0;
    QTextBlock block = document()->findBlock(c.selectionStart());
    while (block.isValid() && block.position() < c.selectionEnd()) {
        RxRichEdPrivate::forEachFragment(
            block, c.selectionStart(), c.selectionEnd(),
            [&](const QTextFragment& f, int start, int end) {
                // Each character of an object fragment counts as an object; everything else counts
                // as text.
                if (f.charFormat().hasProperty(RxQtFormat::ObjectProperty))
                    objects += end - start;
                else
                    chars += end - start;
            });
        // A paragraph break inside the selection counts as one text character, so a lone selected
        // break reads as stText.
        const int separator = block.position() + block.length() - 1;
        if (separator >= c.selectionStart() && separator < c.selectionEnd())
            ++chars;
        block = block.next();
    }
    if (chars > 0)
        result |= stText;
    if (chars > 1)
        result |= stMultiChar;
    if (objects > 0)
        result |= stObject;
    if (objects > 1)
        result |= stMultiObject;
    return result;
}

void TRxCustomRichEdit::Clear()
{
    // Layout is flushed and objects are closed before the text holding them goes away.
    FlushLayout();
    CloseObjects();
    HandleNeeded();
    RunWithoutUndo([&] {
        QTextCursor c(document());
        c.select(QTextCursor::Document);
        c.removeSelectedText();
        // The one paragraph left keeps no block or character format from the old text.
        c.setBlockFormat(QTextBlockFormat());
        c.setBlockCharFormat(QTextCharFormat());
    });
    setCurrentCharFormat(QTextCharFormat());
    // Undo steps from before the clear are dropped along with the text.
    document()->clearUndoRedoStacks();
    objects_.clear();
    SetModified(false);
}

int TRxCustomRichEdit::RoomFor(int replaced) const
{
    // The limit minus what stays after the replaced characters go, never below zero. Example:
    // limit 100, length 90, replacing 5 leaves room for 15.
    const int length = document()->characterCount() - 1;
    return std::max(0, TextLimit() - (length - replaced));
}

QPair<int, int> TRxCustomRichEdit::ReplaceRange(int start, int end, const QString& text,
                                                bool canUndo)
{
    HandleNeeded();
    QString t = documentText(text);
    const int room = RoomFor(end - start);
    if (t.size() > room) {
        int cut = room;
        // The cut never separates a surrogate pair. Example: room 3 with "ab" followed by a pair
        // gives cut 3 on the high surrogate, so it drops to 2.
        if (cut > 0 && t[cut - 1].isHighSurrogate())
            --cut;
        t.truncate(cut);
    }
    if (!canUndo)
        beginBatch(start);
    else
        FlushLayout();
    QTextCursor c(document());
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    // New text takes the format of the first character it replaces, or at
    // a bare position the format Qt gives text typed there.
    const QTextCharFormat format = start < end ? qtFormatAt(start) : c.charFormat();
    const auto edit = [&] {
        c.beginEditBlock();
        // Inserting over the cursor's selection replaces it.
        c.insertText(t, format);
        c.endEditBlock();
    };
    if (canUndo) {
        edit();
        // Each undoable edit is followed by trimming the undo history.
        limitUndoHistory();
    } else {
        RunWithoutUndo(edit);
    }
    // The end is where the cursor stands after insertion, counted in document characters once
    // documentText has converted the text, so it can differ from text.size().
    return {start, c.position()};
}

QPair<int, int> TRxCustomRichEdit::ReplaceSelection(const QString& text)
{
    HandleNeeded();
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    // Undo is recorded only when the undo limit is above 1, the library version is at least 2 and
    // lines are not being updated.
    const bool canUndo = undoLimit_ > 1 && RichLibraryVersion >= 2 && !linesUpdating_;
    QPair<int, int> range;
    if (c.hasSelection()) {
        // With a selection the new text takes the format of the first character it replaces.
        range = ReplaceRange(start, c.selectionEnd(), text, canUndo);
    } else {
        // At a bare caret the text takes the caret's format, which a write
        // of the selection's attributes may have set.
        QString t = documentText(text);
        // Nothing is removed at a bare caret, so the room is counted with zero characters
        // replaced.
        cutToRoom(t, RoomFor(0));
        if (canUndo)
            FlushLayout();
        else
            beginBatch(start);
        const auto edit = [&] {
            c.beginEditBlock();
            c.insertText(t);
            c.endEditBlock();
        };
        if (canUndo) {
            edit();
            limitUndoHistory();
        } else {
            RunWithoutUndo(edit);
        }
        range = {start, c.position()};
    }
    if (!linesUpdating_) {
        // The new text as the document holds it now (a CR LF is one break),
        // not the length of the string handed in.
        SetSelection(range.first, range.second, true);
    }
    return range;
}

QTextCharFormat TRxCustomRichEdit::qtFormatAt(int pos)
{
    const QTextBlock block = document()->findBlock(pos);
    // A position outside the document falls back to the caret's format.
    if (!block.isValid())
        return textCursor().charFormat();
    if (pos >= block.position() + block.length() - 1) {
        // A paragraph break carries the format its next paragraph starts with.
        const QTextBlock next = block.next();
        return next.isValid() ? next.charFormat() : block.charFormat();
    }
    // An empty paragraph has no fragment, so its block character format is used.
    const QTextFragment f = RxRichEdPrivate::fragmentAt(block, pos);
    return f.isValid() ? f.charFormat() : block.charFormat();
}

// --- character and paragraph formats ---

QPair<int, int> TRxCustomRichEdit::AttributeRange(int kind)
{
    const QTextCursor c = textCursor();
    int start = c.selectionStart();
    int end = c.selectionEnd();
    // For atWord a bare caret grows to the word under it. When there is none, for example with the
    // caret between spaces, the range stays empty.
    if (kind == TRxTextAttributes::atWord) {
        if (start == end) {
            QTextCursor w(document());
            w.setPosition(start);
            w.select(QTextCursor::WordUnderCursor);
            if (w.hasSelection()) {
                start = w.selectionStart();
                end = w.selectionEnd();
            }
        } else {
            // A selection grows outwards: its start moves to the start of its word, and its end
            // moves to the end of its word but never before the selection's own end.
            QTextCursor a(document());
            a.setPosition(start);
            a.movePosition(QTextCursor::StartOfWord);
            QTextCursor b(document());
            b.setPosition(end);
            b.movePosition(QTextCursor::EndOfWord);
            start = a.position();
            end = std::max(end, b.position());
        }
    }
    return {start, end};
}

void TRxCustomRichEdit::SetDefaultFormat(const TCharFormat& record)
{
    // The record is passed through a Qt format and read back against the current default, so
    // defaultFormat_ keeps the fields the record does not set.
    QTextCharFormat merged;
    RxQtFormat::WriteChar(merged, record);
    defaultFormat_ = RxQtFormat::ReadChar(merged, defaultFormat_);
    // Colours and their auto flags are taken straight from the record rather than from the round
    // trip.
    if (record.dwMask & CFM_COLOR) {
        defaultFormat_.dwEffects =
            (defaultFormat_.dwEffects & ~CFE_AUTOCOLOR) | (record.dwEffects & CFE_AUTOCOLOR);
        defaultFormat_.crTextColor = record.crTextColor;
    }
    if (record.dwMask & CFM_BACKCOLOR) {
        defaultFormat_.dwEffects = (defaultFormat_.dwEffects & ~CFE_AUTOBACKCOLOR) |
                                   (record.dwEffects & CFE_AUTOBACKCOLOR);
        defaultFormat_.crBackColor = record.crBackColor;
    }
    if (record.dwMask & CFM_FACE)
        defaultFormat_.bPitchAndFamily = record.bPitchAndFamily;
    // The stored default claims every field, whatever mask the record came with.
    defaultFormat_.dwMask = CFM_ALL;
    // The new default reaches the document's default font and the palette.
    applyDefaultFont();
    applyPalette();
}

void TRxCustomRichEdit::applyDefaultFont()
{
    // Starting from the document's font keeps whatever the default format does not set.
    QFont f = document()->defaultFont();
    if (!defaultFormat_.szFaceName.isEmpty())
        f.setFamilies({defaultFormat_.szFaceName});
    // yHeight is in twips: 240 gives 12 points. Zero or less leaves the size as it was.
    if (defaultFormat_.yHeight > 0)
        f.setPointSizeF(defaultFormat_.yHeight / 20.0);
    int weight = defaultFormat_.wWeight;
    // With no weight given, the bold effect picks Bold or Normal. The result is then held to
    // QFont's range of 1..1000.
    if (weight <= 0)
        weight = (defaultFormat_.dwEffects & CFE_BOLD) ? QFont::Bold : QFont::Normal;
    f.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    f.setItalic(defaultFormat_.dwEffects & CFE_ITALIC);
    f.setUnderline(defaultFormat_.dwEffects & CFE_UNDERLINE);
    f.setStrikeOut(defaultFormat_.dwEffects & CFE_STRIKEOUT);
    // The low two bits of the pitch and family byte hold the pitch.
    f.setFixedPitch((defaultFormat_.bPitchAndFamily & 3) == FIXED_PITCH);
    // The font is set only when it changed.
    if (!(f == document()->defaultFont()))
        document()->setDefaultFont(f);
}

TCharFormat TRxCustomRichEdit::CharFormatAt(int pos)
{
    return RxQtFormat::ReadChar(qtFormatAt(pos), defaultFormat_);
}

TCharFormat TRxCustomRichEdit::ReadCharFormat(int start, int end)
{
    if (start >= end) {
        // A bare caret: the format text typed there would take.
        const QTextCursor c = textCursor();
        // When the caret sits there with no selection, its format can carry a format written at
        // the bare caret before any text was typed.
        if (c.selectionStart() == start && c.selectionEnd() == start)
            return RxQtFormat::ReadChar(c.charFormat(), defaultFormat_);
        QTextCursor at(document());
        // Elsewhere a cursor placed there reports the format Qt gives text typed at that point.
        at.setPosition(std::clamp(start, 0, GetTextLength()));
        return RxQtFormat::ReadChar(at.charFormat(), defaultFormat_);
    }
    // The first character's format, with the mask naming what the whole
    // range shares. Paragraph breaks inside the range do not count.
    bool first = true;
    TCharFormat result;
    // SameChar gives the mask of fields that match, and ANDing over all runs leaves only the
    // fields every run shares.
    std::uint32_t same = CFM_ALL;
    QTextBlock block = document()->findBlock(start);
    while (block.isValid() && block.position() < end) {
        RxRichEdPrivate::forEachFragment(block, start, end, [&](const QTextFragment& f, int, int) {
            const TCharFormat r = RxQtFormat::ReadChar(f.charFormat(), defaultFormat_);
            if (first) {
                result = r;
                first = false;
            } else {
                same &= RxQtFormat::SameChar(result, r);
            }
        });
        block = block.next();
    }
    // A range holding no fragments, such as one made only of paragraph breaks, reports the format
    // at its start.
    if (first)
        return CharFormatAt(start);
    result.dwMask = same;
    return result;
}

void TRxCustomRichEdit::WriteCharFormat(int start, int end, const TCharFormat& record)
{
    if (start >= end) {
        // At a bare caret the change goes into the format the next typed text takes.
        QTextCharFormat f = currentCharFormat();
        RxQtFormat::WriteChar(f, record);
        setCurrentCharFormat(f);
        // An empty document has no character for the format to sit on, so its first paragraph's
        // character format carries it.
        if (document()->isEmpty()) {
            // An empty text keeps the format for what comes first.
            QTextCursor c(document());
            RunWithoutUndo([&] { c.setBlockCharFormat(f); });
        }
        return;
    }
    // Collect the runs first: changing a format splits and joins them.
    struct Piece
    {
        int start, end;
        QTextCharFormat format;
    };
    QList<Piece> pieces;
    QTextBlock block = document()->findBlock(start);
    while (block.isValid() && block.position() < end) {
        RxRichEdPrivate::forEachFragment(block, start, end,
                                         [&](const QTextFragment& f, int s, int e) {
                                             QTextCharFormat format = f.charFormat();
                                             RxQtFormat::WriteChar(format, record);
                                             pieces.append({s, e, format});
                                         });
        const int separator = block.position() + block.length() - 1;
        // A paragraph break inside the range takes the next paragraph's first format, as
        // qtFormatAt reads it.
        if (separator >= start && separator < end && block.next().isValid()) {
            QTextCharFormat format = block.next().charFormat();
            RxQtFormat::WriteChar(format, record);
            pieces.append({separator, separator + 1, format});
        }
        block = block.next();
    }
    if (pieces.isEmpty())
        return;
    // All the pieces are applied inside one edit block, so they undo as one step.
    beginBatch(start);
    QTextCursor c(document());
    c.beginEditBlock();
    for (const Piece& p : pieces) {
        c.setPosition(p.start);
        c.setPosition(p.end, QTextCursor::KeepAnchor);
        c.setCharFormat(p.format);
    }
    c.endEditBlock();
    limitUndoHistory();
}

TParaFormat TRxCustomRichEdit::ReadParaFormat()
{
    if (!handle_)
        return {};
    const QTextBlock block = document()->findBlock(textCursor().selectionStart());
    return RxQtFormat::ReadPara(block, Dpi());
}

void TRxCustomRichEdit::WriteParaFormat(const TParaFormat& input)
{
    HandleNeeded();
    TParaFormat record = input;
    // In a right-to-left control left and right alignment swap; other alignments pass unchanged.
    if (UseRightToLeftAlignment() && (record.dwMask & PFM_ALIGNMENT)) {
        if (record.wAlignment == PFA_LEFT)
            record.wAlignment = PFA_RIGHT;
        else if (record.wAlignment == PFA_RIGHT)
            record.wAlignment = PFA_LEFT;
    }
    const QTextCursor selection = textCursor();
    // Plain text has one paragraph format, so the whole text is changed.
    const int start = plainText_ ? 0 : selection.selectionStart();
    const int end = plainText_ ? GetTextLength() : selection.selectionEnd();
    const QTextBlock first = document()->findBlock(start);
    const QTextBlock last = document()->findBlock(end);
    const qreal dpi = Dpi();
    if (first == last)
        beginBatch(start);
    else
        FlushLayout();
    QTextCursor c(document());
    c.beginEditBlock();
    // Each paragraph from first to last, inclusive, keeps its own fields except those the record
    // writes.
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        RxQtFormat::WritePara(f, record, dpi);
        c.setPosition(b.position());
        c.setBlockFormat(f);
        if (b == last)
            break;
    }
    if (record.dwMask & PFM_NUMBERING) {
        // Paragraphs leave any list they were in first, so PFN_NONE leaves them in none, and any
        // other numbering puts them all in one new list.
        for (QTextBlock b = first; b.isValid(); b = b.next()) {
            if (QTextList* list = b.textList())
                list->remove(b);
            if (b == last)
                break;
        }
        if (record.wNumbering != PFN_NONE) {
            QTextListFormat lf;
            lf.setStyle(RxQtFormat::ListStyle(record.wNumbering));
            lf.setIndent(0);
            c.setPosition(first.position());
            // A selection from the first to the last paragraph's start makes createList cover
            // every paragraph in the range.
            c.setPosition(last.position(), QTextCursor::KeepAnchor);
            // The list only draws the marks; the indents written above stay.
            c.createList(lf);
        }
    }
    c.endEditBlock();
    limitUndoHistory();
}

qreal TRxCustomRichEdit::Dpi() const
{
    const int dpi = logicalDpiX();
    // A logical DPI that is not positive falls back to 96.
    return dpi > 0 ? dpi : 96;
}
