/*
 * Keeps registry keys and values in a text file of REGEDIT4 form and reads and writes them for
 * TRegistry. RegistryStore parses the file into two hive trees, HKEY_LOCAL_MACHINE and
 * HKEY_CURRENT_USER; lines it cannot parse, lines before the first section and sections of other
 * hives are kept as they stood and serialized back. TRegistry reads through store(), which caches
 * the parse per object and re-reads when the file's stamp changes. Each write goes through
 * modify(), which locks, re-reads the file, applies the change and replaces the file atomically.
 * Changes whose write fails stay in a per-process table that every later read and write replays.
 */
#include "platform/Registry.h"

#include "platform/AtomicFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isHexDigit(QChar c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Every key and value lookup here matches names without regard to case.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Writes a name or string for a value line: backslash, quote, LF, CR and tab become letter
// escapes, and other characters below 0x20 become \xNN, e.g. U+0001 becomes \x01, so a value never
// spans lines and unescapeText reads it back unchanged.
QString escapeText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

// Reads a quoted text starting at `pos` (just after the opening quote);
// leaves `pos` after the closing quote. False when the text is not one the
// writer could have made (no closing quote, an unknown escape).
bool unescapeText(const QString& line, qsizetype& pos, QString& out)
{
    out.clear();
    while (pos < line.size()) {
        const QChar c = line[pos++];
        if (c == '"')
            return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the line's last character has nothing to escape.
        if (pos >= line.size())
            return false;
        const QChar e = line[pos++];
        switch (e.unicode()) {
        case 'n':
            out += QChar('\n');
            break;
        case 'r':
            out += QChar('\r');
            break;
        case 't':
            out += QChar('\t');
            break;
        case '\\':
        case '"':
            out += e;
            break;
        case 'x': {
            bool ok = false;
            const QStringView hex = QStringView(line).mid(pos, 2);
            // With fewer than two characters left, ok stays false and the text is refused.
            const int code = hex.size() == 2 ? hex.toInt(&ok, 16) : 0;
            // Both characters must be hex digits themselves, not only make a number that toInt
            // accepts.
            if (!ok || !isHexDigit(hex[0]) || !isHexDigit(hex[1]))
                return false;
            out += QChar(code);
            pos += 2;
            break;
        }
        default:
            return false;
        }
    }
    // The line ended before a closing quote.
    return false;
}

bool isHexText(QStringView text, qsizetype maxLength)
{
    // One to maxLength hex digits; with 8 for a dword, "dword:1f" reads as 31 and nine digits are
    // refused, so toUInt never overflows.
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    for (QChar c : text)
        if (!isHexDigit(c))
            return false;
    return true;
}

// A value line as the writer writes it, or nothing. `named` tells whether
// the line at least began with a name and "=".
std::optional<RegistryStore::Value> parseValueLine(const QString& line, QString* name, bool* named)
{
    *named = false;
    RegistryStore::Value v;
    qsizetype pos = 0;
    // "@" stands for the key's unnamed value: v.name stays empty, and serializeKey writes an empty
    // name back as "@".
    if (line.startsWith('@')) {
        pos = 1;
    } else if (line.startsWith('"')) {
        pos = 1;
        if (!unescapeText(line, pos, v.name))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // The name must be followed at once by "=": "a" = "b" with spaces is refused.
    if (pos >= line.size() || line[pos] != '=')
        return std::nullopt;
    *name = v.name;
    *named = true;
    // From here the line is named even if its data is refused, so parse can still let it replace
    // an earlier value of that name.
    const QStringView data = QStringView(line).mid(pos + 1);
    if (data.startsWith('"')) {
        qsizetype p = 1;
        const QString text = data.toString();
        // The closing quote must end the line; anything after it refuses the line.
        if (!unescapeText(text, p, v.text) || p != text.size())
            return std::nullopt;
        v.type = RegDataType::rdString;
    } else if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        if (!isHexText(data.mid(6), 8))
            return std::nullopt;
        v.dword = data.mid(6).toUInt(nullptr, 16);
        v.type = RegDataType::rdInteger;
    } else if (data.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
        const QStringView bytes = data.mid(4);
        // "hex:" alone is an empty binary value; otherwise each item is exactly two hex digits, so
        // "hex:0a,ff" gives the bytes 0x0A and 0xFF, the form QByteArray::toHex(',') writes.
        if (!bytes.isEmpty()) {
            for (QStringView pair : bytes.split(u',')) {
                if (pair.size() != 2 || !isHexText(pair, 2))
                    return std::nullopt;
                v.binary.append(char(pair.toUInt(nullptr, 16)));
            }
        }
        v.type = RegDataType::rdBinary;
    } else {
        return std::nullopt;
    }
    return v;
}

// The line as text when it is valid UTF-8 (and reads back the same).
std::optional<QString> utf8Line(QByteArrayView line)
{
    // fromUtf8 replaces bad bytes, so a line that is not valid UTF-8 fails the comparison and
    // parse keeps it raw.
    const QString text = QString::fromUtf8(line);
    if (text.toUtf8() != line)
        return std::nullopt;
    return text;
}

void serializeKey(QByteArray& out, const RegistryStore::Key& key, const QString& path)
{
    out += '[' + path.toUtf8() + "]\n";
    for (const auto& v : key.values) {
        // A line kept unparsed goes back as it was read, CR included.
        if (!v.raw.isEmpty()) {
            out += v.raw + '\n';
            continue;
        }
        out += v.name.isEmpty() ? QByteArray("@") : '"' + escapeText(v.name).toUtf8() + '"';
        out += '=';
        switch (v.type) {
        case RegDataType::rdInteger:
            // Eight hex digits, zero-padded: 31 is written as dword:0000001f.
            out += "dword:" + QByteArray::number(v.dword, 16).rightJustified(8, '0');
            break;
        case RegDataType::rdBinary: {
            out += "hex:";
            out += v.binary.toHex(',');
            break;
        }
        default:
            out += '"' + escapeText(v.text).toUtf8() + '"';
        }
        out += '\n';
    }
    // A blank line ends the key's values; its subkeys follow depth first, each with its full path.
    out += '\n';
    for (const auto& sub : key.subkeys)
        serializeKey(out, *sub, path + '\\' + sub->name);
}

} // namespace

// ---- RegistryStore ----

RegistryStore::Key& RegistryStore::Key::operator=(const Key& other)
{
    // Subkeys are owned through unique_ptr and copied one by one; without this check, clearing
    // them would destroy the source's own children on self-assignment.
    if (this == &other)
        return *this;
    name = other.name;
    values = other.values;
    subkeys.clear();
    for (const auto& sub : other.subkeys)
        subkeys.push_back(std::make_unique<Key>(*sub));
    return *this;
}

RegistryStore::Key* RegistryStore::Key::child(const QString& n) const
{
    for (const auto& k : subkeys)
        if (sameName(k->name, n))
            return k.get();
    return nullptr;
}

RegistryStore::Key* RegistryStore::Key::addChild(const QString& n)
{
    // A name differing only in case finds the existing key, which keeps its first spelling.
    if (Key* k = child(n))
        return k;
    subkeys.push_back(std::make_unique<Key>());
    subkeys.back()->name = n;
    return subkeys.back().get();
}

RegistryStore::Value* RegistryStore::Key::value(const QString& n)
{
    // Values with named false, lines kept raw without a name, never match.
    for (auto& v : values)
        if (v.named && sameName(v.name, n))
            return &v;
    return nullptr;
}

const RegistryStore::Value* RegistryStore::Key::value(const QString& n) const
{
    return const_cast<Key*>(this)->value(n);
}

RegistryStore::RegistryStore()
{
    // serialize writes the hives in this order.
    roots_[0].name = rootName(RegRoot::HKEY_LOCAL_MACHINE);
    roots_[1].name = rootName(RegRoot::HKEY_CURRENT_USER);
    // Like every machine's registry, both hives always hold "Software".
    for (Key& r : roots_)
        r.addChild(QStringLiteral("Software"));
}

bool RegistryStore::isKeyName(const QString& name)
{
    // An LF would break the key's header line, and a lone surrogate could not be written as UTF-8
    // and read back the same.
    return !name.contains(u'\n') && name.isValidUtf16();
}

bool RegistryStore::isKeyPath(const QStringList& path)
{
    return std::all_of(path.cbegin(), path.cend(), isKeyName);
}

QString RegistryStore::rootName(RegRoot root)
{
    return root == RegRoot::HKEY_LOCAL_MACHINE ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                               : QStringLiteral("HKEY_CURRENT_USER");
}

RegistryStore::Key* RegistryStore::find(RegRoot r, const QStringList& path) const
{
    // An empty path finds the hive's own key.
    const Key* key = root(r);
    for (const QString& part : path) {
        key = key->child(part);
        if (!key)
            return nullptr;
    }
    return const_cast<Key*>(key);
}

RegistryStore::Key* RegistryStore::create(RegRoot r, const QStringList& path)
{
    // Missing keys along the path are made and existing ones reused, so a second create of one
    // path changes nothing.
    Key* key = root(r);
    for (const QString& part : path)
        key = key->addChild(part);
    return key;
}

bool RegistryStore::remove(RegRoot r, const QStringList& path)
{
    // A hive, and the "Software" every hive holds, stay.
    if (path.isEmpty() || (path.size() == 1 && sameName(path.first(), QStringLiteral("Software"))))
        return false;
    // The parent is found from all but the last part; erasing the unique_ptr frees the whole
    // subtree.
    Key* parent = find(r, path.mid(0, path.size() - 1));
    if (!parent)
        return false;
    for (auto it = parent->subkeys.begin(); it != parent->subkeys.end(); ++it) {
        if (sameName((*it)->name, path.last())) {
            parent->subkeys.erase(it);
            return true;
        }
    }
    return false;
}

RegistryStore RegistryStore::parse(const QByteArray& bytes)
{
    RegistryStore store;
    Key* current = nullptr;
    QList<QByteArray>* foreign = nullptr;
    // A trailing LF leaves an empty last piece, which the blank-line check below drops.
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // Lines are read without their CR; a line kept as it stood keeps it.
        const QByteArray& original = lines[n];
        QByteArray line = original;
        if (line.endsWith('\r'))
            line.chop(1);
        // Blank lines are dropped everywhere, also in kept sections; serialize adds one after each
        // section instead.
        if (line.isEmpty() || (n == 0 && line == "REGEDIT4"))
            continue;
        const std::optional<QString> text = utf8Line(line);
        if (text && text->startsWith('[') && text->endsWith(']')) {
            // For "[HKEY_CURRENT_USER\Software\A]" the hive is HKEY_CURRENT_USER and the path
            // Software, A; empty parts are skipped, and create makes a repeated header continue
            // the same key.
            QStringList path = text->mid(1, text->size() - 2).split('\\', Qt::SkipEmptyParts);
            current = nullptr;
            foreign = nullptr;
            const QString hive = path.isEmpty() ? QString() : path.takeFirst();
            for (RegRoot r : {RegRoot::HKEY_LOCAL_MACHINE, RegRoot::HKEY_CURRENT_USER})
                if (sameName(hive, rootName(r)))
                    current = store.create(r, path);
            if (!current) {
                // Another hive, or no hive at all: the section is kept whole.
                store.foreign_.append({original});
                foreign = &store.foreign_.last();
            }
            continue;
        }
        // Every line after a foreign header belongs to it, up to the next header.
        if (foreign) {
            foreign->append(original);
            continue;
        }
        // Lines before the first section go back at the top.
        if (!current) {
            store.preamble_.append(original);
            continue;
        }
        QString name;
        bool named = false;
        std::optional<Value> v = text ? parseValueLine(*text, &name, &named) : std::nullopt;
        if (!v) {
            // Not understood: kept as it stands, under its name if it has one.
            Value raw;
            raw.type = RegDataType::rdUnknown;
            raw.raw = original;
            raw.named = named;
            raw.name = name;
            // Unnamed raw lines all stay, duplicates included, in file order.
            if (!named) {
                current->values.append(raw);
                continue;
            }
            v = raw;
        }
        // A later line of the same name replaces the earlier one but keeps its place.
        if (Value* existing = current->value(v->name))
            *existing = *v;
        else
            current->values.append(*v);
    }
    return store;
}

QByteArray RegistryStore::serialize() const
{
    // Order: the REGEDIT4 line, the preamble, each hive in roots_ order, then the foreign
    // sections, each followed by a blank line.
    QByteArray out = "REGEDIT4\n\n";
    for (const QByteArray& line : preamble_)
        out += line + '\n';
    if (!preamble_.isEmpty())
        out += '\n';
    for (const Key& r : roots_) {
        if (!r.values.isEmpty()) {
            // Values right under a hive: its section without the subkeys.
            Key top;
            top.values = r.values;
            serializeKey(out, top, r.name);
        }
        for (const auto& sub : r.subkeys)
            serializeKey(out, *sub, r.name + '\\' + sub->name);
    }
    for (const QList<QByteArray>& section : foreign_) {
        for (const QByteArray& line : section)
            out += line + '\n';
        out += '\n';
    }
    return out;
}

// ---- TRegistry ----

QString TRegistry::defaultFileName()
{
    // BREVANT_REGISTRY names the file outright; otherwise it is brevant/registry.reg under
    // XDG_CONFIG_HOME, or under ~/.config when that is unset or empty.
    const QString named = qEnvironmentVariable("BREVANT_REGISTRY");
    if (!named.isEmpty())
        return named;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/brevant/registry.reg");
}

TRegistry::TRegistry(const QString& fileName) : fileName_(fileName) {}

QStringList TRegistry::resolve(const QString& key) const
{
    // A leading backslash starts from the hive, anything else from the open key: with the open key
    // A, "B\C" gives A, B, C and "\B" gives B.
    QStringList path = key.startsWith('\\') ? QStringList() : currentPath_;
    path += key.split('\\', Qt::SkipEmptyParts);
    return path;
}

namespace {

// Changes this process could not write (the file locked or not writable),
// kept for each file until a write succeeds; every reader here sees them.
struct Pending
{
    QList<TRegistry::Change> changes;
};
QHash<QString, Pending>& pendingChanges()
{
    static QHash<QString, Pending> table;
    return table;
}
// Raised whenever a file's pending list changes; it is part of every cache stamp, so each
// TRegistry re-reads and replays the list.
quint64 pendingGeneration = 0;

QStringList& notices()
{
    static QStringList list;
    return list;
}
QSet<QString>& noticedFiles()
{
    static QSet<QString> set;
    return set;
}

void notice(const QString& key, const QString& text)
{
    // One notice per key, a file name with an event tag, for the whole process; TakeNotices hands
    // them out.
    if (noticedFiles().contains(key))
        return;
    noticedFiles().insert(key);
    notices().append(text);
    qWarning("%s", qPrintable(text));
}

enum class FileRead { Missing, Read, Unreadable };

// Reads the registry file; Unreadable (with the reason) for a file that is
// there and cannot be read whole.
FileRead readRegistryFile(const QString& fileName, QByteArray* bytes, QString* reason)
{
    // Missing too: a link to a file that is not there yet (the write makes
    // it). QFile would count such a link as a file that is there.
    const QFileInfo info(fileName);
    // A dangling link for which AtomicFile::Target gives an empty name is not missing; the open
    // below fails and it counts as unreadable.
    if (!info.exists() && (!info.isSymLink() || !AtomicFile::Target(fileName).isEmpty()))
        return FileRead::Missing;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return FileRead::Unreadable;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
        return FileRead::Unreadable;
    }
    return FileRead::Read;
}

// Moves an unreadable file out of the way under a name of its own (moving
// needs no reading). Returns that name, or an empty text.
QString keepAside(const QString& fileName)
{
    QString backup = fileName + QStringLiteral(".bak");
    // The first free name of x.bak, x.bak2, x.bak3 and so on; a dangling link counts as taken.
    for (int n = 2; QFileInfo::exists(backup) || QFileInfo(backup).isSymLink(); ++n)
        backup = fileName + QStringLiteral(".bak") + QString::number(n);
    if (::rename(QFile::encodeName(fileName).constData(), QFile::encodeName(backup).constData()) !=
        0)
        return {};
    return backup;
}

// Takes the lock, waiting at most `waitMs` for another holder.
bool lockWithin(int fd, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        // One try always happens, even with no wait; EINTR and a busy lock retry every 10 ms until
        // the deadline, other errors fail at once.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (deadline.hasExpired())
            return false;
        ::usleep(10000);
    }
}

} // namespace

QStringList TRegistry::TakeNotices()
{
    return std::exchange(notices(), {});
}

const RegistryStore& TRegistry::store()
{
    // Re-read only when the file (or what this process keeps for it)
    // changed since the last look.
    struct stat st
    {};
    // The stamp joins pendingGeneration with the file's inode, size and modification time, so any
    // of them changing forces a re-read.
    QByteArray stamp;
    if (::stat(QFile::encodeName(fileName_).constData(), &st) == 0)
        stamp = QByteArray::number(pendingGeneration) + '/' +
                QByteArray::number(qulonglong(st.st_ino)) + ':' +
                QByteArray::number(qlonglong(st.st_size)) + ':' +
                QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' +
                QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
    // An empty stamp, when stat fails as for a missing file, re-reads on every call.
    if (stamp != cacheStamp_ || stamp.isEmpty()) {
        QByteArray bytes;
        QString reason;
        switch (readRegistryFile(fileName_, &bytes, &reason)) {
        case FileRead::Read:
            cache_ = RegistryStore::parse(bytes);
            break;
        case FileRead::Missing:
            cache_ = RegistryStore();
            break;
        case FileRead::Unreadable:
            cache_ = RegistryStore();
            notice(fileName_ + QStringLiteral(":read"),
                   QStringLiteral("The registry file %1 cannot be read (%2): the settings in it "
                                  "are not used, and the file is kept as it is.")
                       .arg(QDir::toNativeSeparators(fileName_), reason));
            break;
        }
        // Replaying the changes that could not be written makes reads show them as if saved.
        for (const Change& change : std::as_const(pendingChanges()[fileName_].changes))
            change(cache_);
        cacheStamp_ = stamp;
    }
    return cache_;
}

bool TRegistry::modify(const Change& change)
{
    Pending& pending = pendingChanges()[fileName_];
    // Nothing is lost when the write fails: the change stays in memory.
    auto keep = [&](const std::string& why) {
        pending.changes.append(change);
        ++pendingGeneration;
        cacheStamp_.clear();
        throw ERegistryException(why);
    };
    const QString dir = QFileInfo(fileName_).absolutePath();
    if (!QDir().mkpath(dir))
        keep("cannot create the registry folder " + dir.toStdString());
    ::chmod(QFile::encodeName(dir).constData(), 0700);

    // The lock lives in a file of its own: the registry file itself is
    // replaced by every write, so a lock on it would not be shared.
    const QByteArray lockName = QFile::encodeName(fileName_ + QStringLiteral(".lock"));
    const int lockFd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0)
        keep("cannot lock the registry file " + fileName_.toStdString());
    // The lock file is closed here by hand: the Unlock below, which releases it on every later
    // exit, throws included, does not exist yet.
    if (!lockWithin(lockFd, LockWaitMs)) {
        ::close(lockFd);
        keep("the registry file " + fileName_.toStdString() +
             " is locked by another program; the change is kept until a later write");
    }
    struct Unlock
    {
        int fd;
        ~Unlock()
        {
            ::flock(fd, LOCK_UN);
            ::close(fd);
        }
    } unlock{lockFd};

    // The file is read again under the lock, so changes other processes made since this object's
    // last read are kept.
    RegistryStore fresh;
    QByteArray bytes;
    QString reason;
    switch (readRegistryFile(fileName_, &bytes, &reason)) {
    case FileRead::Read:
        fresh = RegistryStore::parse(bytes);
        break;
    case FileRead::Missing:
        break;
    case FileRead::Unreadable: {
        // Never written over: the file goes aside first, whole.
        const QString backup = keepAside(fileName_);
        // If the rename fails the change is kept and nothing is written.
        if (backup.isEmpty())
            keep("the registry file " + fileName_.toStdString() + " cannot be read (" +
                 reason.toStdString() + ") and is not replaced");
        notice(fileName_ + QStringLiteral(":kept"),
               QStringLiteral("The registry file %1 could not be read; it was kept as %2 and "
                              "the settings are now saved in a new file.")
                   .arg(QDir::toNativeSeparators(fileName_), QDir::toNativeSeparators(backup)));
        break;
    }
    }
    // Earlier unwritten changes go first, in their order, then this one; its result is what modify
    // returns.
    for (const Change& earlier : std::as_const(pending.changes))
        earlier(fresh);
    const bool changed = change(fresh);
    QString error;
    // Cleared before the write, so the next read re-reads whether or not the write succeeds.
    cacheStamp_.clear();
    if (!AtomicFile::write(fileName_, fresh.serialize(), 0600, &error))
        keep("cannot write the registry: " + error.toStdString());
    // The table is emptied only after a successful write, since the file now holds every change in
    // it.
    if (!pending.changes.isEmpty()) {
        pending.changes.clear();
        ++pendingGeneration;
    }
    return changed;
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QStringList path = resolve(key);
    // A key of a name the file cannot hold is never there, and cannot be
    // made.
    if (!RegistryStore::isKeyPath(path))
        return false;
    // When the key must be made and the write fails, the exception leaves the open key unchanged,
    // but the kept change makes the key exist for later reads.
    if (!store().find(RootKey, path)) {
        if (!canCreate)
            return false;
        const RegRoot root = RootKey;
        modify([root, path](RegistryStore& s) {
            s.create(root, path);
            return true;
        });
    }
    currentPath_ = path;
    keyOpen_ = true;
    return true;
}

void TRegistry::CloseKey()
{
    currentPath_.clear();
    keyOpen_ = false;
}

bool TRegistry::KeyExists(const QString& key)
{
    const QStringList path = resolve(key);
    return RegistryStore::isKeyPath(path) && store().find(RootKey, path) != nullptr;
}

const RegistryStore::Value* TRegistry::currentValue(const QString& name)
{
    // After CloseKey currentPath_ is empty, so values are read from the hive's own key.
    const RegistryStore::Key* key = store().find(RootKey, currentPath_);
    return key ? key->value(name) : nullptr;
}

bool TRegistry::ValueExists(const QString& name)
{
    return currentValue(name) != nullptr;
}

RegDataType TRegistry::GetDataType(const QString& name)
{
    const auto* v = currentValue(name);
    return v ? v->type : RegDataType::rdUnknown;
}

QStringList TRegistry::GetKeyNames()
{
    QStringList names;
    if (const auto* key = store().find(RootKey, currentPath_))
        for (const auto& sub : key->subkeys)
            names << sub->name;
    return names;
}

QStringList TRegistry::GetValueNames()
{
    QStringList names;
    if (const auto* key = store().find(RootKey, currentPath_))
        for (const auto& v : key->values)
            if (v.named)
                names << v.name;
    return names;
}

QString TRegistry::ReadString(const QString& name)
{
    const auto* v = currentValue(name);
    if (!v)
        return QString();
    // A missing value reads as an empty text, a value of another type raises; ReadInteger and
    // ReadBinaryData raise for both.
    if (v->type != RegDataType::rdString)
        throw ERegistryException("Invalid data type for '" + name.toStdString() + "'");
    return v->text;
}

int TRegistry::ReadInteger(const QString& name)
{
    const auto* v = currentValue(name);
    if (!v || v->type != RegDataType::rdInteger)
        throw ERegistryException("Invalid data type for '" + name.toStdString() + "'");
    // The dword converts back to int, so -1, written as dword:ffffffff, reads back as -1.
    return int(v->dword);
}

QByteArray TRegistry::ReadBinaryData(const QString& name)
{
    const auto* v = currentValue(name);
    if (!v || v->type != RegDataType::rdBinary)
        throw ERegistryException("Invalid data type for '" + name.toStdString() + "'");
    return v->binary;
}

void TRegistry::writeValue(RegistryStore::Value value)
{
    // Unlike reads, which fall back to the hive, a write needs an open key.
    if (!keyOpen_)
        throw ERegistryException("Failed to set data for '" + value.name.toStdString() +
                                 "': no key open");
    const RegRoot root = RootKey;
    const QStringList path = currentPath_;
    modify([root, path, value](RegistryStore& s) {
        // create again, since another process may have deleted the key since it was opened.
        RegistryStore::Key* key = s.create(root, path);
        if (RegistryStore::Value* existing = key->value(value.name)) {
            const QString spelling = existing->name; // the first spelling stays
            *existing = value;
            existing->name = spelling;
        } else {
            key->values.append(value);
        }
        return true;
    });
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    RegistryStore::Value v;
    v.name = name;
    v.type = RegDataType::rdString;
    v.text = value;
    writeValue(v);
}

void TRegistry::WriteInteger(const QString& name, int value)
{
    RegistryStore::Value v;
    v.name = name;
    v.type = RegDataType::rdInteger;
    v.dword = quint32(value);
    writeValue(v);
}

void TRegistry::WriteBinaryData(const QString& name, const QByteArray& value)
{
    RegistryStore::Value v;
    v.name = name;
    v.type = RegDataType::rdBinary;
    v.binary = value;
    writeValue(v);
}

bool TRegistry::DeleteValue(const QString& name)
{
    // The check uses the cached store; the change's result then tells whether the value was still
    // in the freshly read file.
    if (!ValueExists(name))
        return false;
    const RegRoot root = RootKey;
    const QStringList path = currentPath_;
    return modify([root, path, name](RegistryStore& s) {
        RegistryStore::Key* key = s.find(root, path);
        return key && key->values.removeIf(
                          [&](const auto& v) { return v.named && sameName(v.name, name); }) > 0;
    });
}

bool TRegistry::DeleteKey(const QString& key)
{
    const QStringList path = resolve(key);
    // An empty path would be the hive itself; remove also refuses a top-level Software.
    if (path.isEmpty() || !RegistryStore::isKeyPath(path) || !store().find(RootKey, path))
        return false;
    const RegRoot root = RootKey;
    return modify([root, path](RegistryStore& s) { return s.remove(root, path); });
}

void TRegistry::Update(const std::function<void(RegistryStore&)>& edit)
{
    // The edit is kept by value: a write that fails keeps it for later.
    modify([edit](RegistryStore& s) {
        // modify writes the file in any case; the true is its result, which Update does not pass
        // on.
        edit(s);
        return true;
    });
}
