// Saves through every writer of the platform layer (a file replaced whole,
// line files, ini files, the registry) keep what the user made of the file:
// its permission bits and the symbolic link that leads to it; new files
// take their kind's mode, or what the starting umask leaves; paths that end
// nowhere a file can be written are refused and left as they were.
#include "platform/AtomicFile.h"
#include "platform/IniFiles.h"
#include "platform/LineFile.h"
#include "platform/Registry.h"

#include "SavedFile.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum Writer { Atomic, Lines, Ini, Registry };

struct WriterKind
{
    const char* name;
    // What the file held before, in the writer's own form.
    QByteArray old;
    // The mode of a new file of this kind; 0 for the umask's.
    mode_t newMode;
    std::function<bool(const QString&)> write;
};

const WriterKind& writer(int w)
{
    static const WriterKind kinds[] = {
        {"AtomicFile", "old\r\n", 0,
         [](const QString& path) { return AtomicFile::write(path, SavedFile::Marker); }},
        {"LineFile", "old\r\n", 0,
         [](const QString& path) {
             return LineFile::write(path, {QString::fromLatin1(SavedFile::Marker)});
         }},
        {"TIniFile", "[Old]\r\nA=1\r\n", 0,
         [](const QString& path) {
             try {
                 TIniFile ini(path);
                 ini.WriteString(QStringLiteral("Section"), QStringLiteral("Ident"),
                                 QString::fromLatin1(SavedFile::Marker));
                 ini.UpdateFile();
                 return true;
             } catch (const EIniFileError&) {
                 return false;
             }
         }},
        {"TRegistry", "REGEDIT4\r\n", 0600,
         [](const QString& path) {
             try {
                 TRegistry reg(path);
                 reg.RootKey = RegRoot::HKEY_LOCAL_MACHINE;
                 if (!reg.OpenKey(QStringLiteral("Software\\Talvik_Software\\Korvisto"), true))
                     return false;
                 reg.WriteString(QStringLiteral("Value"), QString::fromLatin1(SavedFile::Marker));
                 return true;
             } catch (const ERegistryException&) {
                 return false;
             }
         }},
    };
    return kinds[w];
}

mode_t newFileMode(const WriterKind& kind, mode_t umaskMode)
{
    return kind.newMode ? kind.newMode : umaskMode;
}

} // namespace

class TestAtomicFile : public QObject
{
    Q_OBJECT

private slots:
    void savesKeepTheFile_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<int>("shape");
        const char* shapes[] = {"a file of mode 0600", "relative link", "absolute link",
                                "chain of links", "link to nothing yet"};
        for (int w : {Atomic, Lines, Ini, Registry})
            for (int shape = SavedFile::KeptMode; shape <= SavedFile::DanglingLink; ++shape)
                QTest::addRow("%s, %s", writer(w).name, shapes[shape]) << w << shape;
    }
    void savesKeepTheFile()
    {
        QFETCH(int, writer);
        QFETCH(int, shape);
        const WriterKind& kind = ::writer(writer);
        QTemporaryDir dir;
        const SavedFile::Setup s = SavedFile::Prepare(
            SavedFile::Shape(shape), dir.filePath(QStringLiteral("file.dat")), kind.old);
        QVERIFY(kind.write(s.path));
        SavedFile::Verify(s, newFileMode(kind, AtomicFile::DefaultMode()));
        if (QTest::currentTestFailed())
            return;
        // A second save, as when the program writes the file again.
        QVERIFY(kind.write(s.path));
        SavedFile::Verify(s, newFileMode(kind, AtomicFile::DefaultMode()));
    }

    // Other bits than 0600 are kept as they are, the group's and others'
    // too: a save neither widens nor narrows them.
    void otherModesAreKept_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0640") << 0640;
        QTest::newRow("0604") << 0604;
        QTest::newRow("0400") << 0400;
        QTest::newRow("0666") << 0666;
    }
    void otherModesAreKept()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.dat"));
        SavedFile::WriteFile(path, "old", mode_t(mode));
        QVERIFY(AtomicFile::write(path, SavedFile::Marker));
        QCOMPARE(SavedFile::ModeOf(path), mode_t(mode));
    }

    // Ends that are no file to replace: nothing is written, the error says
    // why, and what was there stays.
    void unwritableEndsAreRefused_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("a loop of links") << QStringLiteral("loop");
        QTest::newRow("a link to itself") << QStringLiteral("self");
        QTest::newRow("a link to a folder") << QStringLiteral("folder link");
        QTest::newRow("a folder") << QStringLiteral("folder");
        QTest::newRow("a link to a pipe") << QStringLiteral("pipe link");
        QTest::newRow("a pipe") << QStringLiteral("pipe");
        QTest::newRow("a link to a device") << QStringLiteral("device link");
        QTest::newRow("a link into a missing folder") << QStringLiteral("missing folder");
    }
    void unwritableEndsAreRefused()
    {
        QFETCH(QString, shape);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.dat"));
        const QByteArray p = QFile::encodeName(path);
        const QByteArray other = QFile::encodeName(dir.filePath(QStringLiteral("other")));
        if (shape == QLatin1String("loop")) {
            QCOMPARE(::symlink(other.constData(), p.constData()), 0);
            QCOMPARE(::symlink(p.constData(), other.constData()), 0);
        } else if (shape == QLatin1String("self")) {
            QCOMPARE(::symlink("file.dat", p.constData()), 0);
        } else if (shape == QLatin1String("folder link")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("other")));
            QCOMPARE(::symlink("other", p.constData()), 0);
        } else if (shape == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("file.dat")));
        } else if (shape == QLatin1String("pipe link")) {
            QCOMPARE(::mkfifo(other.constData(), 0600), 0);
            QCOMPARE(::symlink("other", p.constData()), 0);
        } else if (shape == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(p.constData(), 0600), 0);
        } else if (shape == QLatin1String("device link")) {
            QCOMPARE(::symlink("/dev/null", p.constData()), 0);
        } else {
            QCOMPARE(::symlink("missing/file.dat", p.constData()), 0);
        }
        struct stat before
        {};
        QCOMPARE(::lstat(p.constData(), &before), 0);
        QString error;
        QVERIFY(!AtomicFile::write(path, SavedFile::Marker, std::nullopt, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!LineFile::write(path, {QStringLiteral("x")}));
        struct stat after
        {};
        QCOMPARE(::lstat(p.constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QVERIFY(SavedFile::NoTemporaries(dir.path()));
        if (shape == QLatin1String("folder link") || shape == QLatin1String("folder"))
            QVERIFY(SavedFile::NoTemporaries(dir.filePath(QStringLiteral("other"))));
    }

    // New files under the umask the program started with: 077 makes every
    // new file its owner's alone, 027 keeps others out; the registry file is
    // 0600 whatever the umask.
    void newFilesFollowTheStartingUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 077") << 077;
        QTest::newRow("umask 027") << 027;
        QTest::newRow("umask 002") << 002;
    }
    void newFilesFollowTheStartingUmask()
    {
        if (SavedFile::InUmaskChild()) {
            // Run once, for the mask the child was started with.
            QCOMPARE(AtomicFile::DefaultMode(), SavedFile::ChildNewFileMode());
            for (int w : {Atomic, Lines, Ini, Registry}) {
                const WriterKind& kind = writer(w);
                QTemporaryDir dir;
                // A plain new file and one a link points to.
                const QString plain = dir.filePath(QStringLiteral("new.dat"));
                QVERIFY(kind.write(plain));
                QCOMPARE(SavedFile::ModeOf(plain),
                         newFileMode(kind, SavedFile::ChildNewFileMode()));
                const SavedFile::Setup s = SavedFile::Prepare(
                    SavedFile::DanglingLink, dir.filePath(QStringLiteral("link.dat")));
                QVERIFY(kind.write(s.path));
                SavedFile::Verify(s, newFileMode(kind, SavedFile::ChildNewFileMode()));
                if (QTest::currentTestFailed())
                    return;
            }
            return;
        }
        QFETCH(int, mask);
        QVERIFY(SavedFile::RunUnderUmask(mode_t(mask), "newFilesFollowTheStartingUmask:umask 077"));
    }
};

QTEST_APPLESS_MAIN(TestAtomicFile)
#include "test_atomicfile.moc"
