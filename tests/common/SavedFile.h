#pragma once

// What a save must leave of the file it replaces, for every writer of the
// program: the file's permission bits, and a symbolic link that leads to it
// (relative, absolute, through another link, or to a file not made yet),
// with the file at its end replaced. And the mode of a new file under the
// umask the program started with, checked in a child process that starts
// with that umask.
//
//   void savesKeepTheFile_data() { SavedFile::AddRows(); }
//   void savesKeepTheFile()
//   {
//       QFETCH(int, shape);
//       QTemporaryDir dir;
//       const SavedFile::Setup s = SavedFile::Prepare(SavedFile::Shape(shape), path);
//       QVERIFY(writeSomethingWith(s.path, SavedFile::Marker));
//       SavedFile::Verify(s, newFileMode);
//   }

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace SavedFile {

// Text every writer is given to write, found in the file afterwards.
inline const QByteArray Marker = "saved-marker-3141";

enum Shape {
    KeptMode,     // a file of mode 0600
    RelativeLink, // a link "sub/../real/<name>" to a file of mode 0600
    AbsoluteLink, // a link to the absolute path of a file of mode 0600
    LinkChain,    // a link to a link to a file of mode 0600
    DanglingLink, // a link to "real/<name>", not there yet
};

inline void AddRows()
{
    QTest::addColumn<int>("shape");
    QTest::newRow("a file of mode 0600") << int(KeptMode);
    QTest::newRow("through a relative link") << int(RelativeLink);
    QTest::newRow("through an absolute link") << int(AbsoluteLink);
    QTest::newRow("through a chain of links") << int(LinkChain);
    QTest::newRow("through a link to nothing yet") << int(DanglingLink);
}

struct Setup
{
    Shape shape = KeptMode;
    QString path;        // where the writer is told to write
    QString target;      // the file that must hold the new text
    QByteArray linkText; // what `path` must still point at
};

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteFile(const QString& path, const QByteArray& bytes, mode_t mode)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

inline void Link(const QByteArray& text, const QString& at)
{
    QFile::remove(at);
    if (::symlink(text.constData(), QFile::encodeName(at).constData()) != 0)
        qFatal("cannot link %s", qPrintable(at));
}

// Makes `path` (whose folder exists) the given shape. The old content is
// "old"; for a file the writer expects in a form of its own, `old` gives it.
inline Setup Prepare(Shape shape, const QString& path, const QByteArray& old = "old\r\n")
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QString name = info.fileName();
    QDir(folder).mkpath(QStringLiteral("real"));
    QDir(folder).mkpath(QStringLiteral("sub"));
    const QString real = folder + QStringLiteral("/real/") + name;
    QFile::remove(path);
    QFile::remove(real);
    Setup s;
    s.shape = shape;
    s.path = path;
    s.target = real;
    switch (shape) {
    case KeptMode:
        s.target = path;
        WriteFile(path, old, 0600);
        break;
    case RelativeLink:
        WriteFile(real, old, 0600);
        s.linkText = "sub/../real/" + QFile::encodeName(name);
        Link(s.linkText, path);
        break;
    case AbsoluteLink:
        WriteFile(real, old, 0600);
        s.linkText = QFile::encodeName(real);
        Link(s.linkText, path);
        break;
    case LinkChain: {
        WriteFile(real, old, 0600);
        const QString middle = folder + QStringLiteral("/sub/") + name + QStringLiteral(".link");
        Link(QFile::encodeName(real), middle);
        s.linkText = "sub/" + QFile::encodeName(name) + ".link";
        Link(s.linkText, path);
        break;
    }
    case DanglingLink:
        s.linkText = "real/" + QFile::encodeName(name);
        Link(s.linkText, path);
        break;
    }
    return s;
}

inline mode_t ModeOf(const QString& path)
{
    struct stat st
    {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    return st.st_mode & 07777;
}

inline bool IsLink(const QString& path)
{
    struct stat st
    {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

inline QByteArray LinkText(const QString& path)
{
    QByteArray text(4096, '\0');
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), text.data(), 4096);
    return n < 0 ? QByteArray() : text.left(n);
}

// No temporary file of a save is left in a folder.
inline bool NoTemporaries(const QString& folder)
{
    return QDir(folder)
        .entryList({QStringLiteral(".brevant-*")}, QDir::Files | QDir::Hidden | QDir::System)
        .isEmpty();
}

// After the writer wrote Marker to s.path: the file it replaced holds it,
// keeps mode 0600 (a new one has `newFileMode`), and a link stays a link
// with its text.
inline void Verify(const Setup& s, mode_t newFileMode)
{
    QVERIFY2(ReadAll(s.target).contains(Marker), qPrintable(s.target));
    QCOMPARE(ModeOf(s.target), s.shape == DanglingLink ? newFileMode : mode_t(0600));
    if (s.shape == KeptMode) {
        QVERIFY(!IsLink(s.path));
    } else {
        QVERIFY2(IsLink(s.path), "the link was replaced by a file");
        QCOMPARE(LinkText(s.path), s.linkText);
    }
    QVERIFY(NoTemporaries(QFileInfo(s.path).absolutePath()));
    QVERIFY(NoTemporaries(QFileInfo(s.target).absolutePath()));
}

// --- the umask the program starts with ---

inline bool InUmaskChild()
{
    return qEnvironmentVariableIsSet("BREVANT_TEST_UMASK_CHILD");
}

// Runs the test function `function` of this test program once more, in a
// child process started with `mask` as its umask; true when it passed.
// The function, seeing InUmaskChild(), does its checks there.
inline bool RunUnderUmask(mode_t mask, const char* function)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BREVANT_TEST_UMASK_CHILD"), QString::number(mask, 8));
    child.setProcessEnvironment(env);
    child.setChildProcessModifier([mask] { ::umask(mask); });
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QString::fromLatin1(function)});
    return child.waitForFinished(120000) && child.exitStatus() == QProcess::NormalExit &&
           child.exitCode() == 0;
}

// The mode a new file must get in the child: 0666 less its umask.
inline mode_t ChildNewFileMode()
{
    return 0666 & ~mode_t(qEnvironmentVariable("BREVANT_TEST_UMASK_CHILD").toUInt(nullptr, 8));
}

} // namespace SavedFile
