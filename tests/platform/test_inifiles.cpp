/*
 * Tests TIniFile and TRegIniFile. These read a whole ini or registry file into memory, let reads
 * see writes at once, and put changes on disk only at UpdateFile. Before each slot, init points
 * ini_ and reg_ into one shared temporary directory and removes any file a previous slot left. The
 * reading rows pin the parse rules: case-blind names, trimming, a single pair of quotes, and first
 * copy wins. The writing tests check that untouched bytes, line ends and file mode survive a
 * rewrite, that unusable entries throw EIniFileError, and that a writer killed mid-save by
 * killWriterMidSave leaves one whole layout.
 */
#include "platform/IniFiles.h"

#include "CrashWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stops the run with qFatal rather than letting a test go on against a partly written file.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

class TestIniFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // dir_ lives as long as the test object, so every slot and row uses the same directory; only
    // the two files are reset.
    QString ini_;
    QString reg_;

private slots:
    // QtTest calls init before each test function and before each data row, so every row starts
    // with neither file present.
    void init()
    {
        ini_ = dir_.filePath(QStringLiteral("test.INI"));
        reg_ = dir_.filePath(QStringLiteral("registry.reg"));
        QFile::remove(ini_);
        QFile::remove(reg_);
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("ident");
        QTest::addColumn<QString>("expected"); // "<none>": the default

        const QByteArray plain = "[Main]\r\nName=Value\r\n";
        QTest::newRow("plain") << plain << "Main"
                               << "Name"
                               << "Value";
        QTest::newRow("no case in names") << plain << "mAIN"
                                          << "NAME"
                                          << "Value";
        QTest::newRow("missing ident") << plain << "Main"
                                       << "Other"
                                       << "<none>";
        QTest::newRow("missing section") << plain << "Other"
                                         << "Name"
                                         << "<none>";
        // Blanks around the header name, ident and value are trimmed, but the blank inside "a b"
        // stays.
        QTest::newRow("blanks around") << QByteArray("  [ Main ]  \n  Name  =  a b  \n") << "Main"
                                       << "Name"
                                       << "a b";
        QTest::newRow("double quotes stripped") << QByteArray("[S]\nv=\"a b\"\n") << "S"
                                                << "v"
                                                << "a b";
        QTest::newRow("apostrophes stripped") << QByteArray("[S]\nv='x'\n") << "S"
                                              << "v"
                                              << "x";
        // Only the outer pair of matching quotes is removed, so the inner pair survives.
        QTest::newRow("one pair only") << QByteArray("[S]\nv=\"\"x\"\"\n") << "S"
                                       << "v"
                                       << "\"x\"";
        // Quotes that do not match are kept as written.
        QTest::newRow("mixed quotes kept") << QByteArray("[S]\nv=\"x'\n") << "S"
                                           << "v"
                                           << "\"x'";
        QTest::newRow("equals in value") << QByteArray("[S]\nv=a=b\n") << "S"
                                         << "v"
                                         << "a=b";
        QTest::newRow("empty value") << QByteArray("[S]\nv=\n") << "S"
                                     << "v"
                                     << "";
        QTest::newRow("comment is no entry") << QByteArray("[S]\n;v=1\n") << "S"
                                             << "v"
                                             << "<none>";
        // A line before the first header belongs to no section, so S has no v.
        QTest::newRow("before any section") << QByteArray("v=1\n[S]\n") << "S"
                                            << "v"
                                            << "<none>";
        // A line that starts with [ but lacks ] is not a header, so v=1 still belongs to S.
        QTest::newRow("header without bracket is text") << QByteArray("[S]\n[T\nv=1\n") << "S"
                                                        << "v"
                                                        << "1";
        // S appears twice, the second time as [s]. A value in both copies resolves to the first
        // copy, while a value only in the later copy is still found.
        QTest::newRow("first copy of a value wins")
            << QByteArray("[S]\nv=1\n[T]\nv=2\n[s]\nv=3\nw=4\n") << "S"
            << "v"
            << "1";
        QTest::newRow("later copy of a section read")
            << QByteArray("[S]\nv=1\n[T]\nv=2\n[s]\nv=3\nw=4\n") << "S"
            << "w"
            << "4";
        QTest::newRow("no final line end") << QByteArray("[S]\nv=last") << "S"
                                           << "v"
                                           << "last";
        // A CR alone separates lines, so w is parsed as its own entry even with no LF in the file.
        QTest::newRow("lone CR ends lines") << QByteArray("[S]\rv=1\rw=2") << "S"
                                            << "w"
                                            << "2";
        // A leading byte order mark does not stop the first header from being recognised.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[S]\nv=1\n") << "S"
                                         << "v"
                                         << "1";
        // A 200000-byte value does not swallow the line after it.
        QTest::newRow("long line")
            << QByteArray("[S]\nv=" + QByteArray(200000, 'x') + "\nw=1") << "S"
            << "w"
            << "1";
        // Non-ASCII bytes in the header and value must match the text given in the row.
        QTest::newRow("Thai bytes")
            << QByteArray("[\xc0\xd2\xc9\xd2]\nv=\xca\xc7\xd1\xca\xb4\xd5\n") << "ภาษา"
            << "v"
            << "สวัสดี";
        // Passing an explicit length keeps the bytes after the embedded NUL, which a C string
        // would cut off. The NUL survives inside the value, and the undefined byte still yields
        // one character rather than being dropped.
        QTest::newRow("NUL and undefined bytes")
            << QByteArray("[S]\nv=a\0b\xfc\n", 12) << "S"
            << "v" << QStringLiteral("a") + QChar(0) + QStringLiteral("b") + QChar(0xF7FC);
    }

    void reading()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, ident);
        QFETCH(QString, expected);
        writeAll(ini_, file);
        TIniFile ini(ini_);
        QVERIFY(ini.Readable());
        const QString none = QStringLiteral("<none>");
        QCOMPARE(ini.ReadString(section, ident, none), expected);
    }

    // ReadInteger accepts surrounding blanks. It falls back to the default for trailing junk and
    // for a number too large for int. ReadBool treats any nonzero number as true. Writes store
    // booleans as 1 and integers as decimal text, and reads see them before UpdateFile.
    void numbersAndBooleans()
    {
        writeAll(ini_, "[S]\nn= 42 \nneg=-7\nbad=12x\nbig=99999999999\non=1\noff=0\nyes=7\n");
        TIniFile ini(ini_);
        QCOMPARE(ini.ReadInteger("S", "n", 0), 42);
        QCOMPARE(ini.ReadInteger("S", "neg", 0), -7);
        QCOMPARE(ini.ReadInteger("S", "bad", 5), 5);
        QCOMPARE(ini.ReadInteger("S", "big", 5), 5);
        QCOMPARE(ini.ReadInteger("S", "missing", 5), 5);
        QVERIFY(ini.ReadBool("S", "on", false));
        QVERIFY(!ini.ReadBool("S", "off", true));
        QVERIFY(ini.ReadBool("S", "yes", false));
        QVERIFY(ini.ReadBool("S", "missing", true));
        ini.WriteBool("S", "flag", true);
        ini.WriteInteger("S", "n", -3);
        QCOMPARE(ini.ReadString("S", "flag", {}), QStringLiteral("1"));
        QCOMPARE(ini.ReadString("S", "n", {}), QStringLiteral("-3"));
    }

    // A file of another program keeps every line that nothing changed, byte
    // for byte; a new value joins the first copy of its section.
    void writingKeepsWhatItDoesNotTouch()
    {
        const QByteArray before = "; made elsewhere\r\n"
                                  "stray line\r\n"
                                  "[Main]\r\n"
                                  "  Name = old  \r\n"
                                  "Other=\xfc\xfd\r\n"
                                  "\r\n"
                                  "[Second]\r\n"
                                  "x=1\r\n"
                                  "[main]\r\n"
                                  "Dup=2";
        writeAll(ini_, before);
        {
            TIniFile ini(ini_);
            ini.WriteString("MAIN", "name", "new");
            ini.WriteString("Main", "Added", "a");
            ini.WriteString("Third", "t", "3");
            ini.UpdateFile();
        }
        // Only the Name line is rebuilt, trimmed and in the case the file used, because MAIN and
        // name match case-blind. Added joins the first [Main] copy after its last entry and before
        // the blank line. The unterminated Dup line gains CR LF, and [Third] is appended after a
        // blank line.
        QCOMPARE(readAll(ini_), QByteArray("; made elsewhere\r\n"
                                           "stray line\r\n"
                                           "[Main]\r\n"
                                           "Name=new\r\n"
                                           "Other=\xfc\xfd\r\n"
                                           "Added=a\r\n"
                                           "\r\n"
                                           "[Second]\r\n"
                                           "x=1\r\n"
                                           "[main]\r\n"
                                           "Dup=2\r\n"
                                           "\r\n"
                                           "[Third]\r\n"
                                           "t=3\r\n"));
    }

    // Each line keeps its own line end through a rewrite, whichever it is
    // (a lone CR too); new lines end as the file's first line does.
    void eachLineKeepsItsOwnEnd_data()
    {
        // Each row gives the bytes before, the ident written as x in section S, and the exact
        // bytes expected after UpdateFile.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("ident");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("mixed ends, a value changed")
            << QByteArray("[S]\nA=1\r\nB=2\rC=3\n") << "B" << QByteArray("[S]\nA=1\r\nB=x\rC=3\n");
        // The lone CR after A=a ends that line, so text is its own line. N is appended after it
        // with the first line's ending, CR LF.
        QTest::newRow("a lone CR stays one line end") << QByteArray("[S]\r\nA=a\rtext\r\n") << "N"
                                                      << QByteArray("[S]\r\nA=a\rtext\r\nN=x\r\n");
        QTest::newRow("a new line ends as the first")
            << QByteArray("[S]\nA=1\r\n") << "N" << QByteArray("[S]\nA=1\r\nN=x\n");
        // [S] ends with a lone CR, and the following CR LF ends an empty line. A's own CR LF is
        // kept when its value changes.
        QTest::newRow("CR before CR LF")
            << QByteArray("[S]\r\r\nA=1\r\n") << "A" << QByteArray("[S]\r\r\nA=x\r\n");
        QTest::newRow("only lone CRs")
            << QByteArray("[S]\rA=1\r") << "N" << QByteArray("[S]\rA=1\rN=x\r");
        QTest::newRow("a changed last line without an end")
            << QByteArray("[S]\r\nA=1") << "A" << QByteArray("[S]\r\nA=x");
        // The last line first gains an ending, the first line's LF, before N is appended.
        QTest::newRow("a line after the last one that had no end")
            << QByteArray("[S]\nA=1") << "N" << QByteArray("[S]\nA=1\nN=x\n");
        // An LF right after a lone CR would join them into one CR LF and a
        // line would be lost: the line made here ends differently.
        QTest::newRow("a blank line after a lone CR")
            << QByteArray("[T]\nx=1\rstray\r") << "N"
            << QByteArray("[T]\nx=1\rstray\r\r[S]\nN=x\n");
        // N=x would end in CR right before a blank line ending in LF, and the two would fuse into
        // one CR LF, so N=x ends in CR LF instead.
        QTest::newRow("a new line ending in CR before a blank line ending in LF")
            << QByteArray("[S]\rA=1\n\n[T]\r") << "N" << QByteArray("[S]\rA=1\nN=x\r\n\n[T]\r");
        // N goes after the last non-blank line of S, here the comment. The blank and
        // whitespace-only lines that close the section stay after it.
        QTest::newRow("a new value before the blank lines that end the section")
            << QByteArray("[S]\r\nA=1\r; note\n\r\n \r[T]\r\n") << "N"
            << QByteArray("[S]\r\nA=1\r; note\nN=x\r\n\r\n \r[T]\r\n");
        QTest::newRow("a changed value with other lines after it")
            << QByteArray("[S]\nA=1\r\r\n;c\rB=2") << "A" << QByteArray("[S]\nA=x\r\r\n;c\rB=2");
        // When S holds only blank lines, N goes straight after the header. The header's lone CR is
        // then followed by N rather than an LF, and N takes the first line's CR LF.
        QTest::newRow("a section of blank lines only")
            << QByteArray("\r\n\r[S]\r\r\n\n") << "N" << QByteArray("\r\n\r[S]\rN=x\r\n\r\n\n");
    }
    // Reopening proves the written bytes parse back to x, so no chosen ending merged or lost a
    // line.
    void eachLineKeepsItsOwnEnd()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, ident);
        QFETCH(QByteArray, after);
        writeAll(ini_, before);
        {
            TIniFile ini(ini_);
            ini.WriteString("S", ident, "x");
            ini.UpdateFile();
        }
        QCOMPARE(readAll(ini_), after);
        TIniFile again(ini_);
        QCOMPARE(again.ReadString("S", ident, {}), QStringLiteral("x"));
    }

    // EraseSection removes both the [Bar] and [bar] copies, case-blind. A later write makes a
    // fresh section, appended at the end after a blank line with the file's LF endings.
    void erasingTakesEveryCopyOfTheSection()
    {
        writeAll(ini_, "[Bar]\nButton1=a\n[Keep]\nk=1\n[bar]\nButton9=z\n");
        TIniFile ini(ini_);
        QVERIFY(ini.SectionExists("BAR"));
        ini.EraseSection("bar");
        QVERIFY(!ini.SectionExists("Bar"));
        ini.WriteString("Bar", "Button1", "b");
        QCOMPARE(ini.ReadSection("Bar"), QStringList{"Button1"});
        ini.UpdateFile();
        QCOMPARE(readAll(ini_), QByteArray("[Keep]\nk=1\n\n[Bar]\nButton1=b\n"));
    }

    // Each row is an entry that could not be written back as one line holding one entry, or would
    // not survive code page 874; WriteString must throw for every one.
    void unusableEntriesAreRefused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("ident");
        QTest::addColumn<QString>("value");
        QTest::newRow("LF in value") << "S"
                                     << "v"
                                     << "a\nb=1";
        QTest::newRow("CR in value") << "S"
                                     << "v"
                                     << "a\r[Other]";
        QTest::newRow("LF in ident") << "S"
                                     << "a\nb"
                                     << "1";
        QTest::newRow("equals in ident") << "S"
                                         << "a=b"
                                         << "1";
        QTest::newRow("ident as section") << "S"
                                          << "[T]"
                                          << "1";
        QTest::newRow("ident as comment") << "S"
                                          << ";x"
                                          << "1";
        // An ident of only blanks trims to empty.
        QTest::newRow("empty ident") << "S"
                                     << " "
                                     << "1";
        QTest::newRow("bracket in section") << "S]x"
                                            << "v"
                                            << "1";
        QTest::newRow("LF in section") << "S\n[T"
                                       << "v"
                                       << "1";
        QTest::newRow("empty section") << ""
                                       << "v"
                                       << "1";
        // The file is code page 874: these would read back as "?".
        QTest::newRow("value outside code page 874") << "S"
                                                     << "v" << QStringLiteral("caf\u00e9");
        QTest::newRow("ident outside code page 874") << "S" << QStringLiteral("\u4e2d") << "1";
        QTest::newRow("section outside code page 874") << QStringLiteral("S\U0001F600") << "v"
                                                       << "1";
    }

    // After the throw nothing is pending: UpdateFile leaves the file byte for byte as it was, and
    // S still lists only v.
    void unusableEntriesAreRefused()
    {
        QFETCH(QString, section);
        QFETCH(QString, ident);
        QFETCH(QString, value);
        writeAll(ini_, "[S]\nv=old\n");
        TIniFile ini(ini_);
        QVERIFY_THROWS_EXCEPTION(EIniFileError, ini.WriteString(section, ident, value));
        ini.UpdateFile();
        QCOMPARE(readAll(ini_), QByteArray("[S]\nv=old\n"));
        QCOMPARE(ini.ReadSection("S"), QStringList{"v"});
    }

    // With a folder where the file should be, the object still answers defaults and takes a write
    // in memory, but UpdateFile throws and the folder stays.
    void aFileThatCannotBeReadIsNeverWrittenOver()
    {
        QVERIFY(QDir().mkpath(ini_)); // a folder where the file should be
        TIniFile ini(ini_);
        QVERIFY(!ini.Readable());
        QCOMPARE(ini.ReadString("S", "v", "default"), QStringLiteral("default"));
        ini.WriteString("S", "v", "x");
        QVERIFY_THROWS_EXCEPTION(EIniFileError, ini.UpdateFile());
        QVERIFY(QFileInfo(ini_).isDir());
        QVERIFY(QDir(ini_).removeRecursively());
    }

    // A rewrite keeps the 0600 permission bits of the existing file.
    void writingKeepsTheFileMode()
    {
        writeAll(ini_, "[S]\nv=1\n");
        QVERIFY(::chmod(QFile::encodeName(ini_).constData(), 0600) == 0);
        TIniFile ini(ini_);
        ini.WriteString("S", "v", "2");
        ini.UpdateFile();
        struct stat st
        {};
        QVERIFY(::stat(QFile::encodeName(ini_).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    // An erase and the writes after it reach the file in one replacement: a
    // writer killed at any moment leaves one whole layout, never an erased
    // or half-written section.
    void aKilledWriterLeavesOneWholeLayout()
    {
        // Each round erases Bar and writes 1 + round % 5 buttons, each tagged with the round and
        // padded with 2000 characters so the saved file is large, plus Count. Round 7, for
        // example, gives 3 buttons whose values start with "7,".
        auto save = [this](int round) {
            TIniFile ini(ini_);
            ini.EraseSection("Bar");
            const int count = 1 + round % 5;
            for (int i = 1; i <= count; ++i)
                ini.WriteString("Bar", QStringLiteral("Button%1").arg(i),
                                QStringLiteral("%1,%2").arg(round).arg(QString(2000, u'x')));
            ini.WriteInteger("Bar", "Count", count);
            ini.UpdateFile();
        };
        writeAll(ini_, "[Other]\nkept=1\n");
        // save(0) gives the file a full Bar layout before any kill, so every read below finds one.
        save(0);
        for (int delay : {3, 7, 13, 29}) {
            // Each delay kills a writer at a different point of its save; whatever is then on disk
            // must be one whole layout, old or new.
            QVERIFY(killWriterMidSave(save, delay));
            TIniFile ini(ini_);
            QCOMPARE(ini.ReadString("Other", "kept", {}), QStringLiteral("1"));
            const int count = ini.ReadInteger("Bar", "Count", 0);
            QVERIFY(count >= 1 && count <= 5);
            const QStringList names = ini.ReadSection("Bar");
            // ReadSection lists the buttons plus Count, hence count + 1 names.
            QCOMPARE(names.size(), count + 1);
            const QString round = ini.ReadString("Bar", "Button1", {}).section(u',', 0, 0);
            for (int i = 1; i <= count; ++i)
                QCOMPARE(ini.ReadString("Bar", QStringLiteral("Button%1").arg(i), {})
                             .section(u',', 0, 0),
                         round);
            // Count and the button tags must come from the same round: round r wrote 1 + r % 5
            // buttons.
            QCOMPARE(1 + round.toInt() % 5, count);
        }
    }

    // ---- The registry as an ini file ----

    void registrySectionsAreKeys()
    {
        {
            // false opens the registry for writing; the true used later opens it read-only, where
            // writes throw as readOnlyRegistryRefusesChanges shows.
            TRegIniFile reg("Software\\Brevant Test", RegRoot::HKEY_CURRENT_USER, false, reg_);
            reg.WriteString("TF_Test", "NormPos", "\"quoted\"");
            reg.WriteInteger("TF_Test", "ShowCmd", 3);
            // A backslash in a section name makes a subkey of TF_Test.
            reg.WriteBool("TF_Test\\Bar", "On", true);
            // Changes are seen before they are written.
            QCOMPARE(reg.ReadInteger("tf_test", "showcmd", 0), 3);
            QCOMPARE(reg.ReadString("TF_Test", "ShowCmd", {}), QStringLiteral("3"));
            QVERIFY(!QFile::exists(reg_));
            reg.UpdateFile();
        }
        // TRegistry reads the saved file directly. Sections are keys under the root path, integers
        // keep their integer type, and strings keep their quotes.
        TRegistry raw(reg_);
        raw.RootKey = RegRoot::HKEY_CURRENT_USER;
        QVERIFY(raw.OpenKey("\\Software\\Brevant Test\\TF_Test", false));
        QCOMPARE(raw.GetDataType("ShowCmd"), RegDataType::rdInteger);
        QCOMPARE(raw.ReadString("NormPos"), QStringLiteral("\"quoted\"")); // no quoting rule
        // Raw string values test TRegIniFile's integer reads: numeric text converts, and other
        // text falls back to the default.
        raw.WriteString("Text", "12");
        raw.WriteString("Word", "twelve");
        QVERIFY(raw.OpenKey("\\Software\\Brevant Test\\TF_Test\\Bar", false));
        QCOMPARE(raw.ReadInteger("On"), 1);

        TRegIniFile reg("Software\\Brevant Test", RegRoot::HKEY_CURRENT_USER, true, reg_);
        QCOMPARE(reg.ReadInteger("TF_Test", "Text", 0), 12);
        QCOMPARE(reg.ReadInteger("TF_Test", "Word", 5), 5);
        QVERIFY(reg.ReadBool("TF_Test\\Bar", "On", false));
        QCOMPARE(reg.ReadString("TF_Test", "NormPos", {}), QStringLiteral("\"quoted\""));
        QCOMPARE(reg.ReadString("Missing", "x", "d"), QStringLiteral("d"));
        // The other hive holds none of it.
        TRegIniFile machine("Software\\Brevant Test", RegRoot::HKEY_LOCAL_MACHINE, true, reg_);
        // Keys written under HKEY_CURRENT_USER are absent from HKEY_LOCAL_MACHINE in the same
        // file.
        QCOMPARE(machine.ReadInteger("TF_Test", "ShowCmd", -1), -1);
    }

    // Opened read-only, writing and erasing both throw. With nothing pending, UpdateFile does not
    // create the file.
    void readOnlyRegistryRefusesChanges()
    {
        TRegIniFile reg("Software\\Brevant Test", RegRoot::HKEY_LOCAL_MACHINE, true, reg_);
        QVERIFY_THROWS_EXCEPTION(EIniFileError, reg.WriteString("S", "v", "1"));
        QVERIFY_THROWS_EXCEPTION(EIniFileError, reg.EraseSection("S"));
        reg.UpdateFile();
        QVERIFY(!QFile::exists(reg_)); // reading created nothing
    }

    // EraseSection on Bar also drops its subkeys Sub and Gone. Only what is written afterwards,
    // including the new Bar\Sub value, remains after the save.
    void registryEraseKeepsOnlyWhatWasWrittenAgain()
    {
        {
            TRegIniFile reg("Software\\T", RegRoot::HKEY_CURRENT_USER, false, reg_);
            for (int i = 1; i <= 4; ++i)
                reg.WriteString("Bar", QStringLiteral("Button%1").arg(i), "old");
            reg.WriteString("Bar\\Sub", "x", "old");
            reg.WriteString("Bar\\Gone", "y", "old");
            reg.WriteString("Keep", "k", "1");
            reg.UpdateFile();
        }
        TRegIniFile reg("Software\\T", RegRoot::HKEY_CURRENT_USER, false, reg_);
        reg.EraseSection("bar");
        QCOMPARE(reg.ReadString("Bar", "Button3", "none"), QStringLiteral("none"));
        QVERIFY(!reg.SectionExists("Bar"));
        reg.WriteString("Bar", "Button1", "new");
        reg.WriteString("Bar\\Sub", "z", "new");
        QCOMPARE(reg.ReadSection("Bar"), QStringList{"Button1"});
        reg.UpdateFile();

        TRegIniFile after("Software\\T", RegRoot::HKEY_CURRENT_USER, true, reg_);
        QCOMPARE(after.ReadSection("Bar"), QStringList{"Button1"});
        QCOMPARE(after.ReadString("Bar", "Button1", {}), QStringLiteral("new"));
        QCOMPARE(after.ReadSection("Bar\\Sub"), QStringList{"z"});
        QVERIFY(!after.SectionExists("Bar\\Gone"));
        QCOMPARE(after.ReadString("Keep", "k", {}), QStringLiteral("1"));

        // Erasing with no writes after it leaves no Bar key at all in the saved file.
        TRegIniFile erase("Software\\T", RegRoot::HKEY_CURRENT_USER, false, reg_);
        erase.EraseSection("Bar");
        erase.UpdateFile();
        QVERIFY(!TRegIniFile("Software\\T", RegRoot::HKEY_CURRENT_USER, true, reg_)
                     .SectionExists("Bar"));
    }

    // An erase and the writes after it reach the registry file in one
    // replacement: a writer killed at any moment leaves one whole layout.
    void aKilledRegistryWriterLeavesOneWholeLayout()
    {
        // Like the ini crash test, but each round writes 1 + round % 4 buttons holding just the
        // round number. Other is rewritten every round, so it must survive every kill.
        auto save = [this](int round) {
            TRegIniFile reg("Software\\Crash", RegRoot::HKEY_CURRENT_USER, false, reg_);
            reg.EraseSection("Bar");
            const int count = 1 + round % 4;
            for (int i = 1; i <= count; ++i)
                reg.WriteString("Bar", QStringLiteral("Button%1").arg(i), QString::number(round));
            reg.WriteInteger("Bar", "Count", count);
            reg.WriteString("Other", "kept", "1");
            reg.UpdateFile();
        };
        // save(3) seeds a full layout of 4 buttons before the kills.
        save(3);
        for (int delay : {5, 11, 23, 37}) {
            QVERIFY(killWriterMidSave(save, delay));
            TRegIniFile reg("Software\\Crash", RegRoot::HKEY_CURRENT_USER, true, reg_);
            QCOMPARE(reg.ReadString("Other", "kept", {}), QStringLiteral("1"));
            const int count = reg.ReadInteger("Bar", "Count", 0);
            QVERIFY(count >= 1 && count <= 4);
            QCOMPARE(reg.ReadSection("Bar").size(), count + 1);
            const QString round = reg.ReadString("Bar", "Button1", {});
            for (int i = 1; i <= count; ++i)
                QCOMPARE(reg.ReadString("Bar", QStringLiteral("Button%1").arg(i), {}), round);
            QCOMPARE(1 + round.toInt() % 4, count);
        }
    }
};

QTEST_GUILESS_MAIN(TestIniFiles)
#include "test_inifiles.moc"
