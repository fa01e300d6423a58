// The rich text control's notifications and events: selection and text
// changes, protection, the clipboard, link clicks and the mouse, typing
// within MaxLength, and what the clipboard and drops bring in.

#include "richtext/RxRichEd.h"

#include "platform/MessageBox.h"
#include "richtext/RxObjects.h"
#include "richtext/RxRichEd_p.h"
#include "richtext/RxRtf.h"
#include "richtext/RxUrlDetect.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>

using namespace RxEvent;
using namespace RxRichEdPrivate;

// --- notifications ---

void TRxCustomRichEdit::selectionChangedInWindow()
{
    // Steps undone and done again to shorten the history change nothing.
    if (trimmingUndo_)
        return;
    // The last reported bounds are stored whether or not an event is raised, so a move that keeps
    // both start and end, such as a click on the caret's own position, raises nothing later
    // either.
    const QTextCursor c = textCursor();
    if (c.selectionStart() == lastSelStart_ && c.selectionEnd() == lastSelEnd_)
        return;
    lastSelStart_ = c.selectionStart();
    lastSelEnd_ = c.selectionEnd();
    // SelectionChange is raised only while a handle exists and ENM_SELCHANGE is in the event mask.
    // Guard keeps an exception thrown by the handler from leaving this slot.
    if (handle_ && (eventMask_ & ENM_SELCHANGE))
        Guard([this] { SelectionChange(); });
}

void TRxCustomRichEdit::textChangedInWindow()
{
    // Edits made while trimming the undo history are not reported as changes.
    if (trimmingUndo_)
        return;
    // Change runs under Guard, so an exception thrown by OnChange shows an error box and the edit
    // still stands.
    if (handle_ && (eventMask_ & ENM_CHANGE))
        Guard([this] { Change(); });
}

void TRxCustomRichEdit::SelectionChange()
{
    if (OnSelectionChange)
        OnSelectionChange(this);
}

void TRxCustomRichEdit::Change()
{
    if (OnChange)
        OnChange(this);
}

bool TRxCustomRichEdit::ProtectChange(const TMessage& Message, int StartPos, int EndPos)
{
    // allowChange starts false, so with no handler assigned a protected range is refused. When
    // both handlers are set, the extended one, which also gets the message, wins and the plain one
    // is not called.
    bool allowChange = false;
    if (OnProtectChangeEx)
        OnProtectChangeEx(this, Message, StartPos, EndPos, allowChange);
    else if (OnProtectChange)
        OnProtectChange(this, StartPos, EndPos, allowChange);
    return allowChange;
}

bool TRxCustomRichEdit::SaveClipboard(int NumObjects, int NumChars)
{
    // Saving to the clipboard defaults to true, and only OnSaveClipboard can turn it off. An
    // exception from that handler leaves the default in place.
    bool save = true;
    if (OnSaveClipboard)
        Guard([&] { OnSaveClipboard(this, NumObjects, NumChars, save); });
    return save;
}

void TRxCustomRichEdit::URLClick(const QString& URLText, TMouseButton Button)
{
    if (OnURLClick)
        OnURLClick(this, URLText, Button);
}

void TRxCustomRichEdit::TextNotFound(const QString& FindText)
{
    if (OnTextNotFound)
        OnTextNotFound(this, FindText);
}

void TRxCustomRichEdit::CloseFindDialog(QDialog* Dialog)
{
    if (OnCloseFindDialog)
        OnCloseFindDialog(this, Dialog);
}

void TRxCustomRichEdit::RequestSize(QRect& Rect)
{
    if (OnResizeRequest)
        OnResizeRequest(this, Rect);
}

void TRxCustomRichEdit::Guard(const std::function<void()>& handler)
{
    // Nothing is rethrown, so the caller carries on after the box.
    try {
        handler();
    } catch (const std::exception& e) {
        // The exception text is decoded from the local 8-bit encoding and shown in a box titled
        // with the application name. Any other thrown type gets a fixed message.
        MessageBoxService::MessageBox(nullptr, QString::fromLocal8Bit(e.what()),
                                      QCoreApplication::applicationName(),
                                      MessageBoxService::MB_OK | MessageBoxService::MB_ICONERROR);
    } catch (...) {
        MessageBoxService::MessageBox(nullptr, QStringLiteral("Unknown error"),
                                      QCoreApplication::applicationName(),
                                      MessageBoxService::MB_OK | MessageBoxService::MB_ICONERROR);
    }
}

// --- links and the mouse ---

bool TRxCustomRichEdit::linkEventsOn() const
{
    // LinkAt returns nothing without a highlighter, so link tracking and cursor shapes need all
    // four conditions.
    return handle_ && RichLibraryVersion >= 2 && (eventMask_ & ENM_LINK) && highlighter_;
}

QPair<int, int> TRxCustomRichEdit::LinkAt(const QPoint& viewportPos)
{
    // A found link comes back as absolute document positions [start, end). No link gives {-1, -1}.
    const QPair<int, int> none{-1, -1};
    if (!highlighter_)
        return none;
    // The layout is flushed first so the hit test sees the current line positions.
    FlushLayout();
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    // Viewport coordinates become document coordinates by adding the scroll offsets. For example,
    // point (10, 5) with a vertical scroll of 200 is tested at (10, 205).
    const QPointF point = QPointF(viewportPos) +
                          QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // ExactHit gives -1 when the point is not on text, for instance below the last line.
    const int hit = layout->hitTest(point, Qt::ExactHit);
    if (hit < 0)
        return none;
    const QTextBlock block = document()->findBlock(hit);
    const QTextLayout* text = block.layout();
    if (!text)
        return none;
    const QPointF inBlock = point - layout->blockBoundingRect(block).topLeft();
    int index = -1;
    for (int i = 0; i < text->lineCount(); ++i) {
        const QTextLine line = text->lineAt(i);
        if (inBlock.y() < line.y() || inBlock.y() >= line.y() + line.height())
            continue;
        // Empty space past a short line's text counts as no link, instead of snapping to the
        // line's last character.
        if (inBlock.x() < line.x() || inBlock.x() >= line.x() + line.naturalTextWidth())
            return none;
        index = line.xToCursor(inBlock.x(), QTextLine::CursorOnCharacter);
        break;
    }
    // No line's vertical band held the point.
    if (index < 0)
        return none;
    // Link ranges are relative to the block. For a block at position 100, a link with start 4 and
    // length 6 is hit by index 7 and returned as {104, 110}.
    for (const RxUrlDetect::Range& link : linksOf(block)) {
        if (index >= link.start && index < link.start + link.length)
            return {block.position() + link.start, block.position() + link.start + link.length};
    }
    return none;
}

void TRxCustomRichEdit::mousePressEvent(QMouseEvent* event)
{
    bool onLink = false;
    // Only left and right presses are tracked. The button is remembered so that a release with the
    // other button does not count as a click.
    if (linkEventsOn() &&
        (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
        // Every press starts afresh: a release counts only over the link
        // the same button was pressed on.
        const QPair<int, int> link = LinkAt(event->position().toPoint());
        linkStart_ = link.first;
        linkEnd_ = link.second;
        linkRight_ = event->button() == Qt::RightButton;
        onLink = link.first >= 0;
    }
    // A left press in the selection bar selects a line and never reaches QTextEdit. No caret is
    // placed there, and dragging_ is not set.
    if (selectionBar_ && event->button() == Qt::LeftButton &&
        event->position().x() < SelectionBarWidth) {
        selectionBarClick(event->position().toPoint());
        event->accept();
        return;
    }
    QTextEdit::mousePressEvent(event);
    // The press is accepted after QTextEdit has handled it, so it does not propagate past the
    // control.
    if (onLink)
        event->accept();
    // dragging_ marks a left-button drag, which mouseMoveEvent widens to whole words.
    dragging_ = event->button() == Qt::LeftButton;
}

void TRxCustomRichEdit::mouseMoveEvent(QMouseEvent* event)
{
    QTextEdit::mouseMoveEvent(event);
    if (dragging_ && wordSelection_ && (event->buttons() & Qt::LeftButton))
        extendSelectionToWords();
    if (linkEventsOn()) {
        // Every move resets the viewport cursor, so it switches back to an I-beam as soon as the
        // pointer leaves a link.
        const bool overLink = LinkAt(event->position().toPoint()).first >= 0;
        viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
    }
}

void TRxCustomRichEdit::mouseReleaseEvent(QMouseEvent* event)
{
    const bool right = event->button() == Qt::RightButton;
    if (linkEventsOn() && (event->button() == Qt::LeftButton || right)) {
        const QPair<int, int> link = LinkAt(event->position().toPoint());
        // A click counts only when the release falls on the same range, with the same button, as
        // the press.
        const bool same = link.first >= 0 && linkStart_ == link.first && linkEnd_ == link.second &&
                          linkRight_ == right;
        // Cleared on every tracked release, so a later release without a fresh press over a link
        // reports nothing.
        linkStart_ = linkEnd_ = -1;
        if (same) {
            const QString text = GetTextRange(link.first, link.second);
            // The handler may destroy the control. In that case the QPointer becomes null and no
            // member is touched afterwards.
            QPointer<TRxCustomRichEdit> self(this);
            Guard([&] { URLClick(text, right ? mbRight : mbLeft); });
            if (!self)
                return;
        }
    }
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
    QTextEdit::mouseReleaseEvent(event);
    // A menu deferred by contextMenuEvent opens here, at the release position, after any link
    // click has been reported.
    if (right && contextMenuPending_) {
        contextMenuPending_ = false;
        showContextMenu(event->globalPosition().toPoint());
    }
}

void TRxCustomRichEdit::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // While the right button is still down the menu waits for the release. Keyboard and other
    // requests show it at once.
    if (event->reason() == QContextMenuEvent::Mouse &&
        (QGuiApplication::mouseButtons() & Qt::RightButton)) {
        // Shown at the release, after a click on a link has been reported.
        contextMenuPending_ = true;
        return;
    }
    showContextMenu(event->globalPos());
}

void TRxCustomRichEdit::showContextMenu(const QPoint& globalPos)
{
    QMenu* menu = GetPopupMenu();
    // GetPopupMenu may give null, and an empty menu is not shown. popup does not block.
    if (menu && !menu->isEmpty())
        menu->popup(globalPos);
}

void TRxCustomRichEdit::selectionBarClick(const QPoint& pos)
{
    // A click in the bar selects the line beside it.
    QTextCursor c = cursorForPosition(QPoint(SelectionBarWidth + 1, pos.y()));
    c.movePosition(QTextCursor::StartOfLine);
    c.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    // For a line that ends its paragraph, the paragraph break is included too, except in the last
    // block, which has no break to take.
    if (c.atBlockEnd() && c.block().next().isValid())
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void TRxCustomRichEdit::extendSelectionToWords()
{
    QTextCursor c = textCursor();
    if (!c.hasSelection())
        return;
    QTextCursor anchorWord(document());
    anchorWord.setPosition(c.anchor());
    anchorWord.select(QTextCursor::WordUnderCursor);
    QTextCursor posWord(document());
    posWord.setPosition(c.position());
    posWord.select(QTextCursor::WordUnderCursor);
    // Within one word the selection goes by characters; across words it
    // takes whole words.
    if (!anchorWord.hasSelection() || anchorWord.selectionStart() == posWord.selectionStart())
        return;
    int anchor, position;
    // A forward selection runs from the start of the anchor's word to the end of the word under
    // the position. A backward one mirrors this. In "alpha beta", anchor 2 and position 7 become
    // anchor 0 and position 10.
    if (c.position() > c.anchor()) {
        anchor = anchorWord.selectionStart();
        position = posWord.hasSelection() ? posWord.selectionEnd() : c.position();
    } else {
        anchor = anchorWord.selectionEnd();
        position = posWord.hasSelection() ? posWord.selectionStart() : c.position();
    }
    // An unchanged cursor is not set again.
    if (anchor == c.anchor() && position == c.position())
        return;
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

// --- input within MaxLength ---

void TRxCustomRichEdit::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Without WantReturns, an Enter without Ctrl is ignored so it goes on to the parent widget.
    // Ctrl+Enter still reaches the text.
    if (isReturn && !wantReturns_ && !(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    const QString text = event->text();
    // Only printable text or Enter counts as typing. Navigation, deletion and shortcuts pass
    // straight through, even at the limit.
    const bool typing = !isReadOnly() && (isReturn || (!text.isEmpty() && text[0].isPrint()));
    if (typing) {
        const QTextCursor c = textCursor();
        // The selected characters are passed because typing replaces them. No room left means a
        // beep and the key is dropped.
        if (RoomFor(c.selectionEnd() - c.selectionStart()) <= 0) {
            QApplication::beep();
            event->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

void TRxCustomRichEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QTextCursor c = textCursor();
    const int room = RoomFor(c.selectionEnd() - c.selectionStart());
    // A commit longer than the room is cut to fit. The preedit, attributes and replacement range
    // are kept, so room 3 with "abcdef" commits "abc".
    if (event->commitString().size() > room) {
        QInputMethodEvent cut(event->preeditString(), event->attributes());
        cut.setCommitString(event->commitString().left(room), event->replacementStart(),
                            event->replacementLength());
        QTextEdit::inputMethodEvent(&cut);
        return;
    }
    QTextEdit::inputMethodEvent(event);
}

bool TRxCustomRichEdit::canInsertFromMimeData(const QMimeData* source) const
{
    if (!source)
        return false;
    // These checks follow the same order as insertFromMimeData: rich text unless in plain-text
    // mode, pictures and URLs only while objects are allowed, otherwise text.
    if (!plainText_ && source->hasFormat(QStringLiteral("text/rtf")))
        return true;
    if (allowObjects_ && (source->hasImage() || source->hasUrls()))
        return true;
    return source->hasText();
}

void TRxCustomRichEdit::insertFromMimeData(const QMimeData* source)
{
    // Rich text, pictures and files (while objects are allowed) and plain
    // text: what this control's own window takes. HTML would bring tables,
    // lists and images that the text cannot hold as such.
    if (isReadOnly() || !source)
        return;
    // insertingData_ stays true for the rest of this call and is restored on every return.
    const QScopedValueRollback inserting(insertingData_, true);
    if (!plainText_ && source->hasFormat(QStringLiteral("text/rtf"))) {
        // Rich text first: it keeps formats and objects. A user's paste or
        // drop is one step of the undo history.
        const QByteArray rtf = source->data(QStringLiteral("text/rtf"));
        RxRtf::Document model;
        // Rich text over the stream limit, or rich text that cannot be read within the insertion
        // limits, falls through to objects or plain text.
        if (rtf.size() <= RxStream::MaxStreamBytes &&
            RxRtf::Read(rtf, model, nullptr, RxRtf::Limits::Insertion())) {
            // A handle and a flushed layout are needed before positions are taken and editFits is
            // checked.
            HandleNeeded();
            FlushLayout();
            const QTextCursor c = textCursor();
            // Nor may it make a paragraph where it lands that a shown control
            // would not lay out quickly.
            if (!editFits(c.selectionStart(), c.selectionEnd(), model.paragraphs.first(),
                          model.paragraphs.size() > 1 ? &model.paragraphs.last() : nullptr)) {
                QApplication::beep();
                return;
            }
            const int end = insertModel(c.selectionStart(), c.selectionEnd(), model,
                                        document()->isUndoRedoEnabled(), true);
            QTextCursor caret(document());
            // The returned end is clamped to the text length before the caret goes there.
            caret.setPosition(std::min(end, GetTextLength()));
            setTextCursor(caret);
            ensureCursorVisible();
            return;
        }
    }
    if (allowObjects_) {
        // A picture or local files come in as objects.
        if (source->hasImage()) {
            const QImage image = qvariant_cast<QImage>(source->imageData());
            // When InsertObject fails, the data is tried as files and then as text.
            if (!image.isNull() && InsertObject(std::make_unique<TImageObject>(image)))
                return;
        }
        if (source->hasUrls()) {
            bool any = false;
            // Non-local URLs are skipped. The call comes before "|| any", so every file is tried
            // even after one succeeds.
            for (const QUrl& url : source->urls()) {
                if (!url.isLocalFile())
                    continue;
                if (std::unique_ptr<TFileObject> file = TFileObject::FromFile(url.toLocalFile()))
                    any = InsertObject(std::move(file)) || any;
            }
            // When no file went in, the data is tried as text.
            if (any)
                return;
        }
    }
    if (!source->hasText())
        return;
    const QString text = documentText(source->text());
    const QTextCursor c = textCursor();
    // Text past what a paste of rich text may bring, or that would make a
    // paragraph a shown control does not lay out quickly, is refused whole.
    if (!RxRtf::LayoutCost(RxRtf::Limits::Insertion()).addPlainText(text).isEmpty() ||
        !editFits(c.selectionStart(), c.selectionEnd(), text)) {
        QApplication::beep();
        return;
    }
    // The room is measured with the selection counted as freed, since the paste replaces it.
    const int room = RoomFor(c.selectionEnd() - c.selectionStart());
    if (text.size() > room) {
        // What does not fit is left out, as typing past the limit is.
        QString fitting = text;
        // The trimmed text is inserted through a cursor, so the base class's paste path is not
        // used.
        cutToRoom(fitting, room);
        QTextCursor edit = textCursor();
        edit.insertText(fitting);
        setTextCursor(edit);
        return;
    }
    // The text alone, as Qt pastes plain text.
    QMimeData plain;
    // Only plain text is handed to the base class, so Qt never pastes the source's HTML.
    plain.setText(text);
    QTextEdit::insertFromMimeData(&plain);
}

QMimeData* TRxCustomRichEdit::createMimeDataFromSelection() const
{
    // Qt's own data lists only the formats it makes itself; ours take them
    // over and add rich text, objects included, for this control and others.
    std::unique_ptr<QMimeData> base(QTextEdit::createMimeDataFromSelection());
    auto* data = new QMimeData;
    for (const QString& format : base->formats())
        data->setData(format, base->data(format));
    if (!plainText_) {
        // StreamOut is not const, so the const method calls it through a cast.
        auto* self = const_cast<TRxCustomRichEdit*>(this);
        QByteArray rtf;
        // Each chunk is appended whole and reported as fully taken, with 0 for success.
        self->StreamOut(RxStream::SF_RTF | RxStream::SFF_SELECTION,
                        [&](char* b, int n, int& count) {
                            rtf.append(b, n);
                            count = n;
                            return 0;
                        });
        data->setData(QStringLiteral("text/rtf"), rtf);
    }
    // copied_ records the last object handed out. The caller receives it as a new object.
    copied_ = data;
    return data;
}
