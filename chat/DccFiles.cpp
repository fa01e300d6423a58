/*
 * Turns a file name offered over DCC into a local one, finds free names in the receive folder,
 * plans whether an offer is resumed, already complete or received into a fresh file, and checks
 * free space against bytes still expected. PlanDccSave's result feeds PlanAutoReceive, and both
 * ask TDccUnfinished whether a file, known by its device and inode from FileIdOf or Id, already
 * has a writer. Each TDccFile opener calls Close first and records the path. On failure, fail()
 * stores a message, closes and keeps errno, so CreateUnique can still tell EEXIST from other
 * errors.
 */
#include "chat/DccFiles.h"

#include "platform/Cp874.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <utility>

namespace Zentrel {

namespace {

// File names hold at most 255 bytes; leave room for " (n)".
constexpr qsizetype kMaxNameBytes = 240;
// A last dot with more than 16 characters after it does not start an extension, so that part stays
// in the stem.
constexpr qsizetype kMaxExtension = 16;

qsizetype utf8Size(const QString& text)
{
    // The limit is in bytes, not QChars: a Thai letter is one QChar but three UTF-8 bytes.
    return text.toUtf8().size();
}

// The stem and the extension (with its dot) of a name; a dot at the start
// does not begin an extension.
void splitExtension(const QString& name, QString* stem, QString* ext)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // With dot > 0, ".profile" has no extension; "a.tar" splits into "a" and ".tar".
    if (dot > 0 && name.size() - dot <= kMaxExtension + 1) {
        *stem = name.left(dot);
        *ext = name.mid(dot);
    } else {
        *stem = name;
        ext->clear();
    }
}

} // namespace

TReceivedName ReceivedFileName(QByteArrayView offered)
{
    // The offered bytes are decoded through Cp874 before any check, so every later test works on
    // Unicode text.
    QString name = Cp874::toUnicode(offered);
    // Only the part after the last slash or backslash is kept: "dir\\sub/x.txt" becomes "x.txt",
    // so the name cannot point into another folder.
    const qsizetype slash = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (slash >= 0)
        name = name.mid(slash + 1);
    // An offer such as "dir/" leaves nothing after the slash.
    if (name.isEmpty())
        return {{}, "no file name"};
    if (name == u"." || name == u"..")
        return {{}, "not a file name"};
    // Control characters, including newlines, become underscores.
    for (QChar& c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'_';
    // No received name starts with a dot.
    if (name.startsWith(u'.'))
        name[0] = u'_';
    if (utf8Size(name) > kMaxNameBytes) {
        QString stem;
        QString ext;
        splitExtension(name, &stem, &ext);
        // The stem is shortened until stem plus extension fit in 240 bytes. A trailing low
        // surrogate is chopped together with its high half, so no half character is left behind.
        while (!stem.isEmpty() && utf8Size(stem + ext) > kMaxNameBytes)
            stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
        name = stem + ext;
        // This fails when the extension alone is too long, since the stem then empties.
        if (utf8Size(name) > kMaxNameBytes || name.isEmpty())
            return {{}, "file name too long"};
    }
    return {name, {}};
}

bool PathOccupied(const QString& path)
{
    struct stat st;
    // lstat rather than stat, so a dangling symlink still counts as taken.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString UniqueFileName(const QString& folder, const QString& name)
{
    if (!PathOccupied(folder + u'/' + name))
        return name;
    QString stem;
    QString ext;
    splitExtension(name, &stem, &ext);
    // This tries "a (2).txt" through "a (9999).txt" and returns empty if all are taken.
    for (int n = 2; n < 10000; ++n) {
        const QString candidate = stem + QStringLiteral(" (%1)").arg(n) + ext;
        if (!PathOccupied(folder + u'/' + candidate))
            return candidate;
    }
    return {};
}

namespace {

TFileId fileId(const struct stat& st)
{
    // Device and inode identify one file under any of its names.
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace

std::optional<TFileId> FileIdOf(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return fileId(st);
}

TDccSavePlan PlanDccSave(const QString& folder, const QString& name, quint64 offerSize,
                         const TDccUnfinished& unfinished)
{
    TDccSavePlan plan;
    plan.Folder = folder;
    plan.Name = name;
    plan.ExistingPath = folder + u'/' + name;
    struct stat st;
    const bool exists = ::lstat(QFile::encodeName(plan.ExistingPath).constData(), &st) == 0;
    // A file another reception writes (under this name or another) is
    // neither resumed nor complete: it would get two writers.
    plan.BeingWritten =
        exists && unfinished.Writing(plan.ExistingPath, std::optional<TFileId>(fileId(st)));
    // Only a regular file, with a known offer size and no other writer, is judged. With 1000 bytes
    // offered, 1000 or more local bytes means complete, 300 means resume at 300, and 0 means
    // neither.
    if (exists && S_ISREG(st.st_mode) && offerSize > 0 && !plan.BeingWritten) {
        const quint64 local = quint64(st.st_size);
        if (local >= offerSize) {
            plan.Complete = true;
        } else if (local > 0) {
            plan.ResumeEnabled = true;
            plan.ResumePosition = local;
        }
    }
    // ReceivePath is filled whatever the outcome above, so the caller may still choose a fresh
    // copy.
    const QString unique = UniqueFileName(folder, name);
    if (!unique.isEmpty())
        plan.ReceivePath = folder + u'/' + unique;
    return plan;
}

TDccAutoPlan PlanAutoReceive(const TDccSavePlan& plan, QByteArrayView nick,
                             QByteArrayView offeredName, quint64 offerSize,
                             const TDccUnfinished& unfinished)
{
    TDccAutoPlan out;
    // The latest of them that left something to resume.
    for (const TDccUnfinished::Entry& e : unfinished.Resumable(nick, offeredName, offerSize)) {
        struct stat st;
        // An entry is used only if it is still a regular, partial, non-empty file that nothing is
        // writing now.
        if (offerSize > 0 && ::lstat(QFile::encodeName(e.Path).constData(), &st) == 0 &&
            S_ISREG(st.st_mode) && st.st_size > 0 && quint64(st.st_size) < offerSize &&
            !unfinished.Writing(e.Path, std::optional<TFileId>(fileId(st)))) {
            out.Choice = TDccAutoChoice::Resume;
            out.Path = e.Path;
            out.ResumePosition = quint64(st.st_size);
            return out;
        }
    }
    // Resuming wins over completion, which wins over a fresh reception.
    if (plan.Complete) {
        out.SkipReason = "the file is already complete";
        return out;
    }
    if (plan.ReceivePath.isEmpty()) {
        out.SkipReason = "no free file name";
        return out;
    }
    out.Choice = TDccAutoChoice::Receive;
    out.Path = plan.ReceivePath;
    return out;
}

std::optional<quint64> FreeSpace(const QString& folder)
{
    // A folder made when the first file arrives: the one above it that is
    // there tells the file system.
    QString at = QDir::cleanPath(QDir(folder).absolutePath());
    // Walks up until an existing folder is found. At the root, path() returns the same string,
    // which ends the loop.
    while (!QFileInfo(at).isDir()) {
        const QString up = QFileInfo(at).path();
        if (up == at)
            return std::nullopt;
        at = up;
    }
    const QStorageInfo storage(at);
    // bytesAvailable is negative when it cannot be read.
    if (!storage.isValid() || storage.bytesAvailable() < 0)
        return std::nullopt;
    return quint64(storage.bytesAvailable());
}

QByteArray DiskSpaceRefusal(quint64 needed, std::optional<quint64> available, quint64 expected)
{
    if (!available)
        return "the free space of the receive folder is unknown";
    // Room is the free space less what running receptions will still write, floored at zero. With
    // 1000 free, 400 expected and 700 needed, room is 600 and the offer is refused.
    const quint64 room = *available > expected ? *available - expected : 0;
    if (needed <= room)
        return {};
    QByteArray why = QByteArray::number(needed) + " bytes offered, more than the " +
                     QByteArray::number(*available) + " bytes free in the receive folder";
    if (expected > 0)
        why +=
            " less the " + QByteArray::number(expected) + " that receptions under way still expect";
    return why;
}

// ---------------------------------------------------------------------------
// TDccFile

TDccFile::~TDccFile()
{
    Close();
}

bool TDccFile::fail(const char* what)
{
    // Kept before strerror and close can change it, then restored so the caller sees the first
    // cause.
    const int error = errno;
    error_ = QByteArray(what) + ": " + std::strerror(error);
    Close();
    errno = error;
    return false;
}

bool TDccFile::OpenRead(const QString& path)
{
    Close();
    path_ = path;
    // Non-blocking, so that a FIFO cannot hold up the open; refused below.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        return fail("cannot open");
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        return fail("cannot read");
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return fail("not a plain file");
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    size_ = quint64(st.st_size);
    return true;
}

bool TDccFile::CreateNew(const QString& path)
{
    Close();
    path_ = path;
    // O_EXCL fails with EEXIST if something took the name after it was chosen; O_NOFOLLOW refuses
    // a symlink there.
    fd_ = ::open(QFile::encodeName(path).constData(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0)
        return fail("cannot create");
    size_ = 0;
    return true;
}

bool TDccFile::CreateUnique(const QString& folder, const QString& name)
{
    // Retries only while creation loses a race (EEXIST), at most 8 times; any other error returns
    // at once.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString free = UniqueFileName(folder, name);
        if (free.isEmpty()) {
            errno = EEXIST;
            return fail("no free name");
        }
        if (CreateNew(folder + u'/' + free))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool TDccFile::OpenResume(const QString& path, quint64 size)
{
    Close();
    path_ = path;
    // Non-blocking, so that a FIFO put there since cannot hold up the open
    // waiting for a reader; refused below.
    fd_ =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        return fail("cannot open");
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        return fail("cannot read");
    // The size must still equal what planning saw, or data written since would be overwritten or
    // skipped.
    if (!S_ISREG(st.st_mode) || quint64(st.st_size) != size) {
        errno = ESTALE;
        return fail("the partial file changed");
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    size_ = size;
    // Positions at the end so new data follows the partial file.
    return Seek(size);
}

std::optional<TFileId> TDccFile::Id() const
{
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return std::nullopt;
    return fileId(st);
}

bool TDccFile::Seek(quint64 position)
{
    if (fd_ < 0) {
        errno = EBADF;
        error_ = "cannot seek: " + QByteArray(std::strerror(errno));
        return false;
    }
    // A stored error is reported once and cleared by the exchange.
    if (seekFault_) {
        errno = std::exchange(seekFault_, 0);
        return fail("cannot seek");
    }
    // A position too large for off_t gets EINVAL instead of wrapping when converted.
    if (position > quint64(std::numeric_limits<off_t>::max()) ||
        ::lseek(fd_, off_t(position), SEEK_SET) < 0) {
        if (position > quint64(std::numeric_limits<off_t>::max()))
            errno = EINVAL;
        return fail("cannot seek");
    }
    return true;
}

bool TDccFile::Write(QByteArrayView data)
{
    const char* p = data.data();
    qsizetype left = data.size();
    // Short writes continue from where they stopped, EINTR is retried, and a zero return is
    // treated as EIO.
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return fail("cannot write");
        }
        p += n;
        left -= n;
    }
    return true;
}

qint64 TDccFile::Read(char* buffer, qint64 length)
{
    for (;;) {
        // Returns 0 at end of file. On an error it returns -1 after fail() has stored the message
        // and closed the file.
        const ssize_t n = ::read(fd_, buffer, size_t(length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail("cannot read");
            return -1;
        }
        return n;
    }
}

void TDccFile::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Resetting to -1 makes a second Close, as from the destructor, do nothing.
    fd_ = -1;
}

} // namespace Zentrel
