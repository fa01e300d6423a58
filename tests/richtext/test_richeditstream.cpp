#include "platform/AtomicFile.h"
#include "platform/Cp874.h"
#include "richtext/RichEditStrings.h"
#include "richtext/RxObjects.h"
#include "richtext/RxRichEd.h"
#include "richtext/RxRtf.h"
#include "richtext/RxTextAttributes.h"

#include "SavedFile.h"
#include "VersionScope.h"

#include <QBuffer>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QtTest>

#include <functional>

namespace {

// Hands out at most `chunk` bytes per read, so that every boundary of a
// stream can be reached.
class ChunkedConversion : public TConversion
{
public:
    explicit ChunkedConversion(int chunk) : chunk_(chunk) {}
    int ConvertReadStream(QIODevice& stream, char* buffer, int size) override
    {
        return TConversion::ConvertReadStream(stream, buffer, std::min(size, chunk_));
    }

private:
    int chunk_;
};

// Every read fails; every write takes half. Counts its calls.
class FailingConversion : public TConversion
{
public:
    int reads = 0;
    int writes = 0;
    int ConvertReadStream(QIODevice&, char*, int) override
    {
        ++reads;
        throw std::runtime_error("read failed");
    }
    int ConvertWriteStream(QIODevice&, const char*, int size) override
    {
        ++writes;
        return size / 2;
    }
};

QByteArray utf16le(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

void load(TRxRichEdit& edit, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    edit.Lines()->LoadFromStream(buffer);
}

// Words of `n` characters, spaces between them.
QByteArray words(qsizetype n)
{
    static const QByteArray text = "lorem ipsum dolor sit amet consectetur adipiscing ";
    QByteArray out;
    while (out.size() < n)
        out += text;
    out.truncate(n);
    return out;
}

QByteArray save(TRxRichEdit& edit)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    edit.Lines()->SaveToStream(buffer);
    return buffer.data();
}

// Every character and paragraph attribute of a control that the attribute
// objects read, position by position and paragraph by paragraph.
QStringList attributes(TRxRichEdit& edit)
{
    QStringList out;
    TRxTextAttributes* c = edit.SelectionAttributes();
    const QString text = edit.GetTextRange(0, -1);
    for (int pos = 0; pos < text.size(); ++pos) {
        if (text[pos] == u'\r')
            continue;
        edit.SetSelection(pos, pos + 1, false);
        out << QStringLiteral("%1 %2: colour %3 back %4 face %5 style %6 set %7 size %8 pitch %9")
                   .arg(pos)
                   .arg(text[pos])
                   .arg(c->GetColor(), 0, 16)
                   .arg(c->GetBackColor(), 0, 16)
                   .arg(c->GetName())
                   .arg(int(c->GetStyle()))
                   .arg(int(c->GetCharset()))
                   .arg(c->GetSize())
                   .arg(int(c->GetPitch()));
    }
    TRxParaAttributes* p = edit.ParagraphAttributes();
    for (int line = 0; line < edit.Lines()->Count(); ++line) {
        edit.SetSelection(edit.GetLineStart(line), edit.GetLineStart(line), false);
        QStringList tabs;
        for (int t = 0; t < p->GetTabCount(); ++t)
            tabs << QString::number(p->GetTab(t));
        out << QStringLiteral("line %1: align %2 numbering %3 first %4 left %5 right %6 tabs %7")
                   .arg(line)
                   .arg(int(p->GetAlignment()))
                   .arg(p->GetNumbering())
                   .arg(p->GetFirstIndent())
                   .arg(p->GetLeftIndent())
                   .arg(p->GetRightIndent())
                   .arg(tabs.join(QLatin1Char(',')));
    }
    return out;
}

using Formatting = std::function<void(TRxRichEdit&)>;

// Selects [start, end) and hands the selection's attributes over.
Formatting chars(int start, int end, std::function<void(TRxTextAttributes*)> set)
{
    return [=](TRxRichEdit& edit) {
        edit.SetSelection(start, end, false);
        set(edit.SelectionAttributes());
    };
}

// Puts the caret into a line and hands its paragraph's attributes over.
Formatting para(int line, std::function<void(TRxParaAttributes*)> set)
{
    return [=](TRxRichEdit& edit) {
        edit.SetSelection(edit.GetLineStart(line), edit.GetLineStart(line), false);
        set(edit.ParagraphAttributes());
    };
}

} // namespace

Q_DECLARE_METATYPE(QList<Formatting>)

class TestRichEditStream : public QObject
{
    Q_OBJECT

private slots:
    void plainLineEndsAcrossChunks_data()
    {
        QTest::addColumn<int>("chunk");
        for (int chunk : {1, 2, 3, 5, 4096})
            QTest::newRow(qPrintable(QString::number(chunk))) << chunk;
    }
    void plainLineEndsAcrossChunks()
    {
        QFETCH(int, chunk);
        TRxRichEdit edit;
        edit.SetStreamFormat(sfPlainText);
        edit.Lines()->SetConverter(std::make_unique<ChunkedConversion>(chunk));
        // CR, LF, CR LF and a CR at the very end: four breaks, no more.
        load(edit, QByteArray("one\rtwo\nthree\r\nfour\r\r\nsix\r"));
        QCOMPARE(edit.Lines()->Text(),
                 QStringLiteral("one\r\ntwo\r\nthree\r\nfour\r\n\r\nsix\r\n"));
        QCOMPARE(edit.Lines()->Count(), 6);
        // The caret ends at the start.
        QCOMPARE(edit.SelStart(), 0);
    }

    void thaiPlainTextIsCodePage874()
    {
        TRxRichEdit edit;
        edit.SetStreamFormat(sfPlainText);
        const QString thai = QString::fromUtf8("สวัสดี ครับ");
        load(edit, Cp874::fromUnicode(thai) + "\r\nx");
        QCOMPARE(edit.Lines()->Get(0), thai);
        QCOMPARE(save(edit), Cp874::fromUnicode(thai) + "\r\nx");
    }

    void utf16SplitBetweenBytes_data()
    {
        QTest::addColumn<int>("chunk");
        for (int chunk : {1, 3, 4096})
            QTest::newRow(qPrintable(QString::number(chunk))) << chunk;
    }
    void utf16SplitBetweenBytes()
    {
        QFETCH(int, chunk);
        TRxRichEdit edit;
        edit.SetStreamFormat(sfPlainText);
        edit.SetStreamMode(smUnicode);
        edit.Lines()->SetConverter(std::make_unique<ChunkedConversion>(chunk));
        // U+0D0A is the bytes 0A 0D: no line end may be made of them.
        const QString text = QString::fromUtf8("ไทย") + QChar(0x0D0A) + QChar(0x0A0D) + "\r\nz";
        load(edit, utf16le(text));
        QCOMPARE(edit.Lines()->Count(), 2);
        QCOMPARE(edit.Lines()->Get(0), QString::fromUtf8("ไทย") + QChar(0x0D0A) + QChar(0x0A0D));
        QCOMPARE(save(edit), utf16le(text));
    }

    // The first library generation knows no UTF-16: the mode is ignored and
    // plain text stays in code page 874 both ways.
    void versionOneIgnoresUnicode()
    {
        VersionScope version(1);
        TRxRichEdit edit;
        edit.SetStreamFormat(sfPlainText);
        edit.SetStreamMode(smUnicode);
        const QByteArray bytes = Cp874::fromUnicode(QString::fromUtf8("ไทย")) + "\r\nz";
        load(edit, bytes);
        QCOMPARE(edit.Lines()->Get(0), QString::fromUtf8("ไทย"));
        QCOMPARE(edit.Lines()->Get(1), QStringLiteral("z"));
        QCOMPARE(save(edit), bytes);
    }

    void richRoundTripOfAColouredThaiLatinText()
    {
        TRxRichEdit edit;
        edit.HandleNeeded();
        edit.Lines()->Add(QString::fromUtf8("<nick> สวัสดี hello"));
        edit.Lines()->Add(QString::fromUtf8("ภาษาไทย and Latin"));
        edit.SetSelection(0, 6, false);
        edit.SelectionAttributes()->SetColor(clRed);
        edit.SelectionAttributes()->SetStyle(fsBold);
        edit.SetSelection(7, 13, false);
        edit.SelectionAttributes()->SetBackColor(clYellow);
        edit.SelectionAttributes()->SetName(QStringLiteral("DejaVu Sans Mono"));
        edit.SelectionAttributes()->SetCharset(THAI_CHARSET);
        edit.SetSelection(21, 21, false);
        edit.ParagraphAttributes()->SetAlignment(paCenter);
        edit.ParagraphAttributes()->SetNumbering(1);
        const QByteArray rtf = save(edit);
        QVERIFY(rtf.startsWith("{\\rtf1"));

        TRxRichEdit other;
        load(other, rtf);
        QCOMPARE(other.Lines()->Text(), edit.Lines()->Text());
        for (int pos : {0, 3, 8, 12, 14, 22, 30}) {
            edit.SetSelection(pos, pos + 1, false);
            other.SetSelection(pos, pos + 1, false);
            TRxTextAttributes* a = edit.SelectionAttributes();
            TRxTextAttributes* b = other.SelectionAttributes();
            QCOMPARE(b->GetColor(), a->GetColor());
            QCOMPARE(b->GetBackColor(), a->GetBackColor());
            QCOMPARE(b->GetStyle(), a->GetStyle());
            QCOMPARE(b->GetName(), a->GetName());
            QCOMPARE(b->GetCharset(), a->GetCharset());
            QCOMPARE(b->GetSize(), a->GetSize());
            QCOMPARE(other.ParagraphAttributes()->GetAlignment(),
                     edit.ParagraphAttributes()->GetAlignment());
            QCOMPARE(other.ParagraphAttributes()->GetNumbering(),
                     edit.ParagraphAttributes()->GetNumbering());
        }
    }

    // Every attribute the attribute objects write survives rich text: saved
    // from one control and loaded into another, each character and each
    // paragraph reads back the same. Not carried: font weights between
    // normal and bold (RTF has \b alone) and the family bits of the pitch.
    void attributesSurviveRichText_data()
    {
        QTest::addColumn<QList<Formatting>>("formatting");
        using F = QList<Formatting>;
        using T = TRxTextAttributes*;
        using P = TRxParaAttributes*;
        QTest::newRow("colour") << F{chars(0, 5, [](T a) { a->SetColor(clRed); })};
        QTest::newRow("automatic colour inside a colour")
            << F{chars(0, 5, [](T a) { a->SetColor(clRed); }),
                 chars(2, 3, [](T a) { a->SetColor(clWindowText); })};
        QTest::newRow("background") << F{chars(3, 8, [](T a) { a->SetBackColor(clYellow); })};
        QTest::newRow("face") << F{chars(6, 10, [](T a) { a->SetName("DejaVu Serif"); })};
        QTest::newRow("Thai face and set") << F{chars(0, 4, [](T a) {
            a->SetName(QString::fromUtf8("ไทยสารบรรณ"));
            a->SetCharset(THAI_CHARSET);
        })};
        QTest::newRow("styles") << F{
            chars(0, 2, [](T a) { a->SetStyle(fsBold); }),
            chars(2, 4, [](T a) { a->SetStyle(fsItalic); }),
            chars(4, 6, [](T a) { a->SetStyle(fsUnderline); }),
            chars(6, 8, [](T a) { a->SetStyle(fsStrikeOut); }),
            chars(8, 10, [](T a) { a->SetStyle(fsBold | fsItalic | fsUnderline | fsStrikeOut); })};
        QTest::newRow("character set") << F{chars(1, 3, [](T a) { a->SetCharset(THAI_CHARSET); })};
        QTest::newRow("font: size, fixed pitch") << F{chars(0, 5, [](T a) {
            a->AssignFont(TFont{"DejaVu Sans Mono", 15, fsItalic, clBlue, fpFixed, THAI_CHARSET});
        })};
        QTest::newRow("font: variable pitch") << F{chars(13, 20, [](T a) {
            a->AssignFont(TFont{"DejaVu Sans", 7, {}, clWindowText, fpVariable, ANSI_CHARSET});
        })};
        QTest::newRow("alignment") << F{para(0, [](P p) { p->SetAlignment(paRightJustify); }),
                                        para(1, [](P p) { p->SetAlignment(paCenter); }),
                                        para(2, [](P p) { p->SetAlignment(paJustify); })};
        QTest::newRow("numbering")
            << F{para(0, [](P p) { p->SetNumbering(1); }), para(1, [](P p) { p->SetNumbering(2); }),
                 para(2, [](P p) { p->SetNumbering(6); })};
        QTest::newRow("left indent, then first-line indent")
            << F{para(0, [](P p) { p->SetFirstIndent(20); }), para(1, [](P p) {
                     p->SetFirstIndent(15);
                     p->SetLeftIndent(-15);
                 })};
        QTest::newRow("hanging indent, then none") << F{para(0, [](P p) {
            p->SetFirstIndent(10);
            p->SetLeftIndent(20);
        })};
        QTest::newRow("indents on every line")
            << F{para(0, [](P p) { p->SetLeftIndent(12); }),
                 para(1, [](P p) { p->SetFirstIndent(4); }), para(2, [](P p) {
                     p->SetFirstIndent(30);
                     p->SetLeftIndent(-30);
                 })};
        QTest::newRow("right indent") << F{para(1, [](P p) { p->SetRightIndent(30); })};
        QTest::newRow("tab stops") << F{para(0,
                                             [](P p) {
                                                 p->SetTab(0, 36);
                                                 p->SetTab(1, 72);
                                             }),
                                        para(2, [](P p) { p->SetTab(0, 18); })};
    }
    void attributesSurviveRichText()
    {
        QFETCH(QList<Formatting>, formatting);
        TRxRichEdit edit;
        edit.HandleNeeded();
        edit.SetText(QString::fromUtf8("first ไทย line\rsecond line\rthird"));
        for (const Formatting& f : formatting)
            f(edit);
        TRxRichEdit other;
        load(other, save(edit));
        QCOMPARE(attributes(other), attributes(edit));
    }

    // A stream that would bring more than a window can hold fails, and the
    // control keeps what it had; the second try in the other format is
    // bounded the same way.
    void largeStreamsFailAndChangeNothing()
    {
        TRxRichEdit edit;
        edit.SetText(QStringLiteral("keep"));
        edit.SetModified(true);
        QByteArray rtf = "{\\rtf1 ";
        for (qsizetype i = 0; i < RxRtf::MaxParagraphs; ++i)
            rtf += "\\par\r\n";
        rtf += "}";
        QByteArray lines(RxRtf::MaxParagraphs, '\n');
        qsizetype at = 0;
        const QByteArray* feeding = &rtf;
        const auto feed = [&](char* buffer, int cb, int& count) {
            count = int(std::min<qsizetype>(cb, feeding->size() - at));
            std::copy_n(feeding->constData() + at, count, buffer);
            at += count;
            return 0;
        };
        QVERIFY(edit.StreamIn(RxStream::SF_RTF, feed) != 0);
        QCOMPARE(edit.Text(), QStringLiteral("keep"));
        at = 0;
        feeding = &lines;
        QVERIFY(edit.StreamIn(RxStream::SF_TEXT, feed) != 0);
        QCOMPARE(edit.Text(), QStringLiteral("keep"));
        // Through the adapter, where each format failing is tried in the
        // other: rich text fails, and so does its text; lines fail as text
        // and are no rich text.
        const QList<QPair<TRichStreamFormat, const QByteArray*>> loads = {
            {sfRichText, &rtf}, {sfRichText, &lines}, {sfPlainText, &lines}};
        for (const auto& [format, bytes] : loads) {
            edit.SetStreamFormat(format);
            QBuffer buffer;
            buffer.setData(*bytes);
            buffer.open(QIODevice::ReadOnly);
            QVERIFY_THROWS_EXCEPTION(EOutOfResources, edit.Lines()->LoadFromStream(buffer));
            QCOMPARE(edit.Text(), QStringLiteral("keep"));
            QVERIFY(edit.Modified());
        }
    }

    // Rich text saved by programs that put a byte-order mark or blanks
    // before it is rich text still.
    void richTextAfterAMarkOrBlanks_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("blanks") << QByteArray(" \r\n\t");
    }
    void richTextAfterAMarkOrBlanks()
    {
        QFETCH(QByteArray, head);
        TRxRichEdit edit;
        edit.SetStreamFormat(sfRichText);
        load(edit, head + "{\\rtf1 {\\b bold} text}");
        QCOMPARE(edit.Text(), QStringLiteral("bold text"));
        edit.SetSelection(0, 1, false);
        QCOMPARE(edit.SelectionAttributes()->GetStyle(), TFontStyles(fsBold));
    }

    void selectionOnly()
    {
        TRxRichEdit edit;
        edit.SetText(QStringLiteral("abc def ghi"));
        edit.SetStreamFormat(sfPlainText);
        edit.SetStreamMode(smSelection);
        edit.SetSelection(4, 7, false);
        QCOMPARE(save(edit), QByteArray("def"));
        edit.SetSelection(4, 7, false);
        load(edit, QByteArray("XYZW"));
        QCOMPARE(edit.Text(), QStringLiteral("abc XYZW ghi"));
    }

    void loadRetriesInTheOtherFormat()
    {
        // Rich text handed to a plain load is plain text: it does not fail.
        TRxRichEdit edit;
        edit.SetStreamFormat(sfPlainText);
        load(edit, QByteArray("{\\rtf1 x}"));
        QCOMPARE(edit.Text(), QStringLiteral("{\\rtf1 x}"));
        // Plain text handed to a rich load fails as RTF and comes in as text.
        edit.SetStreamFormat(sfRichText);
        load(edit, QByteArray("just text\r\nmore"));
        QCOMPARE(edit.Text(), QStringLiteral("just text\r\nmore"));
        // Broken RTF too.
        load(edit, QByteArray("{\\rtf1 {\\b unclosed"));
        QCOMPARE(edit.Text(), QStringLiteral("{\\rtf1 {\\b unclosed"));
    }

    // A load of the whole text into a shown, wrapped control returns before
    // the text is laid out to its end: the rest is laid out from the event
    // loop. The caret is at the start, with nothing selected, and the
    // selection bar keeps its place.
    void wholeLoadIsLaidOutFromTheEventLoop_data()
    {
        QTest::addColumn<TRichStreamFormat>("format");
        QTest::addColumn<QByteArray>("bytes");
        QByteArray rtf = "{\\rtf1\\ansi {\\b first}";
        QByteArray text = "first";
        for (int i = 1; i < 20000; ++i) {
            rtf += "\\par line http:x";
            text += "\r\nline http:x";
        }
        rtf += "}";
        QTest::newRow("rich text") << sfRichText << rtf;
        QTest::newRow("plain text") << sfPlainText << text;
    }
    void wholeLoadIsLaidOutFromTheEventLoop()
    {
        QFETCH(TRichStreamFormat, format);
        QFETCH(QByteArray, bytes);
        TRxRichEdit edit;
        edit.resize(300, 200);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.SetText(QStringLiteral("old text"));
        edit.SetSelection(2, 6, false);
        edit.SetStreamFormat(format);
        load(edit, bytes);
        QTextDocument* doc = edit.document();
        QCOMPARE(doc->blockCount(), 20000);
        QCOMPARE(edit.Lines()->Get(0), QStringLiteral("first"));
        QCOMPARE(edit.Lines()->Get(19999), QStringLiteral("line http:x"));
        QVERIFY(doc->firstBlock().layout()->lineCount() > 0);
        QCOMPARE(doc->lastBlock().layout()->lineCount(), 0);
        QCOMPARE(edit.GetSelectionStart(), 0);
        QCOMPARE(edit.GetSelectionLength(), 0);
        QCOMPARE(doc->rootFrame()->frameFormat().leftMargin(), 8.0);
        QTRY_VERIFY_WITH_TIMEOUT(doc->lastBlock().layout()->lineCount() > 0, 60000);
        // Links are found in the paragraphs as they come.
        const QTextBlock last = doc->lastBlock();
        const QList<QTextLayout::FormatRange> formats = last.layout()->formats();
        QVERIFY(!formats.isEmpty());
        QVERIFY(formats.first().format.fontUnderline());
    }

    // A stream that rich text refuses is read once more as plain text, up to
    // MaxRetryChars characters (a CR LF counts one); past that the load
    // fails, and the control keeps its text.
    void refusedRichTextIsBoundedAsPlainText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<int>("characters");
        const qsizetype bound = 65536;
        const QByteArray words = QByteArray("xxxxxxx ").repeated(bound / 8 + 1);
        QTest::newRow("one line at the bound") << words.left(bound) << true << int(bound);
        QTest::newRow("one line past it") << words.left(bound + 1) << false << 0;
        // A line without a place to break it is a word too long to lay out.
        QTest::newRow("one word of as many letters") << QByteArray(bound, 'x') << false << 0;
        // 21 845 lines of three characters and one of one: 65 536
        // characters in 87 381 bytes.
        QByteArray lines;
        for (int i = 0; i < 21845; ++i)
            lines += "ab\r\n";
        lines += "a";
        QTest::newRow("lines at the bound") << lines << true << int(bound);
        QTest::newRow("lines past it") << lines + "c" << false << 0;
        QByteArray pars = "{\\rtf1 ";
        for (qsizetype i = 0; i < RxRtf::MaxParagraphs; ++i)
            pars += "\\par";
        pars += "}";
        QTest::newRow("too many paragraphs on one line") << pars << false << 0;
        const QByteArray deep = "{\\rtf1 " + QByteArray(RxRtf::MaxDepth, '{') + "x" +
                                QByteArray(RxRtf::MaxDepth + 1, '}');
        QTest::newRow("nesting too deep") << deep << true << int(deep.size());
    }
    void refusedRichTextIsBoundedAsPlainText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, loads);
        QFETCH(int, characters);
        TRxRichEdit edit;
        edit.resize(300, 200);
        edit.show();
        edit.SetText(QStringLiteral("keep"));
        edit.SetModified(true);
        edit.SetStreamFormat(sfRichText);
        if (loads) {
            load(edit, bytes);
            QCOMPARE(edit.GetTextLength(), characters);
            return;
        }
        try {
            load(edit, bytes);
            QFAIL("no error");
        } catch (const EOutOfResources& e) {
            QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("Failed to Load Stream"));
        }
        QCOMPARE(edit.Text(), QStringLiteral("keep"));
        QVERIFY(edit.Modified());
    }

    void streamErrors()
    {
        TRxRichEdit edit;
        edit.SetText(QStringLiteral("keep"));
        auto owned = std::make_unique<FailingConversion>();
        FailingConversion* conversion = owned.get();
        edit.Lines()->SetConverter(std::move(owned));
        QBuffer buffer;
        buffer.setData("data");
        buffer.open(QIODevice::ReadOnly);
        try {
            edit.Lines()->LoadFromStream(buffer);
            QFAIL("no error");
        } catch (const EOutOfResources& e) {
            QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("Failed to Load Stream"));
        }
        // Loading tries the other format once; saving makes one attempt.
        QCOMPARE(conversion->reads, 2);
        QCOMPARE(edit.Text(), QStringLiteral("keep"));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        try {
            edit.Lines()->SaveToStream(out);
            QFAIL("no error");
        } catch (const EOutOfResources& e) {
            QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("Failed to Save Stream"));
        }
        QCOMPARE(conversion->writes, 1);
    }

    void filesByExtension()
    {
        QTemporaryDir dir;
        TRxRichEdit edit;
        edit.HandleNeeded();
        edit.Lines()->Add(QString::fromUtf8("ไทย line"));
        edit.SetSelection(0, 3, false);
        edit.SelectionAttributes()->SetColor(clBlue);

        const QString rtf = dir.filePath(QStringLiteral("a.rtf"));
        const QString txt = dir.filePath(QStringLiteral("a.txt"));
        edit.Lines()->SaveToFile(rtf);
        edit.Lines()->SaveToFile(txt);
        QCOMPARE(edit.StreamFormat(), sfDefault);
        QVERIFY(edit.Lines()->Converter());
        QFile rtfFile(rtf);
        QVERIFY(rtfFile.open(QIODevice::ReadOnly));
        QVERIFY(rtfFile.readAll().startsWith("{\\rtf1"));
        QFile txtFile(txt);
        QVERIFY(txtFile.open(QIODevice::ReadOnly));
        QCOMPARE(txtFile.readAll(), Cp874::fromUnicode(QString::fromUtf8("ไทย line\r\n")));

        // The extension is looked up without regard to case.
        const QString upper = dir.filePath(QStringLiteral("B.RTF"));
        QVERIFY(QFile::copy(rtf, upper));
        TRxRichEdit other;
        other.SetPlainText(false);
        other.SetStreamFormat(sfPlainText);
        other.Lines()->LoadFromFile(upper);
        QCOMPARE(other.Lines()->Get(0), QString::fromUtf8("ไทย line"));
        other.SetSelection(0, 1, false);
        QCOMPARE(other.SelectionAttributes()->GetColor(), clBlue);
        QCOMPARE(other.StreamFormat(), sfPlainText);

        // Plain text under an .rtf name comes in on the second try.
        const QString mislabelled = dir.filePath(QStringLiteral("plain.rtf"));
        QVERIFY(QFile::copy(txt, mislabelled));
        other.Lines()->LoadFromFile(mislabelled);
        QCOMPARE(other.Lines()->Get(0), QString::fromUtf8("ไทย line"));

        // An unknown extension keeps the stream format: RTF stays RTF text.
        const QString unknown = dir.filePath(QStringLiteral("c.dat"));
        QVERIFY(QFile::copy(rtf, unknown));
        other.Lines()->LoadFromFile(unknown);
        QVERIFY(other.Lines()->Get(0).startsWith(QStringLiteral("{\\rtf1")));
    }

    void fileErrorsFreeTheConverter()
    {
        TRxRichEdit edit;
        QVERIFY_THROWS_EXCEPTION(EOutOfResources,
                                 edit.Lines()->LoadFromFile(QStringLiteral("/nonexistent/x.rtf")));
        QVERIFY(!edit.Lines()->Converter());
        QCOMPARE(edit.StreamFormat(), sfDefault);
        edit.SetText(QStringLiteral("text"));
        QVERIFY_THROWS_EXCEPTION(EOutOfResources,
                                 edit.Lines()->SaveToFile(QStringLiteral("/nonexistent/x.txt")));
        QVERIFY(!edit.Lines()->Converter());
    }

    void objectsInAndOutOfStreams()
    {
        TRxRichEdit edit;
        edit.HandleNeeded();
        edit.Lines()->Add(QStringLiteral("before"));
        edit.SetSelection(3, 3, false);
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(edit.InsertObject(std::make_unique<TImageObject>(image)));
        const QByteArray with = save(edit);
        QVERIFY(with.contains("\\objclass Image"));

        TRxRichEdit other;
        load(other, with);
        QCOMPARE(other.Lines()->Get(0), QStringLiteral("bef") + QChar(0xFFFC) + "ore");
        other.SetSelection(3, 4, false);
        QCOMPARE(other.SelectionType(), TRichSelectionType(stObject));
        QCOMPARE(other.SelectedObject()->TypeName(), QStringLiteral("Picture"));
        QCOMPARE(other.SelectedObject()->Size(), QSizeF(4, 3));

        // smNoObjects leaves them out; plain text never has them.
        edit.SetStreamMode(smNoObjects);
        const QByteArray without = save(edit);
        QVERIFY(!without.contains("object"));
        edit.SetStreamMode({});
        edit.SetStreamFormat(sfPlainText);
        QCOMPARE(save(edit), QByteArray("before\r\n"));

        // A control that takes no objects leaves them out when reading.
        TRxRichEdit none;
        none.SetAllowObjects(false);
        load(none, with);
        QCOMPARE(none.Lines()->Get(0), QStringLiteral("before"));
    }

    // A save to a file keeps what the user made of it: its mode, the link
    // that leads to it; a new one has what the starting umask leaves.
    void savesToFilesKeepTheFile_data() { SavedFile::AddRows(); }
    void savesToFilesKeepTheFile()
    {
        QFETCH(int, shape);
        QTemporaryDir dir;
        for (const char* name : {"text.rtf", "text.txt"}) {
            const SavedFile::Setup s =
                SavedFile::Prepare(SavedFile::Shape(shape), dir.filePath(QLatin1String(name)));
            TRxRichEdit edit;
            edit.Lines()->Add(QString::fromLatin1(SavedFile::Marker));
            edit.Lines()->SaveToFile(s.path);
            SavedFile::Verify(s, AtomicFile::DefaultMode());
            if (QTest::currentTestFailed())
                return;
        }
    }
    void savesToNewFilesUnderUmask077()
    {
        if (!SavedFile::InUmaskChild()) {
            QVERIFY(SavedFile::RunUnderUmask(077, "savesToNewFilesUnderUmask077"));
            return;
        }
        QTemporaryDir dir;
        TRxRichEdit edit;
        edit.Lines()->Add(QString::fromLatin1(SavedFile::Marker));
        const QString plain = dir.filePath(QStringLiteral("new.rtf"));
        edit.Lines()->SaveToFile(plain);
        QCOMPARE(SavedFile::ModeOf(plain), mode_t(0600));
        const SavedFile::Setup s =
            SavedFile::Prepare(SavedFile::DanglingLink, dir.filePath(QStringLiteral("link.txt")));
        edit.Lines()->SaveToFile(s.path);
        SavedFile::Verify(s, 0600);
    }

    // Loads that a shown control would not lay out within about two
    // seconds fail, and the control keeps its text: a paragraph of more than
    // 256 Ki characters or 32 768 runs, a word too long to lay out, more
    // than 4 Mi characters, as rich text and as plain text; what stays
    // within the bounds comes in, and the whole is laid out.
    void loadsALayoutWouldNotTakeQuicklyFail_data()
    {
        QTest::addColumn<TRichStreamFormat>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("loads");
        const qsizetype chars = RxRtf::MaxParagraphChars;
        const auto rtf = [](const QByteArray& text) { return "{\\rtf1\\ansi " + text + "}"; };
        QTest::newRow("rich: a paragraph at the bound") << sfRichText << rtf(words(chars)) << true;
        QTest::newRow("rich: a paragraph past it") << sfRichText << rtf(words(chars + 1)) << false;
        QTest::newRow("plain: a line at the bound") << sfPlainText << words(chars) << true;
        QTest::newRow("plain: a line past it") << sfPlainText << words(chars + 1) << false;
        QTest::newRow("rich: a word of 46 324 letters")
            << sfRichText << rtf(QByteArray(46324, 'x')) << true;
        QTest::newRow("rich: a word of 256 Ki letters")
            << sfRichText << rtf(QByteArray(chars, 'x')) << false;
        QTest::newRow("plain: a word of 256 Ki letters")
            << sfPlainText << QByteArray(chars, 'x') << false;
        QByteArray runs;
        for (int i = 0; i < 40000; ++i)
            runs += i % 2 ? "\\b0 x" : "\\b x";
        QTest::newRow("rich: 40 000 one-letter runs") << sfRichText << rtf(runs) << false;
        QTest::newRow("rich: 40 000 runs with spaces")
            << sfRichText << rtf(runs.replace("x", "x ")) << false;
        QByteArray lines;
        while (lines.size() < RxRtf::MaxChars + 2 * (RxRtf::MaxChars / 100))
            lines += words(98) + "\r\n";
        QTest::newRow("plain: more than 4 Mi characters") << sfPlainText << lines << false;
    }
    void loadsALayoutWouldNotTakeQuicklyFail()
    {
        QFETCH(TRichStreamFormat, format);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, loads);
        TRxRichEdit edit;
        edit.resize(640, 400);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.SetText(QStringLiteral("keep"));
        edit.SetStreamFormat(format);
        if (!loads) {
            QVERIFY_THROWS_EXCEPTION(EOutOfResources, load(edit, bytes));
            QCOMPARE(edit.Text(), QStringLiteral("keep"));
            return;
        }
        load(edit, bytes);
        QCOMPARE(edit.document()->blockCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(edit.document()->lastBlock().layout()->lineCount() > 1, 10000);
    }

    // A paste, a drop or a load into the selection that would make a
    // paragraph past the bounds where it lands is refused: the text that
    // stands before and after the selection joins the first and the last
    // of the paragraphs put in.
    void editsThatMakeAParagraphTooLongAreRefused_data()
    {
        QTest::addColumn<QString>("before"); // the control's text, one paragraph
        QTest::addColumn<int>("at");         // where the text goes, -1: the end
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("fits");
        const qsizetype chars = RxRtf::MaxParagraphChars;
        const QString half = QString::fromLatin1(words(chars / 2));
        QTest::newRow("half and half") << half << -1 << words(chars / 2) << true;
        QTest::newRow("half and half and one") << half << -1 << words(chars / 2 + 1) << false;
        QTest::newRow("into the middle") << half << 10 << words(chars / 2 + 1) << false;
        QTest::newRow("the first line joins the paragraph")
            << half << -1 << words(chars / 2 + 1) + "\r\nnext line" << false;
        QTest::newRow("the last line joins the paragraph's rest")
            << half << 0 << "first line\r\n" + words(chars / 2 + 1) << false;
        QTest::newRow("whole lines between") << half << -1 << "\r\n" + words(chars) + "\r\n"
                                             << true;
        // A word at the end and one at the start of the paste make one.
        const QString word = QString(30000, u'x');
        QTest::newRow("two words make one too long")
            << word << -1 << QByteArray(30000, 'y') << false;
        QTest::newRow("two words apart") << word << -1 << " " + QByteArray(30000, 'y') << true;
    }
    void editsThatMakeAParagraphTooLongAreRefused()
    {
        QFETCH(QString, before);
        QFETCH(int, at);
        QFETCH(QByteArray, text);
        QFETCH(bool, fits);
        struct Pasting : TRxRichEdit
        {
            using TRxCustomRichEdit::insertFromMimeData;
        };
        const int position = at < 0 ? int(before.size()) : at;
        const QString after = before.left(position) +
                              QString::fromLatin1(text).replace("\r\n", "\r") +
                              before.mid(position);
        // As plain text, as rich text, and through a load into the selection.
        for (int way = 0; way < 3; ++way) {
            Pasting edit;
            edit.SetText(before);
            edit.SetSelection(position, position, false);
            QMimeData data;
            if (way == 0)
                data.setText(QString::fromLatin1(text));
            else
                data.setData(QStringLiteral("text/rtf"),
                             "{\\rtf1\\ansi " + QByteArray(text).replace("\r\n", "\\par ") + "}");
            if (way < 2) {
                edit.insertFromMimeData(&data);
            } else {
                edit.SetStreamFormat(sfPlainText);
                edit.SetStreamMode(smSelection);
                if (fits)
                    load(edit, text);
                else
                    QVERIFY_THROWS_EXCEPTION(EOutOfResources, load(edit, text));
            }
            QCOMPARE(edit.GetTextRange(0, edit.GetTextLength()), fits ? after : before);
        }
    }

    // Text put into the text (a paste, a drop, a load into the selection)
    // is laid out at once, not from the event loop: it may bring half of
    // what a whole load may, 125 000 paragraphs and 200 000 runs.
    void insertionsTakeHalfOfAWholeLoad_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<bool>("fits");
        const auto paragraphs = [](qsizetype n, qsizetype runs) {
            QByteArray rtf = "{\\rtf1 ";
            for (qsizetype p = 0; p < n; ++p) {
                const qsizetype here = runs / n + (p < runs % n ? 1 : 0);
                for (qsizetype r = 0; r < here; ++r)
                    rtf += r % 2 ? "\\b0 x" : "\\b x";
                if (p + 1 < n)
                    rtf += "\\par ";
            }
            return rtf + "}";
        };
        QTest::newRow("125 000 paragraphs") << paragraphs(125000, 0) << true;
        QTest::newRow("125 001 paragraphs") << paragraphs(125001, 0) << false;
        QTest::newRow("200 000 runs") << paragraphs(1000, 200000) << true;
        QTest::newRow("200 001 runs") << paragraphs(1000, 200001) << false;
    }
    void insertionsTakeHalfOfAWholeLoad()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(bool, fits);
        struct Pasting : TRxRichEdit
        {
            using TRxCustomRichEdit::insertFromMimeData;
        } edit;
        edit.SetText(QStringLiteral("keep"));
        edit.SetSelection(4, 4, false);
        QMimeData data;
        data.setData(QStringLiteral("text/rtf"), rtf);
        edit.insertFromMimeData(&data);
        QCOMPARE(edit.GetTextLength() > 4, fits);
        // A whole load takes the same text either way.
        TRxRichEdit whole;
        whole.SetStreamFormat(sfRichText);
        load(whole, rtf);
        QVERIFY(whole.GetTextLength() > 0);
    }

    // The control takes back the text it gives out when PlainText changes,
    // however large: it held that text already.
    void ownTextComesBackWhateverItsSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a word of 256 Ki letters") << QString(RxRtf::MaxParagraphChars, u'x');
        QString lines;
        for (qsizetype i = 0; i <= RxRtf::MaxParagraphs; ++i)
            lines += QStringLiteral("line\r");
        QTest::newRow("250 001 paragraphs") << lines;
    }
    void ownTextComesBackWhateverItsSize()
    {
        QFETCH(QString, text);
        TRxRichEdit edit;
        edit.SetText(text);
        const QString before = edit.GetTextRange(0, edit.GetTextLength());
        edit.SetPlainText(true);
        QCOMPARE(edit.GetTextRange(0, edit.GetTextLength()), before);
        edit.SetPlainText(false);
        QCOMPARE(edit.GetTextRange(0, edit.GetTextLength()), before);
    }
};

QTEST_MAIN(TestRichEditStream)
#include "test_richeditstream.moc"
