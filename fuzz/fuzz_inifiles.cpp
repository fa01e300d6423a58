// Ini files on hostile bytes (any mix of CR, LF and CR LF, NUL bytes, lines
// of any length): the text parsed and written back gives the same bytes;
// every section and identifier listed reads; a value written (when the
// checks accept its section, identifier and value) reads back the same, from
// the document and from its written bytes parsed again, through later
// writes and erased sections; a write adds only its own lines (no line of
// the file is lost or split); and what is written parses to the same bytes.
//
// The input's last bytes choose the writes and erases (names from the input
// or from the file's own sections and identifiers); the rest is the file.
#include "platform/Cp874.h"
#include "platform/IniFiles.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QMap>
#include <QSet>

#include <cstdio>
#include <cstdlib>
#include <string>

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
    return Cp874::toUnicode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

struct Step
{
    bool erase = false;
    // Picked from the file's own names when set (an index), else the text.
    int sectionPick = -1;
    int identPick = -1;
    QString section;
    QString ident;
    QString value;
};

using Key = std::pair<QString, QString>; // case folded and trimmed

// Lines end at CR LF, LF or a lone CR; the last may have no end.
qsizetype lineCount(const QByteArray& text)
{
    qsizetype lines = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        if (text[i] == '\r' || text[i] == '\n')
            ++lines;
    }
    return lines + (text.isEmpty() || text.endsWith('\r') || text.endsWith('\n') ? 0 : 1);
}

Key keyOf(const QString& section, const QString& ident)
{
    return {section.trimmed().toCaseFolded(), ident.trimmed().toCaseFolded()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    QList<Step> steps(in.ConsumeIntegralInRange(0, 6));
    for (Step& s : steps) {
        s.erase = in.ConsumeIntegralInRange(0, 7) == 0;
        if (in.ConsumeBool())
            s.sectionPick = in.ConsumeIntegralInRange(0, 15);
        if (in.ConsumeBool())
            s.identPick = in.ConsumeIntegralInRange(0, 15);
        s.section = text(in.ConsumeRandomLengthString(24));
        s.ident = text(in.ConsumeRandomLengthString(24));
        s.value = text(in.ConsumeRandomLengthString(200));
    }
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray file(rest.data(), qsizetype(rest.size()));

    IniDocument doc = IniDocument::parse(file);
    check(doc.serialize() == file);

    // Every value of the file as it reads before any change.
    QMap<Key, std::pair<QString, QString>> before; // the names as listed, and the value
    QMap<Key, QString> beforeValues;
    const QStringList sections = doc.sections();
    for (const QString& section : sections) {
        check(doc.hasSection(section));
        for (const QString& ident : doc.identifiers(section)) {
            QString value;
            check(doc.value(section, ident, &value));
            check(!value.contains(u'\r') && !value.contains(u'\n'));
            check(value == value.trimmed());
            const Key key = keyOf(section, ident);
            if (!beforeValues.contains(key)) {
                before.insert(key, {section, ident});
                beforeValues.insert(key, value);
            }
        }
    }
    // What the steps wrote or erased.
    QSet<Key> touched;
    QSet<QString> erasedSections;

    // The values written, as they must read.
    QMap<Key, QString> expected;
    for (const Step& s : steps) {
        QString section = s.section;
        if (s.sectionPick >= 0 && !sections.isEmpty())
            section = sections[s.sectionPick % sections.size()];
        const qsizetype linesBefore = lineCount(doc.serialize());
        if (s.erase) {
            erasedSections.insert(section.trimmed().toCaseFolded());
            doc.eraseSection(section);
            check(!doc.hasSection(section));
            check(lineCount(doc.serialize()) <= linesBefore);
            for (auto it = expected.begin(); it != expected.end();)
                it = it.key().first == section.trimmed().toCaseFolded() ? expected.erase(it)
                                                                        : std::next(it);
            continue;
        }
        QString ident = s.ident;
        if (s.identPick >= 0) {
            const QStringList idents = doc.identifiers(section);
            if (!idents.isEmpty())
                ident = idents[s.identPick % idents.size()];
        }
        try {
            IniDocument::checkEntry(section, ident, s.value);
        } catch (const EIniFileError&) {
            continue;
        }
        // A changed value keeps the count of lines, a new one adds its line,
        // a new section its header and maybe a blank line before it: no
        // line is lost or split.
        const bool existed = doc.value(section, ident, nullptr);
        const bool sectionExisted = doc.hasSection(section);
        doc.setValue(section, ident, s.value);
        const qsizetype added = lineCount(doc.serialize()) - linesBefore;
        check(existed ? added == 0 : sectionExisted ? added == 1 : added == 2 || added == 3);
        expected[keyOf(section, ident)] = s.value.trimmed();
        touched.insert(keyOf(section, ident));
        QString value;
        check(doc.value(section, ident, &value) && value == s.value.trimmed());
        check(doc.hasSection(section));
    }

    const QByteArray written = doc.serialize();
    if (steps.isEmpty())
        check(written == file);
    const IniDocument again = IniDocument::parse(written);
    check(again.serialize() == written);
    check(again.sections() == doc.sections());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QString now;
        QString after;
        check(doc.value(it.key().first, it.key().second, &now) && now == it.value());
        check(again.value(it.key().first, it.key().second, &after) && after == it.value());
    }
    // Values nobody wrote or erased read as they did.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (touched.contains(it.key()) || erasedSections.contains(it.key().first))
            continue;
        const auto& [section, ident] = it.value();
        QString now;
        QString after;
        check(doc.value(section, ident, &now) && now == beforeValues[it.key()]);
        check(again.value(section, ident, &after) && after == beforeValues[it.key()]);
    }
    return 0;
}
