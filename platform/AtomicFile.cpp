#include "platform/AtomicFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

// As many links as the system itself follows in one path before it gives
// up with ELOOP.
constexpr int MaxLinks = 40;

// Our own error number: the path ends at a device, a pipe or a socket.
constexpr int EFTYPE = -1;

bool fail(QString* error, const QString& what)
{
    if (error)
        *error = what + QStringLiteral(": ") +
                 (errno == EFTYPE ? QStringLiteral("not a regular file")
                                  : QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// The umask, read without setting it: the kernel reports it in the
// process's status (Linux 4.7 on). Where it does not, it is set and set
// back, which is safe only here, before the program has started threads.
mode_t readUmask()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buffer[4096];
        qsizetype size = 0;
        for (;;) {
            const ssize_t n = ::read(fd, buffer + size, sizeof buffer - 1 - size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            size += n;
        }
        ::close(fd);
        buffer[size] = '\0';
        if (const char* line = std::strstr(buffer, "\nUmask:")) {
            char* end = nullptr;
            const unsigned long mask = std::strtoul(line + 7, &end, 8);
            if (end != line + 7)
                return mode_t(mask & 0777);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask & 0777;
}

// Read as the library is loaded, which is before main runs.
const mode_t startUmask = readUmask();

// The folder part of a path, as the system resolves it (no cleaning: ".."
// after a linked folder means that folder's parent).
QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return path.left(slash);
}

// Follows the links `path` starts, as far as they go. The result names the
// file to replace, whether or not it exists yet; *st (when it exists) is
// its status. Empty, with errno set, when there is nothing to write there.
QByteArray resolve(const QByteArray& path, struct stat* st, bool* exists)
{
    QByteArray current = path;
    for (int links = 0; links <= MaxLinks; ++links) {
        if (::lstat(current.constData(), st) != 0) {
            if (errno != ENOENT)
                return {};
            *exists = false;
            return current;
        }
        if (!S_ISLNK(st->st_mode)) {
            if (!S_ISREG(st->st_mode)) {
                errno = S_ISDIR(st->st_mode) ? EISDIR : EFTYPE;
                return {};
            }
            *exists = true;
            return current;
        }
        // The link's own size is its text's length, but the text may change
        // under us: read until it fits.
        QByteArray target(qsizetype(st->st_size) + 1, '\0');
        for (;;) {
            const ssize_t n = ::readlink(current.constData(), target.data(), size_t(target.size()));
            if (n < 0)
                return {};
            if (n < target.size()) {
                target.truncate(n);
                break;
            }
            target.resize(target.size() * 2);
        }
        if (target.isEmpty()) {
            errno = ENOENT;
            return {};
        }
        current = target.startsWith('/') ? target : folderOf(current) + '/' + target;
    }
    errno = ELOOP;
    return {};
}

} // namespace

mode_t DefaultMode()
{
    return 0666 & ~startUmask;
}

QString Target(const QString& path, QString* error)
{
    struct stat st
    {};
    bool exists = false;
    const QByteArray target = resolve(QFile::encodeName(path), &st, &exists);
    if (target.isEmpty()) {
        fail(error, QStringLiteral("cannot write to ") + path);
        return {};
    }
    return QFile::decodeName(target);
}

bool write(const QString& path, const QByteArray& data, std::optional<mode_t> newFileMode,
           QString* error)
{
    struct stat st
    {};
    bool exists = false;
    const QByteArray target = resolve(QFile::encodeName(path), &st, &exists);
    if (target.isEmpty())
        return fail(error, QStringLiteral("cannot write to ") + path);
    const QByteArray folder = folderOf(target);
    // A short temporary name: the target's own name may already be as long
    // as the file system allows.
    QByteArray temp = folder + "/.brevant-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return fail(error, QStringLiteral("cannot create a temporary file beside ") + path);
    // The temporary file is the owner's alone until it has its final mode.
    if (exists) {
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid())
            (void)::fchown(fd, st.st_uid, st.st_gid); // where the system lets us
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        ::fchmod(fd, newFileMode ? *newFileMode & 07777 : DefaultMode());
    }
    if (!writeAll(fd, data.constData(), data.size()) || ::fsync(fd) != 0) {
        const int saved = errno;
        ::close(fd);
        ::unlink(temp.constData());
        errno = saved;
        return fail(error, QStringLiteral("cannot write ") + path);
    }
    if (::close(fd) != 0 || ::rename(temp.constData(), target.constData()) != 0) {
        const int saved = errno;
        ::unlink(temp.constData());
        errno = saved;
        return fail(error, QStringLiteral("cannot replace ") + path);
    }
    // Make the rename itself durable.
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace AtomicFile
