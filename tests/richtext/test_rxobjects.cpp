/*
 * Qt Test cases for the rich edit control's embedded objects: how they are selected, inserted,
 * pasted, dropped, undone, offered through verb menus, opened, saved, closed and freed, and how
 * decoding pictures is held to a budget. The helpers at the top build small pictures, PNG bytes
 * and flat lists of menu entries. DesktopProbe stands in for the desktop's file handler, so "Open"
 * records URLs instead of launching anything. Several tests swap process-wide hooks (the URL
 * handler, the save chooser, the message box handler, the clipboard) and put them back, so the
 * cases can run in any order.
 */
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "richtext/RichEditStrings.h"
#include "richtext/RxObjects.h"
#include "richtext/RxRichEd.h"
#include "richtext/RxTextAttributes.h"

#include "SavedFile.h"

#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextFrame>
#include <QUrl>
#include <QtTest>

namespace {

// Builds a small solid picture, 6 by 4 unless a test needs a size it later checks against.
QImage picture(int w = 6, int h = 4)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A QImage made with only a size holds uninitialised pixels, so the fill gives every picture a
    // defined content.
    image.fill(Qt::green);
    return image;
}

// An object that records what happens to it.
class ProbeObject : public TImageObject
{
public:
    // The base is built from a real picture, so the probe behaves as an image object. The log is
    // held by reference, so the list must outlive every probe that writes to it.
    ProbeObject(QStringList& log, const QString& name)
        : TImageObject(picture()), log_(log), name_(name)
    {}
    // Logging both here and in Close lets a test read from the log's order whether an object was
    // closed before it was freed.
    ~ProbeObject() override { log_ << name_ + " freed"; }
    void Close() override
    {
        log_ << name_ + " closed";
        // The base's own closing still runs after the entry is logged.
        TImageObject::Close();
    }

private:
    QStringList& log_;
    QString name_;
};

// A PNG file that holds its header alone: a picture of any size, which
// cannot be decoded.
QByteArray pngHeader(quint32 w, quint32 h)
{
    // Checksum each PNG chunk carries (CRC-32 as PNG defines it), computed bit by bit over the
    // chunk's type and data.
    const auto crc32 = [](const QByteArray& bytes) {
        quint32 c = 0xFFFFFFFF;
        for (char b : bytes) {
            c ^= quint8(b);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
        }
        return ~c;
    };
    // Writes v big-endian, most significant byte first: 400 becomes the bytes 00 00 01 90.
    const auto be32 = [](quint32 v) {
        QByteArray out(4, '\0');
        for (int i = 0; i < 4; ++i)
            out[i] = char(v >> (24 - 8 * i));
        return out;
    };
    const auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        // The length field counts only the data, and the checksum covers the type and data but not
        // the length.
        return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
    };
    // Width and height come first, so a decoder can read the claimed size without touching any
    // pixels.
    const QByteArray ihdr = be32(w) + be32(h) + QByteArray("\x08\x06\x00\x00\x00", 5);
    // The IDAT chunk is too short to hold pixel data, so reading fails while the size in IHDR
    // still reads as given.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
           chunk("IDAT", QByteArray("\x78\x9c", 2)) + chunk("IEND", {});
}

// Encodes the picture as PNG into memory, giving the same kind of stored bytes that FromData
// receives.
QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    // Separators appear as "-", so a menu's layout compares as one plain list of strings.
    for (const QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

} // namespace

// Receives the desktop's "open" requests instead of the desktop.
class DesktopProbe : public QObject
{
    Q_OBJECT
public:
    // URLs in the order the handler received them.
    QList<QUrl> opened;
public slots:
    // Called by name: it must stay a slot, and its name must match the string passed to
    // setUrlHandler.
    void open(const QUrl& url) { opened << url; }
};

class TestRxObjects : public QObject
{
    Q_OBJECT

private slots:
    void selectionTypeOfObjects()
    {
        // Two objects inserted at position 1 give "a", object, object, "b". Each object counts as
        // one character, hence the length of 4.
        TRxRichEdit edit;
        edit.SetText(QStringLiteral("ab"));
        edit.SetSelection(1, 1, false);
        QVERIFY(edit.InsertObject(std::make_unique<TImageObject>(picture())));
        QVERIFY(edit.InsertObject(std::make_unique<TImageObject>(picture())));
        QCOMPARE(edit.GetTextLength(), 4);
        edit.SetSelection(1, 2, false);
        // Casts so both sides of QCOMPARE have the same type. Exactly one object selected is
        // stObject and yields a selected object.
        QCOMPARE(edit.SelectionType(), TRichSelectionType(stObject));
        QVERIFY(edit.SelectedObject());
        edit.SetSelection(1, 3, false);
        // Two objects together add stMultiObject, and no single object is reported.
        QCOMPARE(edit.SelectionType(), stObject | stMultiObject);
        QVERIFY(!edit.SelectedObject());
        edit.SetSelection(0, 2, false);
        // Text mixed with an object gives both flags and no selected object.
        QCOMPARE(edit.SelectionType(), stText | stObject);
        QVERIFY(!edit.SelectedObject());
    }

    void allowObjectsDecides()
    {
        TRxRichEdit edit;
        edit.SetAllowObjects(false);
        // Insertion is refused with false and leaves the text untouched.
        QVERIFY(!edit.InsertObject(std::make_unique<TImageObject>(picture())));
        QCOMPARE(edit.GetTextLength(), 0);
        // A pasted picture becomes an object only when objects are allowed.
        QGuiApplication::clipboard()->setImage(picture());
        edit.paste();
        QCOMPARE(edit.GetTextLength(), 0);
        edit.SetAllowObjects(true);
        // The same clipboard content that added nothing before now adds one object character.
        edit.paste();
        QCOMPARE(edit.GetTextLength(), 1);
        edit.SetSelection(0, 1, false);
        QCOMPARE(edit.SelectedObject()->TypeName(), QStringLiteral("Picture"));
    }

    void droppedFileBecomesAnObject()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.txt"));
        // The file is written and closed before the drop, so its content is on disk when the
        // control reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("file content");
        file.close();
        // Exposes the protected mime-data overrides so the test can call them the way a drop does.
        struct Droppable : TRxRichEdit
        {
            using TRxCustomRichEdit::canInsertFromMimeData;
            using TRxCustomRichEdit::insertFromMimeData;
        } edit;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QVERIFY(edit.canInsertFromMimeData(&data));
        edit.insertFromMimeData(&data);
        edit.SetSelection(0, 1, false);
        auto* object = dynamic_cast<TFileObject*>(edit.SelectedObject());
        QVERIFY(object);
        QCOMPARE(object->Name(), QStringLiteral("notes.txt"));
        // Data holds the name, one zero byte and then the file's bytes.
        QCOMPARE(object->Data(), QByteArray("notes.txt") + '\0' + "file content");
    }

    void copyAndPasteKeepObjectsAndFormats()
    {
        TRxRichEdit source;
        source.SetText(QStringLiteral("ab"));
        source.SetSelection(1, 1, false);
        source.InsertObject(std::make_unique<TImageObject>(picture(9, 2)));
        source.SetSelection(0, 1, false);
        // Only "a" is red, so the paste's colour can be checked on that one character.
        source.SelectionAttributes()->SetColor(clRed);
        // Selects "a", the object and "b", so the copy carries text, a format and an object
        // together.
        source.SetSelection(0, 3, false);
        source.copy();
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("text/rtf")));

        TRxRichEdit target;
        target.SetText(QStringLiteral("[]"));
        target.SetSelection(1, 1, false);
        target.paste();
        // U+FFFC is the object replacement character that stands for an inline object in the text.
        // It lands between the brackets at the caret.
        QCOMPARE(target.Lines()->Get(0), QStringLiteral("[a") + QChar(0xFFFC) + "b]");
        // In the target, position 1 to 2 is the pasted "a", which is shifted by the "[".
        target.SetSelection(1, 2, false);
        QCOMPARE(target.SelectionAttributes()->GetColor(), clRed);
        target.SetSelection(2, 3, false);
        // The object keeps its 9 by 2 size through RTF.
        QCOMPARE(target.SelectedObject()->Size(), QSizeF(9, 2));
        // A control of plain text takes the text only.
        TRxRichEdit plain;
        plain.HandleNeeded();
        plain.SetPlainText(true);
        plain.paste();
        // The plain-text control drops the colour, but the object's character still appears in its
        // line.
        QCOMPARE(plain.Lines()->Get(0), QString("a") + QChar(0xFFFC) + "b");
    }

    // A user's paste or drop of rich text is one step of the undo history,
    // and the history before it stays.
    void richPasteAndDropAreOneUndoStep()
    {
        TRxRichEdit source;
        // "\r" separates paragraphs here. Text() later shows each break as "\r\n", while positions
        // count it as one.
        source.SetText(QStringLiteral("red\rblue"));
        source.SetSelection(0, 3, false);
        source.SelectionAttributes()->SetColor(clRed);
        // Positions 4 to 8 are "blue", after "red" (0 to 2) and the break at 3.
        source.SetSelection(4, 8, false);
        source.SelectionAttributes()->SetColor(clBlue);
        source.SetSelection(0, 8, false);
        source.copy();
        // The clipboard owns its mime data, and its pointer is only good until the clipboard
        // changes, so the RTF and text are copied into an object this test owns for the drop
        // further on.
        std::unique_ptr<const QMimeData> copied;
        {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            QVERIFY(data->hasFormat(QStringLiteral("text/rtf")));
            auto* kept = new QMimeData;
            kept->setData(QStringLiteral("text/rtf"), data->data(QStringLiteral("text/rtf")));
            kept->setText(data->text());
            copied.reset(kept);
        }

        TRxRichEdit target;
        target.resize(300, 100);
        // Shown and sized so cursorRect returns real geometry for the drop point.
        target.show();
        target.SetText(QStringLiteral("[]"));
        target.SetSelection(1, 1, false);
        // Typing "x" is an undo step of its own, made before the paste, so the test can show that
        // the earlier history survives.
        target.SetSelText(QStringLiteral("x"));
        target.SetSelection(2, 2, false);
        target.paste();
        QCOMPARE(target.Text(), QStringLiteral("[xred\r\nblue]"));
        // The caret after the new text.
        QCOMPARE(target.GetSelectionStart(), 10);
        target.SetSelection(2, 3, false);
        QCOMPARE(target.SelectionAttributes()->GetColor(), clRed);
        // One undo removes the whole paste, and a second removes the "x".
        target.undo();
        QCOMPARE(target.Text(), QStringLiteral("[x]"));
        target.undo();
        QCOMPARE(target.Text(), QStringLiteral("[]"));
        target.redo();
        // Two redos bring back both steps in order.
        target.redo();
        QCOMPARE(target.Text(), QStringLiteral("[xred\r\nblue]"));

        // Dropped from another program.
        target.SetText(QStringLiteral("()"));
        target.SetSelection(1, 1, false);
        target.SetSelText(QStringLiteral("y"));
        QTextCursor at(target.document());
        at.setPosition(2);
        // Drops at the centre of the caret's rectangle at position 2, between "y" and ")".
        const QPoint point = target.cursorRect(at).center();
        // Enter, move and drop are sent in the order a window system delivers them.
        QDragEnterEvent enter(point, Qt::CopyAction, copied.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(target.viewport(), &enter);
        QDragMoveEvent move(point, Qt::CopyAction, copied.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(target.viewport(), &move);
        QDropEvent drop(point, Qt::CopyAction, copied.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(target.viewport(), &drop);
        QCOMPARE(target.Text(), QStringLiteral("(yred\r\nblue)"));
        // The dropped fragment also undoes in one step, leaving the typed "y".
        target.undo();
        QCOMPARE(target.Text(), QStringLiteral("(y)"));
        target.undo();
        QCOMPARE(target.Text(), QStringLiteral("()"));
    }

    // The paragraph a fragment lands in keeps its format unless the
    // fragment ends it; the paragraphs the fragment ends bring theirs.
    void pasteKeepsTheParagraphItLandsIn()
    {
        TRxRichEdit source;
        // "right" is 0 to 4 and its break 5, "left indent" 6 to 16 and its break 17, and "first
        // indent" runs from 18.
        source.SetText(QStringLiteral("right\rleft indent\rfirst indent"));
        source.SetSelection(0, 0, false);
        source.ParagraphAttributes()->SetAlignment(paRightJustify);
        source.SetSelection(6, 6, false);
        source.ParagraphAttributes()->SetFirstIndent(20);
        source.SetSelection(18, 18, false);
        source.ParagraphAttributes()->SetFirstIndent(15);
        // A left indent of -15 with a first indent of 15 gives the third paragraph a distinct
        // format to trace.
        source.ParagraphAttributes()->SetLeftIndent(-15);

        TRxRichEdit target;
        target.SetText(QStringLiteral("centred target"));
        target.SetSelection(0, 0, false);
        target.ParagraphAttributes()->SetAlignment(paCenter);
        // The target's one paragraph is centred with a right indent of 7, a format that differs
        // from every source paragraph.
        target.ParagraphAttributes()->SetRightIndent(7);
        // Alignment, first, left and right indent of the paragraph at pos.
        const auto para = [](TRxRichEdit& edit, int pos) {
            edit.SetSelection(pos, pos, false);
            TRxParaAttributes* p = edit.ParagraphAttributes();
            return QList<int>{int(p->GetAlignment()), p->GetFirstIndent(), p->GetLeftIndent(),
                              p->GetRightIndent()};
        };
        const QList<int> centred{int(paCenter), 0, 0, 7};

        // Within one paragraph: the target keeps its format.
        source.SetSelection(1, 3, false);
        source.copy();
        target.SetSelection(7, 7, false);
        target.paste();
        // Inserted after "centred", at position 7.
        QCOMPARE(target.Lines()->Get(0), QStringLiteral("centredig target"));
        QCOMPARE(para(target, 0), centred);

        // Across paragraphs: each paragraph the fragment ends has its own
        // format; the last one, ended by the target's end, the target's.
        source.SetSelection(2, 20, false);
        source.copy();
        target.SetSelection(3, 3, false);
        target.paste();
        QCOMPARE(target.Lines()->Count(), 3);
        // "cen" plus "ght" ends with the source's first break, so it takes right justify and loses
        // the target's indent of 7.
        QCOMPARE(target.Lines()->Get(0), QStringLiteral("cenght"));
        QCOMPARE(target.Lines()->Get(1), QStringLiteral("left indent"));
        // "fi" joins the rest of the target's paragraph, which ends with the target's own end and
        // so stays centred.
        QCOMPARE(target.Lines()->Get(2), QStringLiteral("fitredig target"));
        QCOMPARE(para(target, target.GetLineStart(0)), (QList<int>{int(paRightJustify), 0, 0, 0}));
        QCOMPARE(para(target, target.GetLineStart(1)), (QList<int>{int(paLeftJustify), 20, 0, 0}));
        QCOMPARE(para(target, target.GetLineStart(2)), centred);

        // Whole paragraphs copied keep their indents in another control.
        source.SetSelection(6, source.GetTextLength(), false);
        source.copy();
        TRxRichEdit empty;
        empty.paste();
        QCOMPARE(empty.Lines()->Count(), 2);
        // The empty control's first paragraph takes the copied first indent of 20.
        QCOMPARE(para(empty, 0), (QList<int>{int(paLeftJustify), 20, 0, 0}));
        // The last paragraph lands in the empty one and takes its format:
        // copied with its break, it brings its own.
        TRxRichEdit ended;
        // The trailing break means the last paragraph is copied with its break. "left indent" is 0
        // to 10, its break 11, and "first indent" starts at 12.
        ended.SetText(QStringLiteral("left indent\rfirst indent\r"));
        ended.SetSelection(0, 0, false);
        ended.ParagraphAttributes()->SetFirstIndent(20);
        ended.SetSelection(12, 12, false);
        ended.ParagraphAttributes()->SetFirstIndent(15);
        ended.ParagraphAttributes()->SetLeftIndent(-15);
        ended.SetSelection(0, ended.GetTextLength(), false);
        ended.copy();
        TRxRichEdit whole;
        whole.paste();
        QCOMPARE(whole.Lines()->Count(), 2);
        QCOMPARE(para(whole, 0), (QList<int>{int(paLeftJustify), 20, 0, 0}));
        // Copied with its break, the second paragraph brings its 15 and -15 indents.
        QCOMPARE(para(whole, 12), (QList<int>{int(paLeftJustify), 15, -15, 0}));
    }

    // HTML from a web page comes in as its plain text: no tables, lists or
    // pictures the text cannot hold as such.
    void htmlPastesAsPlainText()
    {
        struct Droppable : TRxRichEdit
        {
            using TRxCustomRichEdit::canInsertFromMimeData;
            using TRxCustomRichEdit::insertFromMimeData;
        } edit;
        // The control is made ready before insertion, as the plain-text case above does.
        edit.HandleNeeded();
        QMimeData page;
        // The HTML holds a table, a list and an inline image, none of which may appear in the
        // result.
        page.setHtml(QStringLiteral("<table><tr><td>cell</td></tr></table><ul><li>item</li></ul>"
                                    "<img src=\"data:image/png;base64,AAAA\">"));
        // The text form is what lands. Its "\n" becomes a paragraph break.
        page.setText(QStringLiteral("cell\nitem"));
        QVERIFY(edit.canInsertFromMimeData(&page));
        edit.insertFromMimeData(&page);
        QCOMPARE(edit.Text(), QStringLiteral("cell\r\nitem"));
        // A table would add a child frame to the document, so an empty list shows that no table
        // came in.
        QVERIFY(edit.document()->rootFrame()->childFrames().isEmpty());
        // Checks each block for list membership and each fragment for an image format.
        for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next()) {
            QVERIFY(!b.textList());
            for (auto it = b.begin(); !it.atEnd(); ++it)
                QVERIFY(!it.fragment().charFormat().isImageFormat());
        }
        // HTML alone brings nothing.
        QMimeData htmlOnly;
        htmlOnly.setHtml(QStringLiteral("<b>bold</b>"));
        // With no text form, the HTML is not accepted, and inserting it anyway changes nothing.
        QVERIFY(!edit.canInsertFromMimeData(&htmlOnly));
        edit.insertFromMimeData(&htmlOnly);
        QCOMPARE(edit.Text(), QStringLiteral("cell\r\nitem"));
        // A picture only while objects are allowed.
        QMimeData image;
        image.setImageData(picture());
        edit.SetAllowObjects(false);
        QVERIFY(!edit.canInsertFromMimeData(&image));
        edit.insertFromMimeData(&image);
        // Still 9: "cell" (4), the break (1) and "item" (4). The picture was refused.
        QCOMPARE(edit.GetTextLength(), 9);
        edit.SetAllowObjects(true);
        QVERIFY(edit.canInsertFromMimeData(&image));
        edit.insertFromMimeData(&image);
        // With objects allowed, the picture adds one character.
        QCOMPARE(edit.GetTextLength(), 10);
    }

    void verbMenu()
    {
        TRxRichEdit edit;
        edit.SetText(QStringLiteral("x"));
        edit.SetSelection(1, 1, false);
        edit.InsertObject(std::make_unique<TImageObject>(picture()));
        // Selects just the object, which the verb menu needs.
        edit.SetSelection(1, 2, false);

        // Without a menu of its own the verb menu is the menu.
        QMenu* menu = edit.GetPopupMenu();
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("Picture"));
        // Open is verb 0 and Save as is verb 1, the indices PopupVerbClick uses in the other
        // tests.
        QCOMPARE(actionTexts(menu), (QStringList{"Open", "Save as"}));
        // Open is the default entry, the same verb a double click runs.
        QCOMPARE(menu->defaultAction()->text(), QStringLiteral("Open"));

        // With one, the verbs join it as a submenu, new at every request.
        QMenu own;
        own.addAction(QStringLiteral("Copy"));
        edit.SetPopupMenu(&own);
        QCOMPARE(edit.GetPopupMenu(), &own);
        // The verbs sit after a separator as a submenu named after the object's type.
        QCOMPARE(actionTexts(&own), (QStringList{"Copy", "-", "Picture"}));
        QCOMPARE(edit.GetPopupMenu(), &own);
        // A second request gives the same entries, so the previous submenu is replaced, not added
        // again.
        QCOMPARE(actionTexts(&own), (QStringList{"Copy", "-", "Picture"}));

        // No verbs for text and an object, nor with AutoVerbMenu off.
        edit.SetSelection(0, 2, false);
        QCOMPARE(edit.GetPopupMenu(), &own);
        QCOMPARE(actionTexts(&own), QStringList{"Copy"});
        edit.SetSelection(1, 2, false);
        // With AutoVerbMenu off, the menu stays free of verbs even with one object selected.
        edit.SetAutoVerbMenu(false);
        QCOMPARE(edit.GetPopupMenu(), &own);
        QCOMPARE(actionTexts(&own), QStringList{"Copy"});
        edit.SetPopupMenu(nullptr);
        QCOMPARE(edit.GetPopupMenu(), nullptr);
    }

    void openHandsTheFileToTheDesktop()
    {
        DesktopProbe desktop;
        // File URLs passed to QDesktopServices::openUrl now go to desktop.open instead of the
        // system.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
        TRxRichEdit edit;
        edit.InsertObject(std::make_unique<TImageObject>(picture(5, 7)));
        edit.SetSelection(0, 1, false);
        // Open writes the picture to a file and hands that file's URL to the desktop.
        edit.PopupVerbClick(0);
        // Unset before the checks: a failed QCOMPARE returns at once and would leave a destroyed
        // probe set as the handler.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(desktop.opened.size(), 1);
        const QString file = desktop.opened.first().toLocalFile();
        // The handed file decodes to the object's 5 by 7 picture.
        QCOMPARE(QImage(file).size(), QSize(5, 7));
        // Clearing the text closes the object and its file goes.
        edit.Clear();
        QVERIFY(!QFile::exists(file));
    }

    void saveAsWritesTheContent()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("saved.png"));
        QString caption;
        // SetSaveChooser returns the chooser it replaces, which is put back once the verb has run.
        const RxObjectFiles::Chooser previous =
            RxObjectFiles::SetSaveChooser([&](QWidget*, const QString& c, const QString&) {
                caption = c;
                return target;
            });
        TRxRichEdit edit;
        QCoreApplication::setApplicationName(QStringLiteral("Brevant"));
        edit.SetTitle(QStringLiteral("#thai"));
        edit.InsertObject(std::make_unique<TImageObject>(picture(3, 3)));
        edit.SetSelection(0, 1, false);
        edit.PopupVerbClick(1);
        RxObjectFiles::SetSaveChooser(previous);
        QCOMPARE(QImage(target).size(), QSize(3, 3));
        // The host names reach the object.
        QVERIFY(caption.startsWith(QStringLiteral("#thai - ")));
        edit.SetTitle(QString());
        // Once the title is cleared, the object's location no longer holds it, so a change of
        // names reaches objects already inserted.
        QVERIFY(!edit.SelectedObject()->Location().contains(QStringLiteral("#thai")));
    }

    void storedNamesStayInTheirFolder()
    {
        DesktopProbe desktop;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
        // The stored name climbs out of its folder with "..". Only its last part is kept as the
        // name.
        auto object = TFileObject::FromData(QByteArray("../../escape.txt") + '\0' + "x");
        QVERIFY(object);
        QCOMPARE(object->Name(), QStringLiteral("escape.txt"));
        // Opening with no parent widget still writes the file and hands it over.
        QVERIFY(object->DoVerb(0, nullptr));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(desktop.opened.size(), 1);
        // The handed file keeps the bare name, inside the object's own folder.
        QCOMPARE(QFileInfo(desktop.opened.first().toLocalFile()).fileName(),
                 QStringLiteral("escape.txt"));
        // Stored data with no zero byte has no name-and-content split and makes no object.
        QVERIFY(!TFileObject::FromData(QByteArray("no zero")));
        QVERIFY(!TImageObject::FromData(QByteArray("not a picture")));
    }

    void closedOnClearAndDestruction()
    {
        // Declared outside the edit's scope, because the probes log to it while being destroyed.
        QStringList log;
        {
            TRxRichEdit edit;
            edit.InsertObject(std::make_unique<ProbeObject>(log, "a"));
            edit.InsertObject(std::make_unique<ProbeObject>(log, "b"));
            edit.Clear();
            // "b" closes before "a", and every close comes before any free.
            QCOMPARE(log, (QStringList{"b closed", "a closed", "b freed", "a freed"}));
            log.clear();
            // "c" is left in the control for its destructor to close and free.
            edit.InsertObject(std::make_unique<ProbeObject>(log, "c"));
        }
        QCOMPARE(log, (QStringList{"c closed", "c freed"}));
    }

    // An object whose character leaves the text is closed, and freed once no
    // undo can bring it back.
    void removedObjectsAreClosed()
    {
        QStringList log;
        TRxRichEdit edit;
        edit.SetText(QStringLiteral("ab"));
        edit.SetSelection(1, 1, false);
        edit.InsertObject(std::make_unique<ProbeObject>(log, "A"));
        edit.InsertObject(std::make_unique<ProbeObject>(log, "B"));
        edit.SetSelection(1, 2, false);
        // Deletes only A, which sits at position 1.
        edit.SetSelText(QString());
        // QTRY_COMPARE runs the event loop until the log matches or times out. A is closed but not
        // freed, since undo can still bring it back.
        QTRY_COMPARE(log, QStringList{"A closed"});
        // Undo restores A at position 1 as a working selected object.
        edit.undo();
        edit.SetSelection(1, 2, false);
        QVERIFY(edit.SelectedObject());
        // The Lines adapter's edits keep no undo history.
        log.clear();
        // Replacing the line leaves no undo history. A can no longer return, so it is freed, and B
        // leaves the text and is closed and freed.
        edit.Lines()->Put(0, QStringLiteral("plain"));
        QTRY_COMPARE(log, (QStringList{"A freed", "B closed", "B freed"}));
        QCOMPARE(edit.Lines()->Get(0), QStringLiteral("plain"));
    }

    // "Open" hands documents, pictures, sounds, videos and plain text to
    // the desktop at once; anything else may be a program and is opened
    // only when the user says so.
    void openAsksBeforeWhatMayBeAProgram_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("asks");
        // Real PNG bytes, so the picture rows hold content that matches their name.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture().save(&buffer, "PNG");
        QTest::newRow("plain text") << "notes.txt" << QByteArray("hello") << false;
        QTest::newRow("picture") << "photo.png" << png << false;
        // Extensions are compared without regard to case.
        QTest::newRow("picture, capitals") << "PHOTO.PNG" << png << false;
        QTest::newRow("sound") << "song.mp3" << QByteArray("ID3") << false;
        QTest::newRow("video") << "clip.mp4" << QByteArray("....ftypisom") << false;
        QTest::newRow("PDF") << "report.pdf" << QByteArray("%PDF-1.4") << false;
        QTest::newRow("office document") << "letter.odt" << QByteArray("PK") << false;
        // A script asks even though its content would open as text.
        QTest::newRow("shell script") << "run.sh" << QByteArray("#!/bin/sh\nrm -rf ~\n") << true;
        QTest::newRow("shell script, capitals") << "RUN.SH" << QByteArray("echo") << true;
        QTest::newRow("desktop entry")
            << "launch.desktop" << QByteArray("[Desktop Entry]\nExec=sh\n") << true;
        QTest::newRow("Java archive") << "tool.jar" << QByteArray("PK") << true;
        QTest::newRow("Windows program") << "setup.exe" << QByteArray("MZ") << true;
        QTest::newRow("archive") << "code.zip" << QByteArray("PK") << true;
        QTest::newRow("web page") << "page.html" << QByteArray("<script>") << true;
        // A name with no extension cannot be classed, so it asks.
        QTest::newRow("no extension") << "README" << QByteArray("text") << true;
        // These rows show that a document's name alone does not decide: content that does not fit
        // the name makes Open ask.
        QTest::newRow("document name, program inside")
            << "notes.txt" << QByteArray("#!/bin/sh\nrm -rf ~\n") << true;
        QTest::newRow("document name, executable inside")
            << "photo.png"
            << QByteArray("\x7f"
                          "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0",
                          18)
            << true;
    }
    void openAsksBeforeWhatMayBeAProgram()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, asks);
        DesktopProbe desktop;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
        // Every message box shown is recorded here instead of appearing.
        QList<MessageBoxService::Request> questions;
        // The first click answers No, so nothing may open.
        int answer = MessageBoxService::IDNO;
        // Replaces the message box for this scope only, and returns whatever answer holds at the
        // time of the call.
        MessageBoxService::ScopedHandler box([&](const MessageBoxService::Request& r) {
            questions << r;
            return answer;
        });
        TRxRichEdit edit;
        QVERIFY(edit.InsertObject(std::make_unique<TFileObject>(name, content)));
        edit.SetSelection(0, 1, false);
        // No is no error: nothing opens and nothing is reported.
        edit.PopupVerbClick(0);
        QCOMPARE(questions.size(), asks ? 1 : 0);
        QCOMPARE(desktop.opened.size(), asks ? 0 : 1);
        if (asks) {
            // The question names the file.
            QCOMPARE(questions[0].text, QStringLiteral("เปิดแฟ้ม %1? แฟ้มนี้อาจเป็นโปรแกรม").arg(name));
            // The low four bits of the flags hold the button set.
            QCOMPARE(questions[0].flags & 0xF, unsigned(MessageBoxService::MB_YESNO));
            // The second button, No, is the default.
            QVERIFY(questions[0].flags & MessageBoxService::MB_DEFBUTTON2);
            answer = MessageBoxService::IDYES;
            // With Yes, the same verb opens the file.
            edit.PopupVerbClick(0);
            QCOMPARE(desktop.opened.size(), 1);
        }
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // Both ways, the handed file carries the object's own name.
        QCOMPARE(QFileInfo(desktop.opened.first().toLocalFile()).fileName(), name);
    }

    void doubleClickRunsTheFirstVerb()
    {
        DesktopProbe desktop;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
        TRxRichEdit edit;
        edit.resize(200, 100);
        // Shown and sized, so the click lands on real geometry.
        edit.show();
        edit.InsertObject(std::make_unique<TImageObject>(picture(20, 20)));
        QTextCursor at(edit.document());
        // The caret rectangle at position 0 spans the line that holds the 20 by 20 picture, so 10
        // in and 5 above its bottom falls on the picture.
        const QRect r = edit.cursorRect(at);
        QTest::mouseDClick(edit.viewport(), Qt::LeftButton, {},
                           QPoint(r.left() + 10, r.bottom() - 5));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(desktop.opened.size(), 1);
    }

    // "Save as" writes the object's content (a file's own bytes, not the
    // form a stream keeps it in) and keeps what the user made of the file
    // it replaces.
    void saveAsKeepsTheFile_data() { SavedFile::AddRows(); }
    void saveAsKeepsTheFile()
    {
        // Each row of SavedFile::AddRows gives a shape of existing file to replace.
        QFETCH(int, shape);
        QTemporaryDir dir;
        const SavedFile::Setup s =
            SavedFile::Prepare(SavedFile::Shape(shape), dir.filePath(QStringLiteral("saved.txt")));
        const RxObjectFiles::Chooser previous = RxObjectFiles::SetSaveChooser(
            [&](QWidget*, const QString&, const QString&) { return s.path; });
        TRxRichEdit edit;
        // Data would be the name, a zero byte and Marker, but the file must get Marker alone.
        edit.InsertObject(
            std::make_unique<TFileObject>(QStringLiteral("notes.txt"), SavedFile::Marker));
        edit.SetSelection(0, 1, false);
        edit.PopupVerbClick(1);
        RxObjectFiles::SetSaveChooser(previous);
        QCOMPARE(SavedFile::ReadAll(s.target), SavedFile::Marker);
        // The replaced file keeps what Prepare set up, checked against the default mode.
        SavedFile::Verify(s, AtomicFile::DefaultMode());
    }
    void saveAsUnderUmask077()
    {
        // The parent process reruns this one test in a child under umask 077 and passes only if
        // the child passes.
        if (!SavedFile::InUmaskChild()) {
            QVERIFY(SavedFile::RunUnderUmask(077, "saveAsUnderUmask077"));
            return;
        }
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("saved.png"));
        const RxObjectFiles::Chooser previous = RxObjectFiles::SetSaveChooser(
            [&](QWidget*, const QString&, const QString&) { return target; });
        TRxRichEdit edit;
        edit.InsertObject(std::make_unique<TImageObject>(picture(3, 3)));
        edit.SetSelection(0, 1, false);
        edit.PopupVerbClick(1);
        RxObjectFiles::SetSaveChooser(previous);
        QCOMPARE(QImage(target).size(), QSize(3, 3));
        // With umask 077, the saved file is readable and writable by its owner only.
        QCOMPARE(SavedFile::ModeOf(target), mode_t(0600));
    }

    // Pictures made again from stored content decode within what is left of
    // their document's budget (bytes of decoded pixels, and height), which
    // each takes its part of; past it they stay as stored, drawn as an icon,
    // and give back the stored bytes.
    void picturesDecodeWithinTheBudget_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("budgeted");
        QTest::addColumn<qint64>("bytes"); // in the budget before, and after
        QTest::addColumn<qint64>("height");
        QTest::addColumn<bool>("decoded");
        QTest::addColumn<qint64>("bytesLeft");
        QTest::addColumn<qint64>("heightLeft");
        QTest::addColumn<QSize>("size");
        // A 10 by 10 ARGB32 picture decodes to 10 × 10 × 4 = 400 bytes and a height of 10.
        const QByteArray argb = pngOf(QImage(10, 10, QImage::Format_ARGB32)); // 400 bytes
        const QSize ten(10, 10);
        // With no budget, the picture decodes and no counts change.
        QTest::newRow("no budget") << argb << false << 0ll << 0ll << true << 0ll << 0ll << ten;
        QTest::newRow("room to spare")
            << argb << true << 1000ll << 50ll << true << 600ll << 40ll << ten;
        QTest::newRow("room for exactly it")
            << argb << true << 400ll << 10ll << true << 0ll << 0ll << ten;
        QTest::newRow("a byte short")
            << argb << true << 399ll << 50ll << false << 399ll << 50ll << ten;
        QTest::newRow("a line short")
            << argb << true << 1000ll << 9ll << false << 1000ll << 9ll << ten;
        QTest::newRow("nothing left") << argb << true << 0ll << 0ll << false << 0ll << 0ll << ten;
        // A picture of one column: little memory, but tall.
        const QByteArray column = pngOf(QImage(1, 30000, QImage::Format_ARGB32));
        // 1 × 30000 × 4 bytes fits in MaxBytes, but a height of 30000 exceeds the 20000 left.
        QTest::newRow("a tall picture")
            << column << true << TPictureBudget::MaxBytes << 20000ll << false
            << TPictureBudget::MaxBytes << 20000ll << QSize(1, 30000);
        // A header that claims 1.6 GB is never decoded.
        QTest::newRow("too large to decode")
            << pngHeader(20000, 20000) << true << TPictureBudget::MaxBytes
            << TPictureBudget::MaxHeight << false << TPictureBudget::MaxBytes
            << TPictureBudget::MaxHeight << QSize(20000, 20000);
    }
    void picturesDecodeWithinTheBudget()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, budgeted);
        QFETCH(qint64, bytes);
        QFETCH(qint64, height);
        QFETCH(bool, decoded);
        QFETCH(qint64, bytesLeft);
        QFETCH(qint64, heightLeft);
        QFETCH(QSize, size);
        // Both measures are shared across every FromData call given this budget.
        TPictureBudget budget{bytes, height};
        const std::unique_ptr<TImageObject> object =
            TImageObject::FromData(data, budgeted ? &budget : nullptr);
        QVERIFY(object);
        QCOMPARE(object->IsDecoded(), decoded);
        // Even an undecoded picture reports the size its header gives.
        QCOMPARE(object->PictureSize(), size);
        if (budgeted) {
            QCOMPARE(budget.bytes, bytesLeft);
            QCOMPARE(budget.height, heightLeft);
        }
        if (!decoded) {
            // Kept as it came, and drawn as an icon of its own size.
            QCOMPARE(object->Data(), data);
            // The icon stays small whatever size the picture claims.
            QVERIFY(object->Size().width() < 200 && object->Size().height() < 200);
            QImage canvas(object->Size().toSize(), QImage::Format_ARGB32);
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            object->Draw(painter, QRectF(QPointF(0, 0), object->Size()));
            painter.end();
            QImage blank(canvas.size(), QImage::Format_ARGB32);
            blank.fill(Qt::white);
            // Drawing must change some pixel, so the icon is visible.
            QVERIFY(canvas != blank);
        }
        // Bytes that are no picture make none.
        QVERIFY(!TImageObject::FromData("not a picture", budgeted ? &budget : nullptr));
    }

    // The pictures of one load, or of one paste, decode to 256 MiB at most: of five pictures of
    // 4096 by 4096 (64 MiB each) the fifth stays an icon, and a save writes its bytes as they came.
    // A paste has a budget of its own.
    void aDocumentsPicturesDecodeTo256MiB()
    {
        QByteArray rtf = "{\\rtf1 ";
        // 4096 × 4096 × 4 bytes is 64 MiB, so four pictures fill the 256 MiB and the fifth finds
        // nothing left.
        const QByteArray png = pngOf(QImage(4096, 4096, QImage::Format_ARGB32));
        for (int i = 0; i < 5; ++i)
            rtf += "{\\object{\\*\\objclass Image}{\\*\\objdata " + png.toHex() + "}}";
        rtf += "}";
        // Selects each position in turn. A position that holds no image object counts as false.
        const auto decodedOf = [](TRxRichEdit& edit) {
            QList<bool> decoded;
            for (int i = 0; i < edit.GetTextLength(); ++i) {
                edit.SetSelection(i, i + 1, false);
                const auto* object = dynamic_cast<const TImageObject*>(edit.SelectedObject());
                decoded << (object && object->IsDecoded());
            }
            return decoded;
        };
        const QList<bool> fourOfFive{true, true, true, true, false};
        {
            TRxRichEdit edit;
            edit.SetStreamFormat(sfRichText);
            QBuffer buffer;
            buffer.setData(rtf);
            buffer.open(QIODevice::ReadOnly);
            // Loading through Lines reads the RTF stream in the set format, drawing from one
            // budget for the whole load.
            edit.Lines()->LoadFromStream(buffer);
            QCOMPARE(decodedOf(edit), fourOfFive);
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            edit.Lines()->SaveToStream(out);
            // Every picture is written, the icon's as it came.
            QCOMPARE(out.data().count(png.toHex()), 5);
        }
        struct Pasting : TRxRichEdit
        {
            using TRxCustomRichEdit::insertFromMimeData;
        } edit;
        QMimeData data;
        data.setData(QStringLiteral("text/rtf"), rtf);
        // A paste starts a budget of its own, so again four decode and the fifth does not.
        edit.insertFromMimeData(&data);
        QCOMPARE(decodedOf(edit), fourOfFive);
    }
};

// Creates the application that clipboard and widget tests need. The moc include that follows it
// builds the Q_OBJECT classes declared in this file.
QTEST_MAIN(TestRxObjects)
#include "test_rxobjects.moc"
