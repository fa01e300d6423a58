/*
 * Reads and edits ini files as code page 874 bytes, keeping every byte that an edit does not
 * touch, and routes the same ini-style calls to a registry file. IniDocument keeps the bytes it
 * read in file_ and the bytes of new or rewritten lines in added_. Its stretches_ list cuts the
 * text into pieces, each starting with a header line, an entry line or the file's first line,
 * followed by the blank, comment and other lines after it; serialize() joins the pieces in list
 * order. TIniFile parses the file once when it is made, edits the document in memory and writes it
 * in one atomic replacement only at UpdateFile(). TRegIniFile instead queues its changes, answers
 * reads from the newest queued change before the registry, and applies the whole queue in one
 * Update() call.
 */
#include "platform/IniFiles.h"

#include "platform/AtomicFile.h"
#include "platform/Cp874.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <array>

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// Takes off one pair of matching quotes, double or single, around the whole value: 'abc' gives
// abc, while a value opened with one kind of quote and closed with the other stays as it is.
QString unquoted(const QString& value)
{
    // At least two characters are needed, so a lone quote character is a value of its own and is
    // never stripped to nothing.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

// ---- TCustomIniFile ----

int TCustomIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default)
{
    bool ok = false;
    // A missing value, an empty one or one that is not a whole number once trimmed gives Default:
    // " 42 " gives 42, "4x" gives Default.
    const int value = ReadString(Section, Ident, QString()).trimmed().toInt(&ok);
    return ok ? value : Default;
}

void TCustomIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value)
{
    WriteString(Section, Ident, QString::number(Value));
}

bool TCustomIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default)
{
    // Any stored integer other than 0 reads as true. Default goes in as 1 or 0, so a value that is
    // not a number gives Default back.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value)
{
    WriteInteger(Section, Ident, Value ? 1 : 0);
}

// ---- IniDocument ----

namespace {

// The bytes whose characters QString::trimmed() takes away: names and values
// are trimmed on the bytes, as they would be on the text.
bool isBlank(char byte)
{
    // Built once, on the first call, from the decoding of each of the 256 bytes, so a byte counts
    // as blank exactly when the character it stands for is a space to QChar.
    static const auto table = [] {
        std::array<bool, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[b] = QChar(Cp874::byteToUnicode(uchar(b))).isSpace();
        return t;
    }();
    return table[uchar(byte)];
}

QByteArrayView trimmedBytes(QByteArrayView v)
{
    // Only the view shrinks: the result still points into the same bytes.
    while (!v.isEmpty() && isBlank(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isBlank(v.back()))
        v.chop(1);
    return v;
}

bool isBreak(char byte)
{
    return byte == '\r' || byte == '\n';
}

// Where the line that starts at `from` stops: its first CR or LF, or the end.
qsizetype lineStop(QByteArrayView v, qsizetype from)
{
    const char* p = v.data();
    const qsizetype n = v.size();
    while (from < n && !isBreak(p[from]))
        ++from;
    return from;
}

// Where the next line starts, after the line end at `stop` (CR LF is one).
qsizetype lineNext(QByteArrayView v, qsizetype stop)
{
    // At the end of the data there is no line end to skip.
    if (stop == v.size())
        return stop;
    // CR LF is skipped as one end, and a lone CR or a lone LF as one byte. In "a\r\nb", stop 1
    // gives next 3.
    return v[stop] == '\r' && stop + 1 < v.size() && v[stop + 1] == '\n' ? stop + 2 : stop + 1;
}

// Calls f(start, stop, next) for each line of v from `from` on.
template <typename F> void eachLine(QByteArrayView v, qsizetype from, F&& f)
{
    // A last line without an end still gets its call, with stop equal to next; an empty view gives
    // no call at all.
    while (from < v.size()) {
        const qsizetype stop = lineStop(v, from);
        const qsizetype next = lineNext(v, stop);
        f(from, stop, next);
        from = next;
    }
}

enum class LineKind { Other, Header, Entry };

// What a line (without its end) is: a section header, "[name]" with
// anything after the bracket; an entry, "name=value" with a name; anything
// else, a comment (";") included, is other text.
LineKind classify(QByteArrayView line, QByteArrayView* name = nullptr,
                  QByteArrayView* value = nullptr)
{
    // Blanks are taken off first, so "  [x]" is a header and "  ;x" is a comment.
    const QByteArrayView t = trimmedBytes(line);
    if (t.isEmpty() || t.front() == ';')
        return LineKind::Other;
    if (t.front() == '[') {
        const qsizetype close = t.indexOf(']');
        // Since t starts with '[', close can only fail here as -1: a '[' with no ']' after it is
        // other text. "[]" is a header with an empty name.
        if (close <= 0)
            return LineKind::Other;
        if (name)
            *name = trimmedBytes(t.sliced(1, close - 1));
        return LineKind::Header;
    }
    const qsizetype eq = t.indexOf('=');
    // An eq of 0 means the line begins with '=' and has no name, so it is other text, like a line
    // without any '='.
    if (eq <= 0)
        return LineKind::Other;
    if (name)
        *name = trimmedBytes(t.sliced(0, eq));
    if (value)
        *value = trimmedBytes(t.sliced(eq + 1));
    return LineKind::Entry;
}

// A name in the file against one asked for, without regard to case.
bool sameName(QByteArrayView stored, QStringView name)
{
    // Code page 874 gives one UTF-16 unit per byte, and case folding keeps
    // the count of characters: names of other lengths never match.
    if (stored.size() != name.size())
        return false;
    // Each byte is decoded and compared with the asked unit. ASCII pairs only need lowering; the
    // first difference outside ASCII hands the whole name to the full case-insensitive comparison
    // of its decoded text.
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const char16_t a = Cp874::byteToUnicode(uchar(stored[i]));
        const char16_t b = name[i].unicode();
        if (a == b)
            continue;
        if (a < 0x80 && b < 0x80) {
            if (QChar::toLower(a) != QChar::toLower(b))
                return false;
            continue;
        }
        return QStringView(Cp874::toUnicode(stored)).compare(name, Qt::CaseInsensitive) == 0;
    }
    return true;
}

// Where the last line of v that is not blank ends, with its line end; 0
// when every line is blank.
qsizetype afterLastTextLine(QByteArrayView v)
{
    qsizetype after = 0;
    // For "a\n\n\n", the line "a" sets after to 2, and the blank lines that follow leave it there.
    eachLine(v, 0, [&](qsizetype start, qsizetype stop, qsizetype next) {
        if (!trimmedBytes(v.sliced(start, stop - start)).isEmpty())
            after = next;
    });
    return after;
}

} // namespace

QByteArrayView IniDocument::bytes(const Stretch& s) const
{
    // The view points into file_ or added_. addText() appends to added_, which may move its bytes,
    // so a view must not be kept across that call.
    return QByteArrayView((s.added ? added_ : file_).constData() + s.start, qsizetype(s.size));
}

QByteArrayView IniDocument::name(const Stretch& s) const
{
    const QByteArrayView v = bytes(s);
    QByteArrayView result;
    // Only the stretch's first line is read, because that line is the header or entry; the lines
    // after it are other text.
    classify(v.sliced(0, lineStop(v, 0)), &result);
    return result;
}

IniDocument IniDocument::parse(const QByteArray& input)
{
    IniDocument doc;
    doc.file_ = input;
    // The UTF-8 byte-order mark is left out of the line scan; serialize() writes it back from
    // file_.
    if (input.startsWith("\xEF\xBB\xBF"))
        doc.prefix_ = 3; // kept
    const QByteArrayView v(input);
    auto kindOf = [&](qsizetype start, qsizetype stop) {
        // Only a truly empty line is caught here. A line of spaces goes through classify() and
        // comes out as other text.
        if (start == stop)
            return Stretch::Other; // a blank line, the commonest of all
        switch (classify(v.sliced(start, stop - start))) {
        case LineKind::Header:
            return Stretch::Header;
        case LineKind::Entry:
            return Stretch::Entry;
        default:
            return Stretch::Other;
        }
    };
    // Counted first, so that the list is made once at its size.
    qsizetype count = 0;
    eachLine(v, doc.prefix_, [&](qsizetype start, qsizetype stop, qsizetype) {
        // One stretch for the first line, and one for each header or entry line after it.
        if (start == doc.prefix_ || kindOf(start, stop) != Stretch::Other)
            ++count;
    });
    doc.stretches_.reserve(count);
    bool endSeen = false;
    Stretch current; // grows by the other lines after its first
    eachLine(v, doc.prefix_, [&](qsizetype start, qsizetype stop, qsizetype next) {
        // Only the first line that has an end sets eol_. A file with no line end at all leaves
        // eol_ at its initial value.
        if (!endSeen && next > stop) {
            doc.eol_ = input.mid(stop, next - stop); // new lines end as the first does
            endSeen = true;
        }
        const Stretch::Kind kind = kindOf(start, stop);
        // Other lines after the first join the current stretch, whose size grows by the line and
        // its end.
        if (kind == Stretch::Other && start > doc.prefix_) {
            current.size += quint64(next - start);
            return;
        }
        // The first line has nothing before it to close. Every later header or entry line closes
        // the stretch built so far.
        if (start > doc.prefix_)
            doc.stretches_.append(current);
        current.start = start;
        current.size = quint64(next - start);
        current.kind = kind;
    });
    // The scan leaves its last stretch open, so it is closed here. A file that is empty, or holds
    // only the byte-order mark, gets no stretches.
    if (v.size() > doc.prefix_)
        doc.stretches_.append(current);
    return doc;
}

QByteArray IniDocument::serialize() const
{
    // Run twice: once to count the bytes, once to write them.
    auto write = [this](auto&& put) {
        put(QByteArrayView(file_.constData(), prefix_));
        char last = 0;
        bool lastMade = false; // the last byte ends a line made here, not read
        for (qsizetype i = 0; i < stretches_.size(); ++i) {
            const Stretch& s = stretches_[i];
            QByteArrayView v = bytes(s);
            // An empty piece writes nothing and must leave last and lastMade as they were.
            if (v.isEmpty())
                continue;
            if (last == '\r' && v.front() == '\n') {
                // An LF right after a lone CR would join the two into one
                // CR LF, and a line would be lost. Of the two lines one was
                // made here: a made line ending in CR ends in CR LF, a made
                // blank line after a CR that was read ends in CR.
                if (lastMade) {
                    put("\n");
                } else {
                    put("\r");
                    v = v.sliced(1);
                    lastMade = true;
                }
            }
            put(v);
            // last and lastMade follow the final byte written and whether it came from added_, for
            // the CR check on the next piece.
            if (!v.isEmpty()) {
                last = v.back();
                lastMade = s.added;
            }
            // A last line without an end that lines now follow gets one.
            if (!isBreak(last) && i + 1 < stretches_.size()) {
                put(eol_);
                last = eol_.back();
                lastMade = true;
            }
        }
    };
    qsizetype total = 0;
    // The first pass only counts, so the second pass fills out with no reallocation.
    write([&](QByteArrayView v) { total += v.size(); });
    QByteArray out;
    out.reserve(total);
    write([&](QByteArrayView v) { out.append(v); });
    return out;
}

IniDocument::Stretch IniDocument::addText(const QByteArray& text, Stretch::Kind kind)
{
    Stretch s;
    // added_ only grows. Text that is replaced or erased stays in it, unreferenced, for as long as
    // the document lives.
    s.start = added_.size();
    s.size = quint64(text.size());
    s.kind = kind;
    s.added = 1;
    added_ += text;
    return s;
}

void IniDocument::split(qsizetype i, qsizetype length)
{
    // The first length bytes stay as stretch i, and the rest becomes an Other stretch right after
    // it. A 30-byte stretch split at 10 becomes bytes 0 to 10 and bytes 10 to 30.
    Stretch rest = stretches_[i];
    rest.start += length;
    rest.size -= quint64(length);
    rest.kind = Stretch::Other;
    stretches_[i].size = quint64(length);
    stretches_.insert(i + 1, rest);
}

qsizetype IniDocument::findEntry(const QString& section, const QString& ident) const
{
    bool inSection = false;
    // Any header with the asked name opens the section again, so entries under repeated headers
    // are searched too, and the first match in the file wins. Entries before the first header
    // belong to no section.
    for (qsizetype i = 0; i < stretches_.size(); ++i) {
        const Stretch& s = stretches_[i];
        if (s.kind == Stretch::Header)
            inSection = sameName(name(s), section);
        else if (inSection && s.kind == Stretch::Entry && sameName(name(s), ident))
            return i;
    }
    return -1;
}

bool IniDocument::value(const QString& section, const QString& ident, QString* value) const
{
    // The names are trimmed, because classify() compares them with trimmed names from the file.
    const qsizetype i = findEntry(section.trimmed(), ident.trimmed());
    if (i < 0)
        return false;
    if (value) {
        const QByteArrayView v = bytes(stretches_[i]);
        QByteArrayView text;
        classify(v.sliced(0, lineStop(v, 0)), nullptr, &text);
        *value = Cp874::toUnicode(text);
    }
    return true;
}

void IniDocument::setValue(const QString& sectionName, const QString& identName,
                           const QString& value)
{
    const QString section = sectionName.trimmed();
    const QString ident = identName.trimmed();
    const qsizetype found = findEntry(section, ident);
    if (found >= 0) {
        // The first spelling and the line's own end stay; the lines after it
        // stay where they are.
        const QByteArrayView v = bytes(stretches_[found]);
        const qsizetype stop = lineStop(v, 0);
        const qsizetype next = lineNext(v, stop);
        // The new line is made from the name's stored spelling, '=', the new value and the old
        // line's own end, which is empty on a last line without one.
        const QByteArray text = name(stretches_[found]).toByteArray() + '=' +
                                Cp874::fromUnicode(value) +
                                v.sliced(stop, next - stop).toByteArray();
        // The other lines after the entry are split off first, so they keep their read bytes and
        // only the entry line is rewritten.
        if (next < v.size())
            split(found, next);
        stretches_[found] = addText(text, Stretch::Entry);
        return;
    }
    // A new entry always ends with eol_, the line end of the file's first line.
    const QByteArray entry = Cp874::fromUnicode(ident) + '=' + Cp874::fromUnicode(value) + eol_;
    for (qsizetype i = 0; i < stretches_.size(); ++i) {
        if (stretches_[i].kind != Stretch::Header || !sameName(name(stretches_[i]), section))
            continue;
        // After the section's last line that is not blank.
        qsizetype last = i;
        // Up to the next header, last moves to each stretch that holds an entry or any text that
        // is not blank.
        for (qsizetype j = i + 1; j < stretches_.size() && stretches_[j].kind != Stretch::Header;
             ++j)
            if (stretches_[j].kind == Stretch::Entry || afterLastTextLine(bytes(stretches_[j])) > 0)
                last = j;
        // Blank lines that end the section are split off, so the new entry goes before them. For
        // "a=1\n\n", keep is 4, and the "\n" left over stays after the new entry.
        const qsizetype keep = afterLastTextLine(bytes(stretches_[last]));
        if (keep < qsizetype(stretches_[last].size))
            split(last, keep);
        stretches_.insert(last + 1, addText(entry, Stretch::Entry));
        return;
    }
    // With no such section, a blank line is added before the new header, unless the file's last
    // line is already blank.
    if (!stretches_.isEmpty()) {
        const QByteArrayView v = bytes(stretches_.last());
        qsizetype lastLine = 0;
        eachLine(v, 0, [&](qsizetype start, qsizetype, qsizetype) { lastLine = start; });
        if (!trimmedBytes(v.sliced(lastLine, lineStop(v, lastLine) - lastLine)).isEmpty())
            stretches_.append(addText(eol_, Stretch::Other));
    }
    // The new header and its entry go at the end; serialize() gives a last line without an end the
    // end it needs.
    stretches_.append(addText('[' + Cp874::fromUnicode(section) + ']' + eol_, Stretch::Header));
    stretches_.append(addText(entry, Stretch::Entry));
}

void IniDocument::eraseSection(const QString& sectionName)
{
    const QString section = sectionName.trimmed();
    bool inSection = false;
    qsizetype kept = 0;
    // The list is compacted in place. Every section with the name goes, repeated headers included,
    // with its header, its entries and any comment lines inside it.
    for (qsizetype i = 0; i < stretches_.size(); ++i) {
        const Stretch s = stretches_[i];
        if (s.kind == Stretch::Header)
            inSection = sameName(name(s), section);
        if (!inSection)
            stretches_[kept++] = s;
    }
    stretches_.resize(kept);
}

QStringList IniDocument::identifiers(const QString& sectionName) const
{
    const QString section = sectionName.trimmed();
    QStringList names;
    // Names are listed in file order, each with its first spelling. A name repeated in any case,
    // or under a repeated header, is listed once.
    QSet<QString> seen; // case folded
    bool inSection = false;
    for (const Stretch& s : stretches_) {
        if (s.kind == Stretch::Header) {
            inSection = sameName(name(s), section);
        } else if (inSection && s.kind == Stretch::Entry) {
            const QString n = Cp874::toUnicode(name(s));
            if (!seen.contains(n.toCaseFolded())) {
                seen.insert(n.toCaseFolded());
                names.append(n);
            }
        }
    }
    return names;
}

bool IniDocument::hasSection(const QString& sectionName) const
{
    const QString section = sectionName.trimmed();
    for (const Stretch& s : stretches_)
        if (s.kind == Stretch::Header && sameName(name(s), section))
            return true;
    return false;
}

QStringList IniDocument::sections() const
{
    QStringList names;
    QSet<QString> seen; // case folded
    for (const Stretch& s : stretches_) {
        if (s.kind != Stretch::Header)
            continue;
        const QString n = Cp874::toUnicode(name(s));
        if (!seen.contains(n.toCaseFolded())) {
            seen.insert(n.toCaseFolded());
            names.append(n);
        }
    }
    return names;
}

void IniDocument::checkEntry(const QString& section, const QString& ident, const QString& value)
{
    const QString s = section.trimmed();
    const QString i = ident.trimmed();
    // Each name must read back as it was written: classify() ends a header name at its first ']'
    // and an entry name at its first '='.
    if (s.isEmpty() || hasLineBreak(s) || s.contains(u']'))
        throw EIniFileError("Ini file: unusable section name \"" + section.toStdString() + '"');
    // An identifier that starts with '[' or ';' would read back as a header or as a comment.
    if (i.isEmpty() || hasLineBreak(i) || i.contains(u'=') || i.startsWith(u'[') ||
        i.startsWith(u';'))
        throw EIniFileError("Ini file: unusable identifier \"" + ident.toStdString() +
                            "\" in section [" + s.toStdString() + ']');
    if (hasLineBreak(value))
        throw EIniFileError("Ini file: the value of \"" + i.toStdString() + "\" in section [" +
                            s.toStdString() + "] holds a line break");
    // The file is code page 874: what has no byte there would come back as
    // another character.
    for (const QString* text : {&s, &i, &value})
        for (const QChar c : *text)
            if (Cp874::unicodeToByte(c.unicode()) < 0)
                throw EIniFileError("Ini file: [" + s.toStdString() + "] \"" + i.toStdString() +
                                    "\" holds a character that code page 874 has no byte for");
}

// ---- TIniFile ----

TIniFile::TIniFile(const QString& FileName) : fileName_(FileName)
{
    const QFileInfo info(fileName_);
    // A new file, or a link to one that is not there yet (the write makes
    // it).
    if (!info.exists() && (!info.isSymLink() || !AtomicFile::Target(fileName_).isEmpty()))
        return;
    QFile file(fileName_);
    // When readable_ is false, UpdateFile() refuses to write, so a file that could not be read is
    // never replaced by the edits alone.
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        readable_ = false;
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        readable_ = false;
        return;
    }
    document_ = IniDocument::parse(bytes);
}

QString TIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default)
{
    QString value;
    // Quotes are taken off only on reading. WriteString() stores a value as given, so a quoted
    // value that is written comes back without its quotes.
    return document_.value(Section, Ident, &value) ? unquoted(value) : Default;
}

void TIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value)
{
    // The check runs before any change, so a refused write leaves the document as it was.
    IniDocument::checkEntry(Section, Ident, Value);
    document_.setValue(Section, Ident, Value);
    modified_ = true;
}

void TIniFile::EraseSection(const QString& Section)
{
    // Erasing a section that is not there does not mark the file modified, so no write follows.
    if (!document_.hasSection(Section))
        return;
    document_.eraseSection(Section);
    modified_ = true;
}

QStringList TIniFile::ReadSection(const QString& Section)
{
    return document_.identifiers(Section);
}

bool TIniFile::SectionExists(const QString& Section)
{
    return document_.hasSection(Section);
}

void TIniFile::UpdateFile()
{
    // With no change, nothing is written, not even a missing file.
    if (!modified_)
        return;
    if (!readable_)
        throw EIniFileError("Ini file " + fileName_.toStdString() +
                            " could not be read, so it is not written over");
    QString error;
    // Without a mode of its own, a new file gets AtomicFile::DefaultMode(). On failure modified_
    // stays true, so a later UpdateFile() tries again.
    if (!AtomicFile::write(fileName_, document_.serialize(), std::nullopt, &error))
        throw EIniFileError("Ini file: " + error.toStdString());
    modified_ = false;
}

// ---- TRegIniFile ----

TRegIniFile::TRegIniFile(const QString& KeyPath, RegRoot Root, bool ReadOnly,
                         const QString& RegistryFile)
    : keyPath_(KeyPath), root_(Root), readOnly_(ReadOnly), registry_(RegistryFile)
{
    registry_.RootKey = Root;
}

QString TRegIniFile::sectionPath(const QString& section) const
{
    // Gives "\keyPath\section". A section with backslashes names a key further below.
    return u'\\' + keyPath_ + u'\\' + section;
}

namespace {

// Whether an erase of `erased` takes `section` with it (itself or a key
// below it).
bool covers(const QString& erased, const QString& section)
{
    // An erase of "A" covers "a" and "A\B", but not "AB".
    return sameName(erased, section) || section.startsWith(erased + u'\\', Qt::CaseInsensitive);
}

} // namespace

const TRegIniFile::Change* TRegIniFile::pending(const QString& section, const QString& ident) const
{
    // The search runs from the newest change back. The latest write of the value, or the latest
    // erase of its section or of a key above it, decides.
    for (qsizetype i = changes_.size() - 1; i >= 0; --i) {
        const Change& c = changes_[i];
        if (c.erase ? covers(c.section, section)
                    : sameName(c.section, section) && sameName(c.ident, ident))
            return &c;
    }
    return nullptr;
}

bool TRegIniFile::pendingErase(const QString& section) const
{
    for (const Change& c : changes_)
        if (c.erase && covers(c.section, section))
            return true;
    return false;
}

void TRegIniFile::checkWritable() const
{
    if (readOnly_)
        throw EIniFileError("Registry key " + keyPath_.toStdString() +
                            " was opened for reading only");
}

QString TRegIniFile::ReadString(const QString& Section, const QString& Ident,
                                const QString& Default)
{
    if (const Change* c = pending(Section, Ident))
        return c->erase ? Default : c->integer ? QString::number(c->number) : c->text;
    // A missing key, or a value that is neither a string nor an integer, gives Default.
    if (!registry_.OpenKey(sectionPath(Section), false))
        return Default;
    QString result = Default;
    switch (registry_.GetDataType(Ident)) {
    case RegDataType::rdString:
        result = registry_.ReadString(Ident);
        break;
    case RegDataType::rdInteger:
        result = QString::number(registry_.ReadInteger(Ident));
        break;
    default:
        break;
    }
    registry_.CloseKey();
    return result;
}

int TRegIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default)
{
    bool ok = false;
    if (const Change* c = pending(Section, Ident)) {
        if (c->erase)
            return Default;
        if (c->integer)
            return c->number;
        const int n = c->text.trimmed().toInt(&ok);
        return ok ? n : Default;
    }
    if (!registry_.OpenKey(sectionPath(Section), false))
        return Default;
    int result = Default;
    switch (registry_.GetDataType(Ident)) {
    case RegDataType::rdInteger:
        result = registry_.ReadInteger(Ident);
        break;
    // A string value counts when it reads as a whole number once trimmed; otherwise Default stays.
    case RegDataType::rdString: {
        const int n = registry_.ReadString(Ident).trimmed().toInt(&ok);
        if (ok)
            result = n;
        break;
    }
    default:
        break;
    }
    registry_.CloseKey();
    return result;
}

void TRegIniFile::checkSection(const QString& section) const
{
    // The whole key path is checked part by part; empty parts are dropped by the split.
    if (!RegistryStore::isKeyPath(sectionPath(section).split(u'\\', Qt::SkipEmptyParts)))
        throw EIniFileError("Registry key " + keyPath_.toStdString() + ": section \"" +
                            section.toStdString() + "\" is no name the registry file can hold");
}

void TRegIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value)
{
    checkWritable();
    checkSection(Section);
    Change c;
    c.section = Section;
    c.ident = Ident;
    c.text = Value;
    // Nothing reaches the registry file until UpdateFile() runs.
    changes_.append(c);
}

void TRegIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value)
{
    checkWritable();
    checkSection(Section);
    Change c;
    c.section = Section;
    c.ident = Ident;
    c.integer = true;
    c.number = Value;
    changes_.append(c);
}

void TRegIniFile::EraseSection(const QString& Section)
{
    checkWritable();
    Change c;
    c.erase = true;
    c.section = Section;
    changes_.append(c);
}

QStringList TRegIniFile::ReadSection(const QString& Section)
{
    QStringList names;
    // The registry's names count only while no queued erase covers the section. The queue is then
    // replayed in order: erasing a section and then writing x gives just x.
    if (!pendingErase(Section) && registry_.OpenKey(sectionPath(Section), false)) {
        names = registry_.GetValueNames();
        registry_.CloseKey();
    }
    for (const Change& c : changes_) {
        if (c.erase && covers(c.section, Section))
            names.clear();
        else if (!c.erase && sameName(c.section, Section) &&
                 !names.contains(c.ident, Qt::CaseInsensitive))
            names.append(c.ident);
    }
    return names;
}

bool TRegIniFile::SectionExists(const QString& Section)
{
    // From the newest change back, a write to the section or to a key below it means the section
    // exists, and an erase that covers it means it is gone. With neither, the registry decides.
    for (qsizetype i = changes_.size() - 1; i >= 0; --i) {
        const Change& c = changes_[i];
        if (!c.erase && (sameName(c.section, Section) ||
                         c.section.startsWith(Section + u'\\', Qt::CaseInsensitive)))
            return true;
        if (c.erase && covers(c.section, Section))
            return false;
    }
    return registry_.KeyExists(sectionPath(Section));
}

void TRegIniFile::UpdateFile()
{
    if (changes_.isEmpty())
        return;
    checkWritable();
    // The changes in the order they were made, on the file as it is now,
    // in one replacement: a crash leaves the old values or the new ones,
    // never an erased section.
    const QStringList key = keyPath_.split(u'\\', Qt::SkipEmptyParts);
    // Copies of the queue and the root go to the callback, so it reads nothing through this
    // object.
    const QList<Change> changes = changes_;
    const RegRoot root = root_;
    registry_.Update([&](RegistryStore& store) {
        for (const Change& c : changes) {
            const QStringList path = key + c.section.split(u'\\', Qt::SkipEmptyParts);
            if (c.erase) {
                store.remove(root, path);
                continue;
            }
            RegistryStore::Value value;
            value.name = c.ident;
            if (c.integer) {
                value.type = RegDataType::rdInteger;
                value.dword = quint32(c.number);
            } else {
                value.type = RegDataType::rdString;
                value.text = c.text;
            }
            RegistryStore::Key* target = store.create(root, path);
            // An existing value keeps its first spelling, and its type and contents are replaced.
            if (RegistryStore::Value* existing = target->value(c.ident)) {
                value.name = existing->name; // the first spelling stays
                *existing = value;
            } else {
                target->values.append(value);
            }
        }
    });
    // The queue is cleared only once Update() has returned.
    changes_.clear();
}
