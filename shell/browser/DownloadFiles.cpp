#include "shell/browser/DownloadFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QSet<QString>& takenPaths()
{
    static QSet<QString> paths;
    return paths;
}

// `path` with its folder's symbolic links resolved, so that two names of
// one file compare equal.
QString pathKey(const QString& path)
{
    const QFileInfo file(path);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? file.absolutePath() : folder) + QLatin1Char('/') + file.fileName();
}

bool flagsRefused = false;

int renameWithFlags(const QByteArray& from, const QByteArray& to, unsigned flags)
{
    if (flagsRefused) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), flags);
}

// A file system that does not know renameat2's flags says so with one of
// these.
bool flagsUnknown(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// Moves `from` to `to` unless a file holds `to`: false with errno set (EEXIST
// for a name that is held).
bool moveNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (renameWithFlags(from, to, RENAME_NOREPLACE) == 0)
        return true;
    if (!flagsUnknown(errno))
        return false;
    // The file system refuses the flag: a new link never replaces a file.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

// The numbered name `n` beside `path`: "name (n).ext".
QString numberedPath(const QString& path, int n)
{
    const QFileInfo file(path);
    const QString name = file.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    return QDir(file.path()).filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
}

constexpr int freeNameLimit = 9999;

} // namespace

std::optional<TFileIdentity> FileIdentity(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return TFileIdentity{st.st_dev, st.st_ino};
}

bool DownloadPathTaken(const QString& path)
{
    return takenPaths().contains(pathKey(path));
}

void TakeDownloadPath(const QString& path)
{
    takenPaths().insert(pathKey(path));
}

void ReleaseDownloadPath(const QString& path)
{
    takenPaths().remove(pathKey(path));
}

QString FreeDownloadPath(const QString& path)
{
    for (int n = 1; n <= freeNameLimit; ++n) {
        const QString candidate = numberedPath(path, n);
        if (!FileIdentity(candidate) && !DownloadPathTaken(candidate))
            return candidate;
    }
    return {};
}

TDownloadFolder::TDownloadFolder(const QString& folder)
{
    QByteArray name = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".brevant-XXXXXX")));
    if (::mkdtemp(name.data()))
        path_ = QFile::decodeName(name);
    else
        error_ = errno;
}

TDownloadFolder::~TDownloadFolder()
{
    Remove();
}

QString TDownloadFolder::DataPath() const
{
    return path_.isEmpty() ? QString() : QDir(path_).filePath(DataName());
}

void TDownloadFolder::Remove()
{
    if (path_.isEmpty())
        return;
    // Only what is inside it: a symbolic link found there goes, never what
    // it points to.
    QDir(path_).removeRecursively();
}

TPlacedDownload PlaceDownload(const QString& from, const QString& to,
                              const std::optional<TFileIdentity>& confirmed)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (confirmed) {
        // The two names swap their files at once; what came out is then
        // looked at where nobody else writes, and put back unless it is the
        // file the user agreed to replace.
        if (renameWithFlags(source, target, RENAME_EXCHANGE) == 0) {
            if (FileIdentity(from) == confirmed) {
                ::unlink(source.constData());
                return {TPlacedDownload::Placed, to};
            }
            if (renameWithFlags(source, target, RENAME_EXCHANGE) != 0)
                return {TPlacedDownload::Failed, {}};
        } else if (flagsUnknown(errno)) {
            if (FileIdentity(to) == confirmed &&
                ::rename(source.constData(), target.constData()) == 0)
                return {TPlacedDownload::Placed, to};
        } else if (errno != ENOENT) {
            return {TPlacedDownload::Failed, {}};
        }
        // The confirmed file has gone, or another holds its name.
    }
    if (moveNoReplace(source, target))
        return {TPlacedDownload::Placed, to};
    if (errno != EEXIST)
        return {TPlacedDownload::Failed, {}};
    for (int n = 1; n <= freeNameLimit; ++n) {
        const QString candidate = numberedPath(to, n);
        if (DownloadPathTaken(candidate))
            continue;
        if (moveNoReplace(source, QFile::encodeName(candidate)))
            return {TPlacedDownload::PlacedElsewhere, candidate};
        if (errno != EEXIST)
            break;
    }
    return {TPlacedDownload::Failed, {}};
}

void SetRenameFlagsRefused(bool refused)
{
    flagsRefused = refused;
}
