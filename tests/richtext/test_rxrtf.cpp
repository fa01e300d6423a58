/*
 * Checks the RxRtf reader and writer with data-driven Qt Test slots. Each *_data slot builds RTF
 * byte strings with expected outcomes, and its partner parses them with RxRtf::Read, then compares
 * plainText, run and paragraph formats, or just the success flag and error text. Several slots
 * pass RxRtf::Write's output back through Read and compare whole formats, so the writer and reader
 * are checked against each other. The limit slots use either a Limits object with tiny values or
 * the default limits, and put rows on both sides of each bound.
 */
#include "richtext/RxRtf.h"

#include <QtTest>

using namespace RxFormat;

namespace {

// Writes each run as text:colour, using "auto" when CFE_AUTOCOLOR is set and otherwise crTextColor
// in unpadded lowercase hex, and joins all paragraphs' runs with '|'. For example, a run "hi"
// coloured 0x8000 gives "hi:8000". This lets two documents' colours be compared in one QCOMPARE.
QString runColors(const RxRtf::Document& doc)
{
    QStringList out;
    for (const RxRtf::Paragraph& p : doc.paragraphs)
        for (const RxRtf::Run& r : p.runs)
            out << QStringLiteral("%1:%2").arg(r.text,
                                               (r.format.dwEffects & CFE_AUTOCOLOR)
                                                   ? QStringLiteral("auto")
                                                   : QString::number(r.format.crTextColor, 16));
    return out.join(QLatin1Char('|'));
}

using Indents = QList<QPair<int, int>>;

} // namespace

// Each test slot is independent and builds its own Document, so the slots may run in any order.
class TestRxRtf : public QObject
{
    Q_OBJECT

private slots:
    void reads_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text"); // paragraphs joined by CR

        QTest::newRow("plain") << QByteArray("{\\rtf1 Hello}") << "Hello";
        // The trailing \par opens an empty third paragraph, which is why the expected text ends
        // with a CR.
        QTest::newRow("paragraphs") << QByteArray("{\\rtf1 a\\par b\\par }") << "a\rb\r";
        QTest::newRow("escapes") << QByteArray("{\\rtf1 \\{x\\} \\\\ a\\tab b\\line c}")
                                 << QString("{x} \\ a\tb") + QChar(0x2028) + "c";
        // The \'hh bytes are read in the character set that font f0 declares with \fcharset222,
        // because \f0 is in force for the text.
        QTest::newRow("Thai by font charset")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset222 Tahoma;}}\\f0 \\'a1\\'d2}")
            << QString::fromUtf8("กา");
        // There is no \ansicpg and no font, so the expected Thai letter shows the reader's own
        // default code page at work.
        QTest::newRow("Thai by default code page")
            << QByteArray("{\\rtf1\\ansi \\'a1}") << QString::fromUtf8("ก");
        // \ansicpg1252 overrides that default, so the same kind of hex bytes now give Western
        // punctuation and accents.
        QTest::newRow("Western code page")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1252 \\'93q\\'94 \\'e9}")
            << QString::fromUtf8("“q” é");
        QTest::newRow("unicode with fallback") << QByteArray("{\\rtf1\\uc1 \\u3585\\'a1\\u-3? x}")
                                               << QString::fromUtf8("ก") + QChar(0xFFFD) + " x";
        QTest::newRow("fallback of two")
            << QByteArray("{\\rtf1\\uc2 \\u3585??x}") << QString::fromUtf8("กx");
        // The skip count would swallow " eaten text" and more, but the skipping stops at the
        // closing brace, so "kept" survives.
        QTest::newRow("huge fallback stops at the group")
            << QByteArray("{\\rtf1 {\\uc999999 \\u3585 eaten text}kept}")
            << QString::fromUtf8("กkept");
        // A group opened with \* is skipped whole, nested groups included, when its destination is
        // unknown.
        QTest::newRow("unknown destination skipped")
            << QByteArray("{\\rtf1 a{\\*\\foo {nested {deeper}} skip}b}") << "ab";
        // These destinations are skipped without needing \*: the info title, the style sheet's
        // "Normal;" and the picture's hex digits all stay out of the text.
        QTest::newRow("known destinations skipped")
            << QByteArray("{\\rtf1{\\info{\\title t}}{\\stylesheet{\\s0 Normal;}}a{\\pict 0102}b}")
            << "ab";
        // The field instruction is dropped and only the \fldrslt text reaches the document.
        QTest::newRow("field shows its result")
            << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}")
            << "link";
        // \bin3 takes the next three raw bytes after its delimiting space, "{", "}" and "\", as
        // data. They are never treated as syntax, so the following "b" is ordinary text.
        QTest::newRow("binary data skipped") << QByteArray("{\\rtf1 a\\bin3 {}\\b}") << "ab";
        // Reading ends at the brace that closes the outer group. Even an unbalanced "{" after it
        // is ignored.
        QTest::newRow("after the last brace") << QByteArray("{\\rtf1 a}} trailing {") << "a";
        // Raw CR and LF bytes in the source are not text; only \par and its kin make breaks.
        QTest::newRow("source line ends") << QByteArray("{\\rtf1 a\r\nb}") << "ab";
        // A UTF-8 byte-order mark before the first brace is accepted and skipped.
        QTest::newRow("byte-order mark first") << QByteArray("\xEF\xBB\xBF{\\rtf1 x}") << "x";
        QTest::newRow("blanks first") << QByteArray(" \r\n\t {\\rtf1 x}") << "x";
        QTest::newRow("mark and blanks") << QByteArray("\xEF\xBB\xBF\r\n{\\rtf1 x}") << "x";
        // A backslash followed by a raw newline acts as a paragraph break.
        QTest::newRow("control symbol line end") << QByteArray("{\\rtf1 a\\\nb}") << "a\rb";
        // Six control symbols and words that map to single characters: no-break space, no-break
        // hyphen, em dash, bullet and two typographic quotes.
        QTest::newRow("special characters")
            << QByteArray("{\\rtf1 \\~\\_\\emdash\\bullet\\lquote\\rdblquote}")
            << QString(QChar(0xA0)) + QChar(0x2011) + QChar(0x2014) + QChar(0x2022) +
                   QChar(0x2018) + QChar(0x201D);
    }
    void reads()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        RxRtf::Document doc;
        QString error;
        // QVERIFY2 prints the reader's own error message if the row fails.
        QVERIFY2(RxRtf::Read(rtf, doc, &error), qPrintable(error));
        QCOMPARE(doc.plainText(), text);
    }

    void refusesBrokenRtf_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        // The input must begin with the group, apart from a byte-order mark or blanks.
        QTest::newRow("not rtf") << QByteArray("Hello {\\rtf1 x}");
        QTest::newRow("mark alone") << QByteArray("\xEF\xBB\xBF");
        // Only the UTF-8 mark is accepted; a UTF-16 little-endian mark is refused.
        QTest::newRow("mark of another encoding") << QByteArray("\xFF\xFE{\\rtf1 x}");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unclosed") << QByteArray("{\\rtf1 abc");
        QTest::newRow("unclosed inner") << QByteArray("{\\rtf1 {\\b abc}");
        // The \bin count runs past the end of the input.
        QTest::newRow("bin past the end") << QByteArray("{\\rtf1 \\bin99999 x}");
        QTest::newRow("negative bin") << QByteArray("{\\rtf1 \\bin-5 x}");
        // The hex escape is cut off after one digit by the end of the input.
        QTest::newRow("hex past the end") << QByteArray("{\\rtf1 \\'4");
        QTest::newRow("bad hex") << QByteArray("{\\rtf1 \\'zz}");
        QTest::newRow("backslash at the end") << QByteArray("{\\rtf1 \\");
        // A numeric parameter with this many digits is refused rather than wrapped.
        QTest::newRow("number too long") << QByteArray("{\\rtf1 \\u99999999999 x}");
        // A 40-letter control word is longer than the reader accepts.
        QTest::newRow("word too long")
            << QByteArray("{\\rtf1 \\") + QByteArray(40, 'a') + QByteArray(" x}");
        // MaxDepth + 5 groups inside the outer one exceed the nesting bound even though every
        // brace is balanced.
        QTest::newRow("too deep") << QByteArray("{\\rtf1 ") + QByteArray(RxRtf::MaxDepth + 5, '{') +
                                         QByteArray(RxRtf::MaxDepth + 5, '}') + QByteArray("}");
    }
    void refusesBrokenRtf()
    {
        QFETCH(QByteArray, rtf);
        RxRtf::Document doc;
        QString error;
        QVERIFY(!RxRtf::Read(rtf, doc, &error));
        // A refusal must come with an explanation, not just a false result.
        QVERIFY(!error.isEmpty());
    }

    void deepButWithinTheLimit()
    {
        // MaxDepth - 1 groups in all, counting the outer one. Together with "too deep", this
        // brackets the depth bound from below.
        const QByteArray rtf = QByteArray("{\\rtf1 ") + QByteArray(RxRtf::MaxDepth - 2, '{') + "x" +
                               QByteArray(RxRtf::MaxDepth - 2, '}') + "}";
        RxRtf::Document doc;
        QVERIFY(RxRtf::Read(rtf, doc));
        QCOMPARE(doc.plainText(), QStringLiteral("x"));
    }

    void tablesAndFormats()
    {
        // \deff1 makes Tahoma (f1, charset 222, \fprq2) the default font. The colour table's
        // leading empty entry is index 0, so \cf1 is red and \highlight2 is blue.
        const QByteArray rtf =
            "{\\rtf1\\deff1{\\fonttbl{\\f0\\fnil Courier New;}{\\f1\\fswiss\\fcharset222\\fprq2 "
            "Tahoma;}}"
            "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
            "a\\f0\\fs20\\b\\i\\ul\\strike\\cf1\\highlight2 b\\plain c\\cf9\\cb7 d\\f5 e}";
        RxRtf::Document doc;
        QVERIFY(RxRtf::Read(rtf, doc));
        const QList<RxRtf::Run>& runs = doc.paragraphs.first().runs;
        // There are three runs: "a", then "b", then "cde". After \plain, \cf9, \cb7 and \f5 point
        // past their tables and change nothing, so c, d and e share one format and merge.
        QCOMPARE(runs.size(), 3);
        // "a": the default font, 12 points, automatic colours.
        QCOMPARE(runs[0].text, QStringLiteral("a"));
        QCOMPARE(runs[0].format.szFaceName, QStringLiteral("Tahoma"));
        QCOMPARE(int(runs[0].format.bCharSet), 222);
        QCOMPARE(int(runs[0].format.bPitchAndFamily), int(VARIABLE_PITCH));
        // Nothing sets a size, so the default of 12 points shows as 240 twips.
        QCOMPARE(runs[0].format.yHeight, 240);
        QVERIFY(runs[0].format.dwEffects & CFE_AUTOCOLOR);
        // "b": everything set.
        QCOMPARE(runs[1].format.szFaceName, QStringLiteral("Courier New"));
        // \fs20 counts half-points: 20 half-points are 10 points, or 200 twips.
        QCOMPARE(runs[1].format.yHeight, 200);
        // Only the four low effect bits are compared, so the auto-colour flags do not affect this
        // check.
        QCOMPARE(runs[1].format.dwEffects & 0xF,
                 CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT);
        // The colour value keeps red in its low byte, so red (255,0,0) reads as 0x0000FF and blue
        // as 0xFF0000.
        QCOMPARE(runs[1].format.crTextColor, 0x0000FFu);
        QCOMPARE(runs[1].format.crBackColor, 0xFF0000u);
        QVERIFY(!(runs[1].format.dwEffects & (CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR)));
        // "cde": plain again; colour and font numbers past their tables are
        // ignored.
        QCOMPARE(runs[2].text, QStringLiteral("cde"));
        QVERIFY(runs[2].format.dwEffects & CFE_AUTOCOLOR);
        QVERIFY(runs[2].format.dwEffects & CFE_AUTOBACKCOLOR);
        QCOMPARE(runs[2].format.szFaceName, QStringLiteral("Tahoma"));
    }

    void paragraphFormats()
    {
        // \fi-360 with \li720 gives a first line at 720 - 360 = 360 twips, which becomes
        // dxStartIndent. The other lines sit 360 further in, which becomes dxOffset. The two \tx
        // stops become rgxTabs[0] and rgxTabs[1].
        const QByteArray rtf = "{\\rtf1 \\pard\\qc\\fi-360\\li720\\ri100\\tx1440\\tx2880 a\\par"
                               "\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnindent0}\\qj b\\par"
                               "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}} c}";
        RxRtf::Document doc;
        QVERIFY(RxRtf::Read(rtf, doc));
        QCOMPARE(doc.paragraphs.size(), 3);
        const TParaFormat& a = doc.paragraphs[0].format;
        QCOMPARE(int(a.wAlignment), int(PFA_CENTER));
        QCOMPARE(a.dxStartIndent, 360);
        QCOMPARE(a.dxOffset, 360);
        QCOMPARE(a.dxRightIndent, 100);
        QCOMPARE(int(a.cTabCount), 2);
        QCOMPARE(a.rgxTabs[1], 2880);
        // \pnlvlbody with \pndec inside the \* \pn group numbers the paragraph with Arabic
        // numerals, and \pnlvlblt makes a bullet.
        QCOMPARE(int(doc.paragraphs[1].format.wNumbering), int(PFN_ARABIC));
        QCOMPARE(int(doc.paragraphs[1].format.wAlignment), int(PFA_JUSTIFY));
        QCOMPARE(int(doc.paragraphs[2].format.wNumbering), int(PFN_BULLET));
        // The space after the \pn group's closing brace is not a delimiter, so it stays in the
        // text.
        QCOMPARE(doc.paragraphs[2].runs.first().text, QStringLiteral(" c"));
    }

    // Indents are paragraph properties: \pard resets them, a group's end
    // restores them, and without \pard they go on to the next paragraph.
    void indentsBelongToTheirParagraph_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        // Per paragraph: start indent, offset (twips).
        QTest::addColumn<Indents>("indents");
        using I = Indents;
        // In the second paragraph, \pard clears li, and \fi360 puts the first line at 0 + 360 =
        // 360 with the other lines at offset -360.
        QTest::newRow("left, then first line")
            << QByteArray("{\\rtf1 \\pard\\li720 a\\par\\pard\\fi360 b\\par\\pard c}")
            << I{{720, 0}, {360, -360}, {0, 0}};
        QTest::newRow("hanging, then left")
            << QByteArray("{\\rtf1 \\pard\\fi-360\\li720 a\\par\\pard\\li200 b}")
            << I{{360, 360}, {200, 0}};
        // The first paragraph ends inside the group and keeps li 720. After the brace li is 0
        // again, so "b" has none. \fi100 without \pard then applies to "c".
        QTest::newRow("group end restores")
            << QByteArray("{\\rtf1 {\\pard\\li720 a\\par}b\\par\\fi100 c}")
            << I{{720, 0}, {0, 0}, {100, -100}};
        // Without \pard, li 720 carries over and \fi360 adds to it: start 720 + 360 = 1080, offset
        // -360.
        QTest::newRow("without pard they go on")
            << QByteArray("{\\rtf1 \\li720 a\\par\\fi360 b}") << I{{720, 0}, {1080, -360}};
    }
    void indentsBelongToTheirParagraph()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(Indents, indents);
        RxRtf::Document doc;
        QVERIFY(RxRtf::Read(rtf, doc));
        Indents read;
        for (const RxRtf::Paragraph& p : doc.paragraphs)
            read.append({p.format.dxStartIndent, p.format.dxOffset});
        QCOMPARE(read, indents);
        // And the writer brings them back.
        RxRtf::Document back;
        // Whole paragraph formats are compared after writing and reading back, not only the two
        // indents.
        QVERIFY(RxRtf::Read(RxRtf::Write(doc), back));
        for (qsizetype i = 0; i < doc.paragraphs.size(); ++i)
            QCOMPARE(back.paragraphs[i].format, doc.paragraphs[i].format);
    }

    // Font names take their characters as the text does: \uN with its
    // fallback count, \'hh in the font's character set or the document's
    // code page.
    void fontNames_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("name");
        const QString thai = QString::fromUtf8("ไทย");
        // Wraps a header and a font description into a one-entry font table, with f0 applied to
        // the text "x".
        const auto table = [](const QByteArray& header, const QByteArray& font) {
            return "{\\rtf1" + header + "{\\fonttbl{\\f0" + font + ";}}\\f0 x}";
        };
        QTest::newRow("by number, one fallback")
            << table("", "\\fcharset222 \\u3652\\'e4\\u3607\\'b7\\u3618\\'c2") << thai;
        QTest::newRow("by number, no fallback")
            << table("", "\\fcharset0 \\uc0\\u3652\\u3607\\u3618") << thai;
        QTest::newRow("by number, two fallbacks")
            << table("\\uc2", "\\fcharset0 \\u3652??\\u3607??\\u3618??") << thai;
        QTest::newRow("fallback count ends with its group")
            << table("", "{\\uc2}\\fcharset0 \\u3652?x") << QString::fromUtf8("ไx");
        QTest::newRow("hex in the Thai set") << table("", "\\fcharset222 \\'e4\\'b7\\'c2") << thai;
        // Raw high bytes in a font name are read in the font's character set, just as hex escapes
        // are.
        QTest::newRow("raw bytes in the Thai set")
            << table("", "\\fcharset222 \xe4\xb7\xc2") << thai;
        // \fcharset0 in a document with \ansicpg874 falls back to the document's code page.
        QTest::newRow("hex in the document's Thai code page")
            << table("\\ansi\\ansicpg874", "\\fcharset0 \\'e4\\'b7\\'c2") << thai;
        // \fcharset1 falls back to the reader's default code page, the same one as in "Thai by
        // default code page".
        QTest::newRow("hex in the default set")
            << table("\\ansi", "\\fcharset1 \\'e4\\'b7\\'c2") << thai;
        QTest::newRow("hex in the document's Western code page")
            << table("\\ansi\\ansicpg1252", "\\fcharset0 Caf\\'e9") << QString::fromUtf8("Café");
        // A font's own Western character set wins over the Thai document code page.
        QTest::newRow("Western set in a Thai document")
            << table("\\ansi\\ansicpg874", "\\fcharset238 Caf\\'e9") << QString::fromUtf8("Café");
        QTest::newRow("escaped semicolon by number")
            << table("", "\\fcharset0 a\\u59?b") << QStringLiteral("a;b");
    }
    void fontNames()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, name);
        RxRtf::Document doc;
        QVERIFY(RxRtf::Read(rtf, doc));
        QCOMPARE(doc.paragraphs.first().runs.first().format.szFaceName, name);
        // The writer's form reads back the same.
        RxRtf::Document back;
        QVERIFY(RxRtf::Read(RxRtf::Write(doc), back));
        // The whole character format must survive the writer, not only the face name.
        QCOMPARE(back.paragraphs.first().runs.first().format,
                 doc.paragraphs.first().runs.first().format);
    }

    void boundedDocuments_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<bool>("fits");
        // Limits of 3 paragraphs, 4 runs and 4 bytes of object data.
        QTest::newRow("3 paragraphs") << QByteArray("{\\rtf1 a\\par b\\par c}") << true;
        // The trailing \par opens a fourth, empty paragraph, which is one over the limit.
        QTest::newRow("4 paragraphs") << QByteArray("{\\rtf1 a\\par b\\par c\\par}") << false;
        QTest::newRow("4 runs") << QByteArray("{\\rtf1 a{\\b b}c{\\i d}}") << true;
        QTest::newRow("5 runs") << QByteArray("{\\rtf1 a{\\b b}c{\\i d}e}") << false;
        // Runs are counted over the whole document, not per paragraph: five runs spread over three
        // paragraphs still exceed four.
        QTest::newRow("runs over paragraphs")
            << QByteArray("{\\rtf1 a{\\b b}\\par c{\\i d}\\par e}") << false;
        // Object data is counted in decoded bytes, so three from "010203" plus one from "04" make
        // four.
        QTest::newRow("4 bytes of objects")
            << QByteArray("{\\rtf1 {\\object{\\*\\objclass A}{\\*\\objdata 010203}}"
                          "{\\object{\\*\\objclass A}{\\*\\objdata 04}}}")
            << true;
        QTest::newRow("5 bytes of objects")
            << QByteArray("{\\rtf1 {\\object{\\*\\objclass A}{\\*\\objdata 010203}}"
                          "{\\object{\\*\\objclass A}{\\*\\objdata 0405}}}")
            << false;
        // Limits of 2 fonts, 2 colours and 2 objects.
        QTest::newRow("2 fonts") << QByteArray("{\\rtf1{\\fonttbl{\\f0 A;}{\\f1 B;}}x}") << true;
        QTest::newRow("3 fonts") << QByteArray("{\\rtf1{\\fonttbl{\\f0 A;}{\\f1 B;}{\\f2 C;}}x}")
                                 << false;
        // A table entry counts as a font even when it has no group of its own.
        QTest::newRow("3 fonts without groups")
            << QByteArray("{\\rtf1{\\fonttbl\\f0 A;\\f1 B;\\f2 C;}x}") << false;
        // A font number that appears again replaces its entry instead of adding one.
        QTest::newRow("a font number again is no new font")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0 A;}{\\f1 B;}{\\f0 C;}{\\f1 D;}}x}") << true;
        // The table's leading empty entry counts as one of the two colours.
        QTest::newRow("2 colours") << QByteArray("{\\rtf1{\\colortbl;\\red1;}x}") << true;
        QTest::newRow("3 colours") << QByteArray("{\\rtf1{\\colortbl;\\red1;\\blue2;}x}") << false;
        QTest::newRow("2 objects")
            << QByteArray("{\\rtf1 {\\object{\\*\\objclass A}}{\\object{\\*\\objclass B}}}")
            << true;
        QTest::newRow("3 objects") << QByteArray("{\\rtf1 {\\object{\\*\\objclass A}}"
                                                 "{\\object{\\*\\objclass B}}"
                                                 "{\\object{\\*\\objclass C}}}")
                                   << false;
        QTest::newRow("3 objects whose groups turn to another destination")
            << QByteArray("{\\rtf1 {\\object{\\*\\objclass A}\\object}{\\object{\\*\\objclass B}"
                          "\\object}{\\object{\\*\\objclass C}\\object}}")
            << false;
        // Only groups that name a class become objects. Here that is two, even though there are
        // six \object groups.
        QTest::newRow("objects without a class are none")
            << QByteArray("{\\rtf1 {\\object}{\\object}{\\object{\\*\\objdata 00}}"
                          "{\\object{\\*\\objclass A}}{\\object}{\\object{\\*\\objclass B}}}")
            << true;
    }
    void boundedDocuments()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(bool, fits);
        RxRtf::Limits limits;
        limits.paragraphs = 3;
        limits.runs = 4;
        limits.objectBytes = 4;
        limits.fonts = 2;
        limits.colors = 2;
        limits.objects = 2;
        RxRtf::Document doc;
        // This marker paragraph shows whether a refused Read touched the document at all.
        doc.paragraphs.append(RxRtf::Paragraph{});
        QString error;
        QCOMPARE(RxRtf::Read(rtf, doc, &error, limits), fits);
        QCOMPARE(error.isEmpty(), fits);
        if (!fits)
            QCOMPARE(doc.paragraphs.size(), 1); // the document given is left alone
        // Within the standing limits all of them fit.
        QVERIFY(RxRtf::Read(rtf, doc));
    }

    // The standing limits: 250 000 paragraphs and 400 000 runs, what the
    // control takes in within about two seconds.
    void standingLimits_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<bool>("fits");
        // n paragraphs of "x", joined by n - 1 \par.
        const auto paragraphs = [](int n) {
            QByteArray rtf = "{\\rtf1 x";
            for (int i = 1; i < n; ++i)
                rtf += "\\par x";
            return rtf + "}";
        };
        // In paragraphs of 40 runs.
        const auto runs = [](int n) {
            QByteArray rtf = "{\\rtf1 ";
            for (int i = 0; i < n; ++i) {
                rtf += i % 2 ? "x" : "{\\b x}";
                if (i % 40 == 39 && i + 1 < n)
                    rtf += "\\par ";
            }
            return rtf + "}";
        };
        QTest::newRow("250 000 paragraphs") << paragraphs(250000) << true;
        QTest::newRow("250 001 paragraphs") << paragraphs(250001) << false;
        QTest::newRow("400 000 runs") << runs(400000) << true;
        QTest::newRow("400 001 runs") << runs(400001) << false;
        const auto fonts = [](qsizetype n) {
            QByteArray rtf = "{\\rtf1{\\fonttbl";
            for (qsizetype i = 0; i < n; ++i)
                rtf += "{\\f" + QByteArray::number(i) + " F;}";
            return rtf + "}x}";
        };
        const auto colors = [](qsizetype n) {
            QByteArray rtf = "{\\rtf1{\\colortbl";
            for (qsizetype i = 0; i < n; ++i)
                rtf += "\\red" + QByteArray::number(i % 256) + ";";
            return rtf + "}x}";
        };
        const auto objects = [](qsizetype n) {
            QByteArray rtf = "{\\rtf1 ";
            for (qsizetype i = 0; i < n; ++i)
                rtf += "{\\object{\\*\\objclass A}}";
            return rtf + "}";
        };
        // What a shown control lays out within about two seconds.
        const auto words = [](qsizetype n) {
            // The phrase is 50 bytes. It is repeated and cut to exactly n characters, one byte
            // each.
            static const QByteArray text = "lorem ipsum dolor sit amet consectetur adipiscing ";
            QByteArray out;
            while (out.size() < n)
                out += text;
            out.truncate(n);
            return out;
        };
        const auto oneParagraph = [](const QByteArray& text) {
            return "{\\rtf1\\ansi " + text + "}";
        };
        QTest::newRow("a paragraph of 256 Ki characters")
            << oneParagraph(words(RxRtf::MaxParagraphChars)) << true;
        QTest::newRow("a paragraph of 256 Ki characters and one more")
            << oneParagraph(words(RxRtf::MaxParagraphChars + 1)) << false;
        // Thai has no spaces between its words, yet lines break between them:
        // more Thai letters than a word may have are words enough.
        const QByteArray thaiWords = QByteArray("\\'ca\\'c7\\'d1\\'ca\\'b4\\'d5\\'a4\\'c3\\'d1\\'ba"
                                                "\\'bb\\'c3\\'d0\\'e0\\'b7\\'c8\\'e4\\'b7\\'c2")
                                         .repeated(48000 / 19);
        QTest::newRow("a paragraph of Thai words without spaces")
            << oneParagraph(thaiWords) << true;
        // Each run ends with a space, so no word spans two runs and only the per-paragraph run
        // count matters.
        const auto spacedRuns = [](qsizetype n) {
            QByteArray rtf = "{\\rtf1 ";
            for (qsizetype i = 0; i < n; ++i)
                rtf += i % 2 ? "x " : "{\\b x }";
            return rtf + "}";
        };
        QTest::newRow("32768 runs in a paragraph") << spacedRuns(RxRtf::MaxParagraphRuns) << true;
        QTest::newRow("32769 runs in a paragraph")
            << spacedRuns(RxRtf::MaxParagraphRuns + 1) << false;
        // A word of n letters costs n (n + 32): 46 324 letters are the most.
        QTest::newRow("a word of 46 324 letters") << oneParagraph(QByteArray(46324, 'x')) << true;
        QTest::newRow("a word of 46 325 letters") << oneParagraph(QByteArray(46325, 'x')) << false;
        // Each word alone costs 40 000 × 40 032 = 1 601 280 000, which is within the single-word
        // bound. The row fails, so the costs add up across paragraphs.
        QTest::newRow("two words of 40 000 letters")
            << oneParagraph(QByteArray(40000, 'x') + "\\par " + QByteArray(40000, 'x')) << false;
        // A run in a word counts as 32 letters more: 8 200 one-letter runs
        // are too many.
        QByteArray letterRuns;
        // Alternating \b and \b0 with no space between them gives one word of 8 200 letters split
        // into 8 200 runs.
        for (int i = 0; i < 8200; ++i)
            letterRuns += i % 2 ? "\\b0 x" : "\\b x";
        QTest::newRow("a word of 8 200 one-letter runs") << oneParagraph(letterRuns) << false;
        // Putting a space after each letter turns the same runs into 8 200 one-letter words.
        QTest::newRow("the same runs with a space after each")
            << oneParagraph(QByteArray(letterRuns).replace("x", "x ")) << true;
        // 4 Mi characters in all.
        const auto chars = [&](qsizetype n) {
            QByteArray rtf = "{\\rtf1 ";
            const QByteArray line = words(199) + "\\par ";
            qsizetype count = 0;
            while (count + 200 < n) {
                rtf += line;
                count += 200;
            }
            return rtf + words(n - count) + "}";
        };
        QTest::newRow("4 Mi characters") << chars(RxRtf::MaxChars) << true;
        QTest::newRow("4 Mi characters and one more") << chars(RxRtf::MaxChars + 1) << false;
        // Paragraphs whose tallest characters add up to more than 250 000
        // paragraphs of 12 points: of 13 points, or of 1638 points.
        const auto tall = [](int halfPoints, int n) {
            QByteArray rtf = "{\\rtf1\\fs" + QByteArray::number(halfPoints) + " x";
            for (int i = 1; i < n; ++i)
                rtf += "\\par x";
            return rtf + "}";
        };
        // 250 000 × 13 = 3 250 000 points, more than the 3 000 000 that 250 000 paragraphs of 12
        // points add up to.
        QTest::newRow("250 000 paragraphs of 13 points") << tall(26, 250000) << false;
        // 1831 × 1638 = 2 999 178 points fits, while 1832 × 1638 = 3 000 816 does not.
        QTest::newRow("1831 paragraphs of 1638 points") << tall(3276, 1831) << true;
        QTest::newRow("1832 paragraphs of 1638 points") << tall(3276, 1832) << false;
        QTest::newRow("8192 fonts") << fonts(RxRtf::MaxFonts) << true;
        QTest::newRow("8193 fonts") << fonts(RxRtf::MaxFonts + 1) << false;
        QTest::newRow("8192 colours") << colors(RxRtf::MaxColors) << true;
        QTest::newRow("8193 colours") << colors(RxRtf::MaxColors + 1) << false;
        QTest::newRow("8192 objects") << objects(RxRtf::MaxObjects) << true;
        QTest::newRow("8193 objects") << objects(RxRtf::MaxObjects + 1) << false;
        // Empty objects make none: 16 MiB of them are no more than one.
        QByteArray empty = "{\\rtf1 ";
        // The buffer grows in 9-byte "{\object}" groups until it reaches 16 MiB less 16 bytes.
        // That is about 1.86 million groups, far more than MaxObjects, so the row fits only
        // because classless objects are dropped.
        while (empty.size() < (qsizetype(16) << 20) - 16)
            empty += "{\\object}";
        QTest::newRow("16 MiB of empty objects") << empty + "}" << true;
    }
    void standingLimits()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(bool, fits);
        RxRtf::Document doc;
        QString error;
        QCOMPARE(RxRtf::Read(rtf, doc, &error), fits);
        QCOMPARE(error.isEmpty(), fits);
    }

    void objects()
    {
        // \objw and \objh give the object's size, the hex in \objdata is decoded into its bytes,
        // and the \result picture is not read as text.
        const QByteArray rtf = "{\\rtf1 a{\\object\\objemb{\\*\\objclass Image}\\objw300\\objh150"
                               "{\\*\\objdata 0102ff}{\\result{\\pict x}}}b"
                               "{\\object{\\*\\objdata 00}}c}";
        RxRtf::Document doc;
        QVERIFY(RxRtf::Read(rtf, doc));
        // The object without a class cannot be made again and goes.
        QCOMPARE(doc.plainText(), QString("a") + QChar(0xFFFC) + "bc");
        QCOMPARE(doc.objects.size(), 1);
        const RxRtf::Run& run = doc.paragraphs.first().runs[1];
        // The run's object field is an index into doc.objects, and its text is U+FFFC.
        QCOMPARE(run.object, 0);
        QCOMPARE(doc.objects[0].className, QStringLiteral("Image"));
        QCOMPARE(doc.objects[0].data, QByteArray::fromHex("0102ff"));
        QCOMPARE(doc.objects[0].width, 300);
        QCOMPARE(doc.objects[0].height, 150);

        // An object's group that turns to another destination still ends
        // the object: with its class it is in the text, without it is none.
        QVERIFY(RxRtf::Read("{\\rtf1 a{\\object{\\*\\objclass B}\\object\\objdata 00}b"
                            "{\\object\\object{\\*\\objclass C}}c}",
                            doc));
        QCOMPARE(doc.plainText(), QString("a") + QChar(0xFFFC) + "bc");
        QCOMPARE(doc.objects.size(), 1);
        QCOMPARE(doc.objects[0].className, QStringLiteral("B"));
    }

    void writesWhatItReads()
    {
        // A coloured document of Thai and Latin text.
        RxRtf::Document doc;
        // Builds a run with every mask bit except weight, a 10-point size and automatic background
        // colour, so the only differences between runs are the ones chosen.
        const auto run = [](const QString& text, std::uint32_t color, std::uint32_t effects,
                            const QString& face, int charset) {
            RxRtf::Run r;
            r.text = text;
            r.format.dwMask = CFM_ALL & ~CFM_WEIGHT;
            r.format.dwEffects = effects | CFE_AUTOBACKCOLOR;
            r.format.crTextColor = color;
            r.format.yHeight = 200;
            r.format.szFaceName = face;
            r.format.bCharSet = std::uint8_t(charset);
            return r;
        };
        RxRtf::Paragraph first;
        first.format.dwMask = PFM_ALL;
        first.format.wAlignment = PFA_LEFT;
        first.runs << run(QStringLiteral("<nick> "), 0x0000FF, CFE_BOLD, "Tahoma", 222)
                   << run(QString::fromUtf8("สวัสดี {hi} \\ "), 0x008000, 0, "Tahoma", 222)
                   << run(QStringLiteral("http:#chan"), 0, CFE_AUTOCOLOR | CFE_UNDERLINE,
                          "Courier New", 0);
        RxRtf::Paragraph second = first;
        second.format.wAlignment = PFA_RIGHT;
        second.format.dxStartIndent = 200;
        second.format.dxOffset = 100;
        second.format.wNumbering = PFN_BULLET;
        // A surrogate pair and a tab test characters outside the basic plane and control-character
        // output.
        second.runs = {run(QString::fromUtf8("ไทย") + QChar(0xD83D) + QChar(0xDE00) + "\tx",
                           0xFF0000, CFE_ITALIC | CFE_STRIKEOUT, "DejaVu Sans", 1)};
        // An empty paragraph must survive the round trip; the size check below counts it.
        RxRtf::Paragraph empty;
        empty.format = first.format;
        doc.paragraphs << first << second << empty;

        const QByteArray rtf = RxRtf::Write(doc);
        QVERIFY(rtf.startsWith("{\\rtf1"));
        // Readers that know no \u see the Thai code page's bytes.
        QVERIFY(rtf.contains("\\u3626\\'ca"));
        RxRtf::Document back;
        QVERIFY(RxRtf::Read(rtf, back));
        QCOMPARE(back.paragraphs.size(), 3);
        QCOMPARE(back.plainText(), doc.plainText());
        QCOMPARE(runColors(back), runColors(doc));
        for (int p = 0; p < 3; ++p) {
            QCOMPARE(back.paragraphs[p].format, doc.paragraphs[p].format);
            QCOMPARE(back.paragraphs[p].runs, doc.paragraphs[p].runs);
        }
    }

    // Runs that come back to fonts and colours used before keep theirs:
    // each table entry is written once and numbered where it was first used.
    void fontsAndColoursUsedAgain()
    {
        RxRtf::Document doc;
        RxRtf::Paragraph p;
        p.format.dwMask = PFM_ALL;
        p.format.wAlignment = PFA_LEFT;
        // 7 and 300 share no factor, so the 600 runs use all 300 faces, each once with charset 0
        // and once with 222. Every neighbouring pair differs in face, so no runs merge.
        for (int i = 0; i < 600; ++i) {
            RxRtf::Run r;
            r.text = QString::number(i);
            r.format.dwMask = CFM_ALL & ~CFM_WEIGHT;
            r.format.yHeight = 200;
            r.format.szFaceName = QStringLiteral("Face %1").arg((i * 7) % 300);
            r.format.bCharSet = std::uint8_t(i < 300 ? 0 : 222);
            r.format.crTextColor = std::uint32_t((i * 13) % 250) << 8;
            r.format.crBackColor = std::uint32_t(i % 5);
            p.runs << r;
        }
        doc.paragraphs << p;
        const QByteArray rtf = RxRtf::Write(doc);
        // Each face and charset pair gets one table entry, even though each pair is used by
        // several runs' colours.
        QCOMPARE(rtf.count("\\fnil"), 600); // 300 faces, 2 character sets each
        RxRtf::Document back;
        QVERIFY(RxRtf::Read(rtf, back));
        QCOMPARE(back.paragraphs.first().runs, doc.paragraphs.first().runs);
    }

    void objectsLeftOutOnRequest()
    {
        RxRtf::Document doc;
        RxRtf::Paragraph p;
        RxRtf::Run text;
        text.text = QStringLiteral("x");
        RxRtf::Run object;
        object.text = QString(QChar(0xFFFC));
        object.object = 0;
        p.runs << text << object;
        doc.paragraphs << p;
        doc.objects << RxRtf::Object{QStringLiteral("Image"), QByteArray("png"), 10, 10};
        // The second argument of Write decides whether objects are written out.
        QVERIFY(RxRtf::Write(doc, true).contains("\\objclass Image"));
        const QByteArray without = RxRtf::Write(doc, false);
        // With objects left out, neither the object group nor the U+FFFC run leaves any trace, so
        // only "x" reads back.
        QVERIFY(!without.contains("object"));
        RxRtf::Document back;
        QVERIFY(RxRtf::Read(without, back));
        QCOMPARE(back.plainText(), QStringLiteral("x"));
    }
};

// No application object is created, since these tests need no event loop or widgets.
QTEST_APPLESS_MAIN(TestRxRtf)
#include "test_rxrtf.moc"
