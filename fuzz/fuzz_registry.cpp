// The registry file's reader and writer on hostile text, and the registry's
// writes on it. Whatever the file holds:
// - what is written reads back (parse, write, parse, write gives the same
//   bytes), and every line the reader cannot take as text (not UTF-8) or
//   takes for a comment is written back as it stood;
// - values and keys written, and values and keys deleted, through the
//   registry as the program and its plug-ins use it (names and data chosen
//   by the input, or taken from the file's own keys and values), read back
//   as written or are gone; every value of the file that no write or delete
//   touched is still there with its data, as are the lines kept as they
//   stood; and the file the writes leave parses to the same tree.
//
// The input's first bytes choose the writes and deletes; the rest is the
// file. With FUZZ_REGISTRY_DEBUG set, each step and the file before and
// after them go to standard error, to read a finding by.
#include "platform/Registry.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <tuple>

namespace {

// Aborts, naming the line of the check that failed.
[[noreturn]] void failed(int line)
{
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}
#define check(ok) ((ok) ? void() : failed(__LINE__))

QString text(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

enum class Kind { String, Integer, Binary, DeleteValue, DeleteKey, CreateKey };

struct Step
{
    Kind kind = Kind::String;
    RegRoot root = RegRoot::HKEY_LOCAL_MACHINE;
    // Picked from the file's own keys and values when set (an index).
    int keyPick = -1;
    int valuePick = -1;
    QString path; // below the hive, parts split at "\"
    QString name;
    QString data;
    quint32 dword = 0;
    QByteArray binary;
};

struct KeyRef
{
    RegRoot root;
    QStringList path;
};

// Where a value lives, names folded as the registry compares them.
struct Place
{
    int root;
    QStringList path;
    QString name;
    bool operator<(const Place& o) const
    {
        return std::tie(root, path, name) < std::tie(o.root, o.path, o.name);
    }
    bool operator==(const Place&) const = default;
};

size_t qHash(const Place& p, size_t seed = 0)
{
    return qHashMulti(seed, p.root, p.path, p.name);
}

QStringList folded(const QStringList& path)
{
    QStringList out;
    for (const QString& part : path)
        out << part.toCaseFolded();
    return out;
}

bool sameValue(const RegistryStore::Value& a, const RegistryStore::Value& b)
{
    if (a.type != b.type || a.raw != b.raw || a.named != b.named)
        return false;
    switch (a.type) {
    case RegDataType::rdString:
        return a.text == b.text;
    case RegDataType::rdInteger:
        return a.dword == b.dword;
    case RegDataType::rdBinary:
        return a.binary == b.binary;
    default:
        return true;
    }
}

bool sameTree(const RegistryStore::Key& a, const RegistryStore::Key& b)
{
    if (a.name != b.name || a.values.size() != b.values.size() ||
        a.subkeys.size() != b.subkeys.size())
        return false;
    for (qsizetype i = 0; i < a.values.size(); ++i)
        if (a.values[i].name != b.values[i].name || !sameValue(a.values[i], b.values[i]))
            return false;
    for (size_t i = 0; i < a.subkeys.size(); ++i)
        if (!sameTree(*a.subkeys[i], *b.subkeys[i]))
            return false;
    return true;
}

void allKeys(const RegistryStore::Key& key, RegRoot root, const QStringList& path,
             QList<KeyRef>& out)
{
    out.append({root, path});
    for (const auto& sub : key.subkeys)
        allKeys(*sub, root, path + QStringList{sub->name}, out);
}

// The folder of the registry file: in memory where the system has one, as
// every write syncs the file. One for the whole run (a new one for each
// input would leave the registry's own tables of files growing), removed at
// the end.
QTemporaryDir* folder = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    folder = new QTemporaryDir(QDir(QStringLiteral("/dev/shm")).exists()
                                   ? QStringLiteral("/dev/shm/fuzz_registry-XXXXXX")
                                   : QDir::tempPath() + QStringLiteral("/fuzz_registry-XXXXXX"));
    if (!folder->isValid())
        std::abort();
    std::atexit([] { delete folder; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    QList<Step> steps(in.ConsumeIntegralInRange(0, 8));
    for (Step& s : steps) {
        s.kind = Kind(in.ConsumeIntegralInRange(0, 5));
        s.root = in.ConsumeBool() ? RegRoot::HKEY_CURRENT_USER : RegRoot::HKEY_LOCAL_MACHINE;
        if (in.ConsumeBool())
            s.keyPick = in.ConsumeIntegralInRange(0, 31);
        if (in.ConsumeBool())
            s.valuePick = in.ConsumeIntegralInRange(0, 31);
        s.path = text(in.ConsumeRandomLengthString(40));
        s.name = text(in.ConsumeRandomLengthString(24));
        s.data = text(in.ConsumeRandomLengthString(64));
        s.dword = in.ConsumeIntegral<quint32>();
        const std::string bytes = in.ConsumeRandomLengthString(32);
        s.binary = QByteArray(bytes.data(), qsizetype(bytes.size()));
    }
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray file(rest.data(), qsizetype(rest.size()));

    // The reader and the writer alone.
    const RegistryStore original = RegistryStore::parse(file);
    const QByteArray once = original.serialize();
    const QByteArray twice = RegistryStore::parse(once).serialize();
    check(once == twice);
    const QList<QByteArray> lines = file.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray& line = lines[n];
        QByteArray bare = line;
        if (bare.endsWith('\r'))
            bare.chop(1);
        if (bare.isEmpty() || (n == 0 && bare == "REGEDIT4"))
            continue;
        const bool utf8 = QString::fromUtf8(bare).toUtf8() == bare;
        if (!utf8 || bare.startsWith(';'))
            check(once.contains(line + '\n'));
    }

    // The writes, through the registry on the file.
    const QString path = folder->filePath(QStringLiteral("registry.reg"));
    {
        QFile f(path);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(f.write(file) == file.size());
    }
    QList<KeyRef> keys;
    for (RegRoot r : {RegRoot::HKEY_LOCAL_MACHINE, RegRoot::HKEY_CURRENT_USER})
        allKeys(*original.root(r), r, {}, keys);

    QMap<Place, RegistryStore::Value> written; // what must read back
    QSet<Place> touchedValues;                 // written or deleted
    QList<KeyRef> deletedKeys;
    for (const Step& s : steps) {
        RegRoot root = s.root;
        QStringList keyPath = s.path.split(u'\\', Qt::SkipEmptyParts);
        if (s.keyPick >= 0) {
            root = keys[s.keyPick % keys.size()].root;
            keyPath = keys[s.keyPick % keys.size()].path;
        }
        QString name = s.name;
        if (s.valuePick >= 0)
            if (const RegistryStore::Key* key = original.find(root, keyPath))
                if (!key->values.isEmpty())
                    name = key->values[s.valuePick % key->values.size()].name;
        const QString keyText = u'\\' + keyPath.join(u'\\');
        const Place place{int(root), folded(keyPath), name.toCaseFolded()};

        if (qEnvironmentVariableIsSet("FUZZ_REGISTRY_DEBUG"))
            std::fprintf(stderr, "step %d root %d key '%s' name '%s'\n", int(s.kind), int(root),
                         qPrintable(keyText), qPrintable(name));
        TRegistry reg(path);
        reg.RootKey = root;
        try {
            switch (s.kind) {
            case Kind::String:
            case Kind::Integer:
            case Kind::Binary: {
                if (!reg.OpenKey(keyText, true)) {
                    // Only a name the file cannot hold is refused.
                    check(!RegistryStore::isKeyPath(keyPath));
                    break;
                }
                RegistryStore::Value v;
                v.name = name;
                if (s.kind == Kind::String) {
                    reg.WriteString(name, s.data);
                    v.type = RegDataType::rdString;
                    v.text = s.data;
                } else if (s.kind == Kind::Integer) {
                    reg.WriteInteger(name, int(s.dword));
                    v.type = RegDataType::rdInteger;
                    v.dword = s.dword;
                } else {
                    reg.WriteBinaryData(name, s.binary);
                    v.type = RegDataType::rdBinary;
                    v.binary = s.binary;
                }
                written[place] = v;
                touchedValues.insert(place);
                break;
            }
            case Kind::DeleteValue:
                if (reg.OpenKey(keyText, false)) {
                    reg.DeleteValue(name);
                    check(!reg.ValueExists(name));
                }
                written.remove(place);
                touchedValues.insert(place);
                break;
            case Kind::DeleteKey: {
                if (keyPath.isEmpty())
                    break; // a hive stays
                reg.DeleteKey(keyText);
                // The "Software" of a hive is always there.
                const bool stays =
                    keyPath.size() == 1 &&
                    keyPath.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0;
                check(reg.KeyExists(keyText) == stays);
                if (stays)
                    break;
                deletedKeys.append({root, folded(keyPath)});
                const QStringList gone = folded(keyPath);
                for (auto it = written.begin(); it != written.end();)
                    it = it.key().root == int(root) && it.key().path.mid(0, gone.size()) == gone
                             ? written.erase(it)
                             : std::next(it);
                break;
            }
            case Kind::CreateKey:
                if (!reg.OpenKey(keyText, true)) {
                    check(!RegistryStore::isKeyPath(keyPath));
                    check(!reg.KeyExists(keyText));
                    break;
                }
                check(reg.KeyExists(keyText));
                break;
            }
        } catch (const ERegistryException&) {
            check(false); // the file is there and writable: no write may fail
        }
    }

    QFile f(path);
    check(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    const RegistryStore result = RegistryStore::parse(after);
    if (qEnvironmentVariableIsSet("FUZZ_REGISTRY_DEBUG"))
        std::fprintf(stderr, "file before:\n%s\nfile after:\n%s\n", file.constData(),
                     after.constData());
    if (after != file) {
        // The file as written parses to the same tree, and to the same bytes.
        check(result.serialize() == after);
        const RegistryStore again = RegistryStore::parse(result.serialize());
        for (RegRoot r : {RegRoot::HKEY_LOCAL_MACHINE, RegRoot::HKEY_CURRENT_USER})
            check(sameTree(*again.root(r), *result.root(r)));
    }

    // What was written reads back, through the registry too.
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        const RegRoot root = RegRoot(it.key().root);
        const RegistryStore::Key* key = result.find(root, it.key().path);
        check(key);
        const RegistryStore::Value* v = key->value(it.key().name);
        check(v && sameValue(*v, it.value()));
        TRegistry reg(path);
        reg.RootKey = root;
        QStringList spelled;
        for (const RegistryStore::Key* k = result.root(root); const QString& part : it.key().path) {
            k = k->child(part);
            spelled << k->name;
        }
        check(reg.OpenKey(u'\\' + spelled.join(u'\\'), false));
        switch (v->type) {
        case RegDataType::rdString:
            check(reg.ReadString(it.value().name) == it.value().text);
            break;
        case RegDataType::rdInteger:
            check(quint32(reg.ReadInteger(it.value().name)) == it.value().dword);
            break;
        default:
            check(reg.ReadBinaryData(it.value().name) == it.value().binary);
        }
    }

    // What no step touched is still there, as it was.
    const auto underDeleted = [&](RegRoot root, const QStringList& path) {
        const QStringList f = folded(path);
        for (const KeyRef& k : deletedKeys)
            if (k.root == root && f.mid(0, k.path.size()) == k.path)
                return true;
        return false;
    };
    for (const KeyRef& k : keys) {
        if (underDeleted(k.root, k.path))
            continue;
        const RegistryStore::Key* before = original.find(k.root, k.path);
        const RegistryStore::Key* now = result.find(k.root, k.path);
        check(now);
        for (const RegistryStore::Value& v : before->values) {
            if (!v.named) {
                // An unnamed line kept as it stood stays.
                check(std::any_of(now->values.cbegin(), now->values.cend(),
                                  [&](const auto& w) { return !w.named && w.raw == v.raw; }));
                continue;
            }
            if (touchedValues.contains(Place{int(k.root), folded(k.path), v.name.toCaseFolded()}))
                continue;
            const RegistryStore::Value* w = now->value(v.name);
            check(w && w->name == v.name && sameValue(*w, v));
        }
    }
    check(result.preamble() == original.preamble());
    check(result.foreignSections() == original.foreignSections());
    return 0;
}
