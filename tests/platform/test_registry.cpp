/*
 * Exercises TRegistry, which keeps registry keys and values in a REGEDIT4-style text file, along
 * with TRegIniFile and RegistryStore over the same format. init points file_ at a fresh path in a
 * temporary directory shared by all tests. openedAt yields a TRegistry with a key opened for
 * writing. The tests check what the file keeps through rewrites, writers sharing the file, killed
 * saves, unreadable files and a lock held elsewhere, and which names and reads are refused.
 */
#include "platform/Registry.h"

#include "platform/IniFiles.h"

#include "CrashWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Reset by init before every test. dir_ lives as long as the object, so only the file, not the
    // folder, starts afresh each time.
    QString file_;

    // Create is passed as true, so missing keys along the path are made. A failure aborts the
    // whole run through qFatal instead of failing one test.
    TRegistry openedAt(const QString& key, RegRoot root = RegRoot::HKEY_LOCAL_MACHINE)
    {
        TRegistry reg(file_);
        reg.RootKey = root;
        if (!reg.OpenKey(key, true))
            qFatal("cannot open %s", qPrintable(key));
        return reg;
    }

private slots:
    void init()
    {
        file_ = dir_.filePath(QStringLiteral("sub/registry.reg"));
        // The temporary directory is shared by every test, so the file left by the previous test
        // is removed here.
        QFile::remove(file_);
    }

    void valuesSurviveTheFile()
    {
        // Quotes, backslashes, a line break, a tab, a control character and non-ASCII text all
        // need escaping in the quoted form, so this one value checks every escape.
        const QString tricky = QStringLiteral("เว็บ \"quoted\" back\\slash\nline\ttab\x01");
        {
            // The writer lives in its own block, so it is destroyed before a second TRegistry
            // reads the file back.
            TRegistry reg = openedAt(QStringLiteral("Software\\Talvik_Software\\Korvisto"));
            reg.WriteString(QStringLiteral("Text"), tricky);
            // An empty value name is a value of its own, read back by the empty name.
            reg.WriteString(QString(), QStringLiteral("default"));
            reg.WriteInteger(QStringLiteral("Number"), -5);
            reg.WriteBinaryData(QStringLiteral("Bytes"), QByteArray("\x6a\x03\x00\x00", 4));
        }
        TRegistry reg(file_);
        reg.RootKey = RegRoot::HKEY_LOCAL_MACHINE;
        // Key paths and value names match without regard to case, so the differently cased path
        // and names below still reach the values written above.
        QVERIFY(reg.OpenKey(QStringLiteral("software\\TALVIK_SOFTWARE\\korvisto"), false));
        QCOMPARE(reg.ReadString(QStringLiteral("text")), tricky);
        QCOMPARE(reg.ReadString(QString()), QStringLiteral("default"));
        QCOMPARE(reg.ReadInteger(QStringLiteral("NUMBER")), -5);
        QCOMPARE(reg.ReadBinaryData(QStringLiteral("bytes")), QByteArray("\x6a\x03\x00\x00", 4));
        QCOMPARE(reg.GetDataType(QStringLiteral("Bytes")), RegDataType::rdBinary);
        // A missing value reports rdUnknown and reads as an empty string. ReadInteger, by
        // contrast, raises on a missing value.
        QCOMPARE(reg.GetDataType(QStringLiteral("Missing")), RegDataType::rdUnknown);
        QCOMPARE(reg.ReadString(QStringLiteral("Missing")), QString());
        // The same names under the other hive are other values.
        reg.RootKey = RegRoot::HKEY_CURRENT_USER;
        reg.CloseKey();
        // Without create the key is not found under HKEY_CURRENT_USER, although it was written
        // under HKEY_LOCAL_MACHINE.
        QVERIFY(!reg.OpenKey(QStringLiteral("Software\\Talvik_Software"), false));
    }

    void namesCompareWithoutCaseAndKeepTheirFirstSpelling()
    {
        TRegistry reg = openedAt(QStringLiteral("Software\\Korvisto"));
        reg.WriteString(QStringLiteral("ToolbarAlign"), QStringLiteral("bottom"));
        // This write differs only in case, so it replaces the value but keeps the name as first
        // spelled.
        reg.WriteString(QStringLiteral("ToolBarAlign"), QStringLiteral("top"));
        QCOMPARE(reg.GetValueNames(), QStringList{QStringLiteral("ToolbarAlign")});
        QCOMPARE(reg.ReadString(QStringLiteral("TOOLBARALIGN")), QStringLiteral("top"));
        // A relative path opens under the current key. CurrentPath reports the joined path without
        // a leading backslash.
        QVERIFY(reg.OpenKey(QStringLiteral("Sub"), true));
        QCOMPARE(reg.CurrentPath(), QStringLiteral("Software\\Korvisto\\Sub"));
        // A leading backslash makes the path start from the root key, whatever key is open now.
        QVERIFY(reg.KeyExists(QStringLiteral("\\SOFTWARE\\korvisto")));
    }

    void keysOpenOnlyWhenAskedToCreate()
    {
        TRegistry reg(file_);
        reg.RootKey = RegRoot::HKEY_LOCAL_MACHINE;
        QVERIFY(reg.OpenKey(QStringLiteral("Software"), false)); // every machine has it
        // Without create a missing key is simply not opened, and nothing is written.
        QVERIFY(!reg.OpenKey(QStringLiteral("Microsoft"), false));
        QVERIFY(!QFile::exists(file_)); // looking writes nothing
        // Relative to the open Software key, create makes both missing levels at once.
        QVERIFY(reg.OpenKey(QStringLiteral("Microsoft\\Internet Explorer"), true));
        reg.CloseKey();
        QVERIFY(reg.KeyExists(QStringLiteral("Software\\Microsoft\\Internet Explorer")));
        // After CloseKey no key is open, so a write has nowhere to go and raises
        // ERegistryException.
        QVERIFY_THROWS_EXCEPTION(ERegistryException,
                                 reg.WriteString(QStringLiteral("x"), QStringLiteral("y")));
    }

    void valuesAndKeysCanBeDeleted()
    {
        TRegistry reg = openedAt(QStringLiteral("Software\\A\\B"));
        reg.WriteString(QStringLiteral("One"), QStringLiteral("1"));
        reg.WriteString(QStringLiteral("Two"), QStringLiteral("2"));
        // DeleteValue matches without regard to case and reports whether it removed anything, so
        // deleting the same value again returns false.
        QVERIFY(reg.DeleteValue(QStringLiteral("ONE")));
        QVERIFY(!reg.DeleteValue(QStringLiteral("One")));
        QCOMPARE(reg.GetValueNames(), QStringList{QStringLiteral("Two")});
        reg.CloseKey();
        // Deleting the lower-cased A removes it along with its subkey B. Deleting it again returns
        // false.
        QVERIFY(reg.DeleteKey(QStringLiteral("Software\\a")));
        QVERIFY(!reg.KeyExists(QStringLiteral("Software\\A\\B")));
        QVERIFY(!reg.DeleteKey(QStringLiteral("Software\\A")));
    }

    // A key's name stands in its section line as it is: a name with a line
    // break would end the line and put what follows it into the file as
    // lines of its own. Such a key is never there and cannot be made.
    void keyNamesTheFileCannotHoldAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a line break") << QStringLiteral("a\nb");
        QTest::newRow("a section after a line break")
            << QStringLiteral("x]\n\"Injected\"=\"1\"\n[HKEY_LOCAL_MACHINE\\Software\\Evil");
        // A lone high surrogate has no UTF-8 encoding, so the name could not be written to the
        // file as it stands.
        QTest::newRow("half a surrogate pair") << QString(QChar(0xD800));
    }
    void keyNamesTheFileCannotHoldAreRefused()
    {
        QFETCH(QString, name);
        // The seed value makes the file exist with known bytes, which every refused call below
        // must leave untouched.
        TRegistry seed = openedAt(QStringLiteral("Software\\Kept"));
        seed.WriteString(QStringLiteral("Value"), QStringLiteral("1"));
        const QByteArray before = readAll(file_);
        TRegistry reg(file_);
        reg.RootKey = RegRoot::HKEY_LOCAL_MACHINE;
        // Opening with create, testing and deleting all fail for such a name instead of raising.
        QVERIFY(!reg.OpenKey(QStringLiteral("Software\\") + name, true));
        QVERIFY(!reg.KeyExists(QStringLiteral("Software\\") + name));
        QVERIFY(!reg.DeleteKey(QStringLiteral("Software\\") + name));
        QCOMPARE(readAll(file_), before);
        // TRegIniFile on the same file and key must refuse the name as a section, raising
        // EIniFileError from both the string and the integer write.
        TRegIniFile ini(QStringLiteral("Software\\Kept"), RegRoot::HKEY_LOCAL_MACHINE, false,
                        file_);
        QVERIFY_THROWS_EXCEPTION(EIniFileError,
                                 ini.WriteString(name, QStringLiteral("I"), QStringLiteral("v")));
        QVERIFY_THROWS_EXCEPTION(EIniFileError, ini.WriteInteger(name, QStringLiteral("I"), 1));
        // Flushing after the refused writes must also leave the bytes unchanged.
        ini.UpdateFile();
        QCOMPARE(readAll(file_), before);
    }

    // Every hive holds "Software", as every machine's registry does: it is
    // never deleted, and neither is what it holds through it.
    void theSoftwareKeyStays()
    {
        TRegistry reg = openedAt(QStringLiteral("Software\\A"));
        reg.WriteString(QStringLiteral("One"), QStringLiteral("1"));
        reg.CloseKey();
        // Even from the root with a leading backslash, DeleteKey returns false instead of raising,
        // and A keeps its value.
        QVERIFY(!reg.DeleteKey(QStringLiteral("\\Software")));
        QVERIFY(reg.KeyExists(QStringLiteral("\\Software\\A")));
        QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\A"), false));
        QCOMPARE(reg.ReadString(QStringLiteral("One")), QStringLiteral("1"));
    }

    void readingTheWrongTypeRaises()
    {
        TRegistry reg = openedAt(QStringLiteral("Software\\A"));
        // ReadString on an integer, ReadInteger on a string and ReadInteger on a missing value all
        // raise. ReadString on a missing value does not raise; it returns an empty string.
        reg.WriteInteger(QStringLiteral("N"), 1);
        reg.WriteString(QStringLiteral("S"), QStringLiteral("1"));
        QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadString(QStringLiteral("N")));
        QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadInteger(QStringLiteral("S")));
        QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadInteger(QStringLiteral("Missing")));
    }

    void writersSharingTheFileKeepEachOthersValues()
    {
        // Two objects on one file at different keys. Each save must merge with what the other
        // wrote, not replace the file with only its own values.
        TRegistry browser = openedAt(QStringLiteral("Software\\Talvik_Software\\Korvisto"));
        TRegistry plugin = openedAt(QStringLiteral("Software\\Talvik_Software\\Zentrel"));
        browser.WriteString(QStringLiteral("StartMode"), QStringLiteral("2"));
        plugin.WriteString(QStringLiteral("Port"), QStringLiteral("6667"));
        browser.WriteString(QStringLiteral("UseCC"), QStringLiteral("0"));
        QCOMPARE(plugin.ReadString(QStringLiteral("Port")), QStringLiteral("6667"));
        // A third object opened later reads both of browser's writes, even though plugin wrote
        // between them.
        TRegistry reader = openedAt(QStringLiteral("Software\\Talvik_Software\\Korvisto"));
        QCOMPARE(reader.ReadString(QStringLiteral("StartMode")), QStringLiteral("2"));
        QCOMPARE(reader.ReadString(QStringLiteral("UseCC")), QStringLiteral("0"));
        // A reader sees what another writer changed since it last looked.
        plugin.CloseKey();
        // plugin reopens on browser's key. Its write must be what browser reads next, although
        // browser wrote UseCC itself before.
        QVERIFY(plugin.OpenKey(QStringLiteral("Software\\Talvik_Software\\Korvisto"), false));
        plugin.WriteString(QStringLiteral("UseCC"), QStringLiteral("1"));
        QCOMPARE(browser.ReadString(QStringLiteral("UseCC")), QStringLiteral("1"));

        struct stat st
        {};
        QCOMPARE(::stat(QFile::encodeName(file_).constData(), &st), 0);
        // The file is readable and writable by its owner only.
        QCOMPARE(st.st_mode & 0777, 0600u);
    }

    void textFormIsReadable()
    {
        TRegistry reg = openedAt(QStringLiteral("Software\\Talvik_Software\\Korvisto"));
        reg.WriteString(QStringLiteral("Favorite"), QStringLiteral("เว็บในไทย"));
        reg.WriteInteger(QStringLiteral("N"), 255);
        QFile f(file_);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // The file begins with the REGEDIT4 header and uses bare newlines. Sections appear as
        // [hive\path], strings are quoted UTF-8, and integers are dword with eight hex digits, so
        // 255 shows as 000000ff.
        QVERIFY(text.startsWith(QStringLiteral("REGEDIT4\n")));
        QVERIFY(text.contains(
            QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Talvik_Software\\Korvisto]\n"
                           "\"Favorite\"=\"เว็บในไทย\"\n\"N\"=dword:000000ff\n")));
    }

    void aKilledWriterLeavesTheOldFileWhole()
    {
        // The two values differ in length and letter, so a torn save would leave a value equal to
        // neither. The message below reports the length that was found.
        const QString a(100000, QChar('a'));
        const QString b(150000, QChar('b'));
        {
            TRegistry reg = openedAt(QStringLiteral("Software\\Crash"));
            reg.WriteString(QStringLiteral("Other"), QStringLiteral("kept"));
            reg.WriteString(QStringLiteral("Big"), a);
        }
        // Each delay goes to killWriterMidSave, which must report a kill. The writer picks a or b
        // by the parity of its round number, so whichever save is cut off, one whole value must
        // remain.
        for (int delay : {3, 7, 13, 21}) {
            const bool killed = killWriterMidSave(
                [&](int round) {
                    TRegistry reg(file_);
                    reg.RootKey = RegRoot::HKEY_LOCAL_MACHINE;
                    reg.OpenKey(QStringLiteral("Software\\Crash"), false);
                    reg.WriteString(QStringLiteral("Big"), round % 2 ? a : b);
                },
                delay);
            QVERIFY(killed);
            TRegistry reg(file_);
            reg.RootKey = RegRoot::HKEY_LOCAL_MACHINE;
            QVERIFY(reg.OpenKey(QStringLiteral("Software\\Crash"), false));
            const QString big = reg.ReadString(QStringLiteral("Big"));
            QVERIFY2(big == a || big == b, qPrintable(QString::number(big.size())));
            // A value the killed saves never touched must survive each of them.
            QCOMPARE(reg.ReadString(QStringLiteral("Other")), QStringLiteral("kept"));
        }
    }

    // Hand edits, values of types this reader does not know and sections of
    // other hives are kept as they stand through every rewrite.
    void linesNotUnderstoodAreKept()
    {
        const QByteArray unknownValue = "\"Path\"=hex(2):25,00,54,00";
        const QByteArray handEdit = "Colour = red";
        // A trailing backslash continues the value on the next line, so these two lines form one
        // value.
        const QByteArray continued = "\"Big\"=hex:00,01,\\";
        const QByteArray continuation = "  02,03";
        // A lone \xe9 byte is not valid UTF-8.
        const QByteArray notUtf8 = "\"Name\"=\"caf\xe9\"";
        const QByteArray badEscape = "\"Esc\"=\"a\\qb\"";
        const QByteArray foreign = "[HKEY_CLASSES_ROOT\\.txt]\r\n@=\"txtfile\"\r\n; their comment";
        QDir().mkpath(QFileInfo(file_).absolutePath());
        QFile f(file_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The whole file uses CRLF endings, and each kept line must still end in CRLF after the
        // program rewrites it.
        f.write("REGEDIT4\r\n; written by hand\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\A]\r\n"
                "\"Known\"=\"yes\"\r\n" +
                unknownValue + "\r\n" + handEdit + "\r\n" + continued + "\r\n" + continuation +
                "\r\n" + notUtf8 + "\r\n" + badEscape + "\r\n\r\n" + foreign + "\r\n");
        f.close();
        {
            TRegistry reg = openedAt(QStringLiteral("Software\\A"));
            QCOMPARE(reg.ReadString(QStringLiteral("Known")), QStringLiteral("yes"));
            // Path has a type the reader does not know: it reports rdUnknown and raises on
            // ReadString, yet it is still listed among the names.
            QCOMPARE(reg.GetDataType(QStringLiteral("Path")), RegDataType::rdUnknown);
            QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadString(QStringLiteral("Path")));
            // A line that is not UTF-8 has no name to go by.
            QCOMPARE(reg.GetValueNames(), (QStringList{"Known", "Path", "Big", "Esc"}));
            // These writes rewrite the file, and every line read above must survive byte for byte.
            reg.WriteString(QStringLiteral("Added"), QStringLiteral("1"));
            reg.WriteString(QStringLiteral("Known"), QStringLiteral("still"));
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        f.close();
        for (const QByteArray& line : {QByteArray("; written by hand"), unknownValue, handEdit,
                                       continued, continuation, notUtf8, badEscape, foreign})
            QVERIFY2(text.contains(line + "\r\n"), line.constData());
        // Values written by the program end in a bare newline, even within a CRLF file.
        QVERIFY(text.contains("\"Known\"=\"still\"\n"));
        QVERIFY(text.contains("\"Added\"=\"1\"\n"));
        // Written over by the program, a value is the program's again.
        TRegistry reg = openedAt(QStringLiteral("Software\\A"));
        // Writing an integer over the unknown Path replaces its line, so the hex(2) text leaves
        // the file.
        reg.WriteInteger(QStringLiteral("Path"), 7);
        QCOMPARE(reg.ReadInteger(QStringLiteral("Path")), 7);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains(unknownValue));
    }

    void textRoundTrips_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("plain") << QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\X]\n"
                                             "\"a\"=\"b\"\n@=dword:0000002a\n\"h\"=hex:01,ff\n");
        QTest::newRow("values under a hive") << QByteArray("[HKEY_CURRENT_USER]\n\"top\"=\"1\"\n");
        QTest::newRow("no hive") << QByteArray("[]\n\"lost\"=\"no\"\n[\\\\]\nx\n");
        QTest::newRow("garbage first") << QByteArray("\xff\xfe junk\n[HKEY_LOCAL_MACHINE\\S]\n=\n");
        QTest::newRow("duplicate") << QByteArray("[HKEY_LOCAL_MACHINE\\S]\n\"v\"=\"1\"\n"
                                                 "\"V\"=unknown:1\n");
    }
    void textRoundTrips()
    {
        QFETCH(QByteArray, text);
        // Parse then serialize may normalise the text once. Doing it again must give the same
        // bytes, so later rewrites never drift. The rows cover values under a bare hive, sections
        // naming no hive, leading bytes that are not UTF-8, and a name repeated in another case.
        const QByteArray once = RegistryStore::parse(text).serialize();
        QCOMPARE(RegistryStore::parse(once).serialize(), once);
    }

    // A file that is there but cannot be read is never written over: it is
    // moved aside whole before anything is written, and the program is told.
    void anUnreadableFileIsKeptAside()
    {
        // Drains notices left by earlier tests, so the counts below start from zero.
        TRegistry::TakeNotices();
        // A folder where the file should be: it cannot be read, not even by
        // root.
        QVERIFY(QDir().mkpath(file_));
        // The file inside lets the test check later that the folder was moved whole.
        QVERIFY(QFile(file_ + "/inside").open(QIODevice::WriteOnly));
        TRegistry reg(file_);
        reg.RootKey = RegRoot::HKEY_LOCAL_MACHINE;
        // Reading fails quietly: the key is reported missing, and exactly one notice says the file
        // cannot be read.
        QVERIFY(!reg.KeyExists(QStringLiteral("Software\\A")));
        QStringList notices = TRegistry::TakeNotices();
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices[0].contains("cannot be read"));
        // The first write moves the folder aside to the path with .bak appended, then saves. The
        // second notice names that path.
        QVERIFY(reg.OpenKey(QStringLiteral("Software\\A"), true));
        reg.WriteString(QStringLiteral("New"), QStringLiteral("1"));
        notices = TRegistry::TakeNotices();
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices[0].contains(file_ + ".bak"));
        QVERIFY(QFile::exists(file_ + ".bak/inside"));
        // A fresh object with no key open reads an empty string instead of raising.
        QCOMPARE(TRegistry(file_).ReadString(QStringLiteral("x")), QString());
        TRegistry again(file_);
        again.RootKey = RegRoot::HKEY_LOCAL_MACHINE;
        QVERIFY(again.OpenKey(QStringLiteral("Software\\A"), false));
        QCOMPARE(again.ReadString(QStringLiteral("New")), QStringLiteral("1"));
        // The moved folder is removed, so it does not linger for later tests in the shared
        // directory.
        QDir(file_ + ".bak").removeRecursively();
    }

    // Another program holding the lock costs a bounded wait: the write fails
    // with a clear error, the value stays in memory, and the next write that
    // gets the lock saves it too.
    void aLockHeldElsewhereFailsTheWriteButKeepsTheValue()
    {
        {
            TRegistry reg = openedAt(QStringLiteral("Software\\A"));
            reg.WriteString(QStringLiteral("Before"), QStringLiteral("1"));
        }
        // Opened without O_CREAT, so the earlier write must have left the lock file in place. An
        // exclusive flock on it blocks this program's saves.
        const int holder =
            ::open(QFile::encodeName(file_ + ".lock").constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(holder >= 0);
        QCOMPARE(::flock(holder, LOCK_EX), 0);
        TRegistry reg = openedAt(QStringLiteral("Software\\A"));
        QElapsedTimer t;
        t.start();
        try {
            reg.WriteString(QStringLiteral("During"), QStringLiteral("2"));
            QFAIL("no exception");
        } catch (const ERegistryException& e) {
            QVERIFY2(QByteArray(e.what()).contains("locked by another program"), e.what());
        }
        // The write gives up after about LockWaitMs. The extra 3000 ms is slack for a slow
        // machine.
        QVERIFY(t.elapsed() < TRegistry::LockWaitMs + 3000);
        // Kept in memory: every reader of this program sees it...
        QCOMPARE(reg.ReadString(QStringLiteral("During")), QStringLiteral("2"));
        // A separate TRegistry in the same process sees the unsaved value as well.
        QCOMPARE(openedAt(QStringLiteral("Software\\A")).ReadString(QStringLiteral("During")),
                 QStringLiteral("2"));
        QFile f(file_);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file itself does not yet hold During.
        QVERIFY(!f.readAll().contains("During"));
        f.close();
        ::close(holder);
        // ...and the next write saves it.
        reg.WriteString(QStringLiteral("After"), QStringLiteral("3"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // The first save that gets the lock writes Before, the pending During and After together.
        QVERIFY(text.contains("\"Before\"=\"1\"") && text.contains("\"During\"=\"2\"") &&
                text.contains("\"After\"=\"3\""));
    }
};

QTEST_GUILESS_MAIN(TestRegistry)
#include "test_registry.moc"
