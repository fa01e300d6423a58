// The RTF writer of the rich text control (the reader is RxRtf.cpp).

#include "richtext/RxRtf.h"

#include "platform/Cp874.h"

#include <QHash>

#include <algorithm>
#include <climits>

using namespace RxFormat;

namespace RxRtf {
namespace {

// The character set RTF numbers "default".
constexpr int DEFAULT_CHARSET = 1;

// A font-table entry. Runs whose face, character set and pitch (the low two bits of
// bPitchAndFamily) match share one \f number.
struct FontKey
{
    QString name;
    int charset;
    int pitch;
    bool operator==(const FontKey&) const = default;
};

// Hashes the same three fields that operator== compares, so keys that compare equal land on the
// same QHash entry.
size_t qHash(const FontKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.charset, key.pitch);
}

// A character by its number, with the Thai code page's byte (or "?") for
// readers that do not know \u.
void writeNumbered(QByteArray& out, char16_t u)
{
    out += "\\u" + QByteArray::number(u > 32767 ? int(u) - 65536 : int(u));
    // Only non-ASCII characters are looked up in the Thai table. Any result below 0x80 falls back
    // to "?". Byte 0xA1 comes out as \'a1.
    const int b = u >= 0x80 ? Cp874::unicodeToByte(u) : -1;
    if (b >= 0x80) {
        static const char hex[] = "0123456789abcdef";
        out += "\\'";
        out += hex[b >> 4];
        out += hex[b & 15];
    } else {
        out += '?';
    }
}

// A name in a table or a class name. Every character survives: those that
// would end the name (";" in a table) or that RTF does not carry as they
// are go by number.
QByteArray escapeName(const QString& name)
{
    QByteArray out;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        // A backslash or brace would otherwise start a control word or open or close a group.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u >= 0x20 && u < 0x80 && u != ';') {
            out += char(u);
        } else {
            writeNumbered(out, u);
        }
    }
    return out;
}

void writeText(QByteArray& out, const QString& text)
{
    // A tab and the line separator become control words, with a space to end each one. Other
    // characters below 0x20, such as CR, go by number.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == QChar::LineSeparator) {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else {
            writeNumbered(out, u);
        }
    }
}

} // namespace

QByteArray Write(const Document& document, bool withObjects)
{
    // The tables in the order their entries are first used, and each
    // entry's place in them.
    QList<FontKey> fonts;
    // Font numbers count from 0. Colour numbers count from 1, because the colour table's first,
    // empty entry (the ";" written after \colortbl) means automatic.
    QHash<FontKey, int> fontNumbers;
    QList<std::uint32_t> colors; // index + 1 in the table; 0 is automatic
    QHash<std::uint32_t, int> colorNumbers;
    // A number is given on first use. With runs in fonts A, B, A, the runs get \f0, \f1, \f0.
    const auto fontIndex = [&](const TCharFormat& f) {
        const FontKey key{f.szFaceName, f.bCharSet, f.bPitchAndFamily & 3};
        auto it = fontNumbers.constFind(key);
        if (it == fontNumbers.constEnd()) {
            it = fontNumbers.insert(key, int(fonts.size()));
            fonts.append(key);
        }
        return *it;
    };
    const auto colorIndex = [&](std::uint32_t rgb) {
        // Only the low 24 bits count, so colours that differ only in the high byte share one
        // entry.
        auto it = colorNumbers.constFind(rgb & 0xFFFFFF);
        if (it == colorNumbers.constEnd()) {
            it = colorNumbers.insert(rgb & 0xFFFFFF, int(colors.size()) + 1);
            colors.append(rgb & 0xFFFFFF);
        }
        return *it;
    };

    // The body is built first because the font and colour tables are filled while its runs are
    // written. The header can only be written after that.
    QByteArray body;
    for (qsizetype p = 0; p < document.paragraphs.size(); ++p) {
        const Paragraph& para = document.paragraphs[p];
        const TParaFormat& pf = para.format;
        body += "\\pard";
        switch (pf.wAlignment) {
        case PFA_RIGHT:
            body += "\\qr";
            break;
        case PFA_CENTER:
            body += "\\qc";
            break;
        case PFA_JUSTIFY:
            body += "\\qj";
            break;
        default:
            break;
        }
        // \fi is measured from \li. With dxStartIndent 720 and dxOffset 360, the output is
        // \fi-360\li1080: the first line starts at 720, the rest at 1080. The sums are taken in
        // long long, then clamped to int.
        const long long first = -(long long)pf.dxOffset;
        const long long left = (long long)pf.dxStartIndent + pf.dxOffset;
        if (first != 0)
            body += "\\fi" + QByteArray::number(std::clamp<long long>(first, INT_MIN, INT_MAX));
        if (left != 0)
            body += "\\li" + QByteArray::number(std::clamp<long long>(left, INT_MIN, INT_MAX));
        if (pf.dxRightIndent != 0)
            body += "\\ri" + QByteArray::number(pf.dxRightIndent);
        // The clamp keeps the loop inside rgxTabs whatever cTabCount holds.
        for (int t = 0; t < std::clamp<int>(pf.cTabCount, 0, MaxTabStops); ++t)
            body += "\\tx" + QByteArray::number(pf.rgxTabs[size_t(t)]);
        // Any numbering value not listed here is written as a bullet.
        switch (pf.wNumbering) {
        case PFN_NONE:
            break;
        case PFN_ARABIC:
            body += "{\\*\\pn\\pnlvlbody\\pndec\\pnindent0}";
            break;
        case PFN_LCLETTER:
            body += "{\\*\\pn\\pnlvlbody\\pnlcltr\\pnindent0}";
            break;
        case PFN_UCLETTER:
            body += "{\\*\\pn\\pnlvlbody\\pnucltr\\pnindent0}";
            break;
        case PFN_LCROMAN:
            body += "{\\*\\pn\\pnlvlbody\\pnlcrm\\pnindent0}";
            break;
        case PFN_UCROMAN:
            body += "{\\*\\pn\\pnlvlbody\\pnucrm\\pnindent0}";
            break;
        default:
            body += "{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'b7}}";
            break;
        }
        for (const Run& run : para.runs) {
            const TCharFormat& f = run.format;
            if (run.object >= 0) {
                // An object is also skipped when its index lies past Document::objects.
                if (!withObjects || run.object >= document.objects.size())
                    continue;
                const Object& o = document.objects[run.object];
                body += "{\\object\\objemb{\\*\\objclass " + escapeName(o.className) + "}\\objw" +
                        QByteArray::number(o.width) + "\\objh" + QByteArray::number(o.height) +
                        "{\\*\\objdata ";
                body += o.data.toHex();
                body += "}}";
                continue;
            }
            // \plain resets the character format, so each run states its whole format and inherits
            // nothing from the run before.
            body += "\\plain\\f" + QByteArray::number(fontIndex(f));
            if (f.yHeight > 0)
                body += "\\fs" + QByteArray::number(std::clamp(f.yHeight / 10, 1, 3276));
            if (f.dwEffects & CFE_BOLD)
                body += "\\b";
            if (f.dwEffects & CFE_ITALIC)
                body += "\\i";
            if (f.dwEffects & CFE_UNDERLINE)
                body += "\\ul";
            if (f.dwEffects & CFE_STRIKEOUT)
                body += "\\strike";
            // Automatic colours write no \cf or \highlight and add no table entry.
            if (!(f.dwEffects & CFE_AUTOCOLOR))
                body += "\\cf" + QByteArray::number(colorIndex(f.crTextColor));
            if (!(f.dwEffects & CFE_AUTOBACKCOLOR))
                body += "\\highlight" + QByteArray::number(colorIndex(f.crBackColor));
            // The space ends the last control word, so text starting with a letter or digit is not
            // read as part of it.
            body += ' ';
            writeText(body, run.text);
        }
        // N paragraphs get N-1 \par, because a break lies only between two paragraphs.
        if (p + 1 < document.paragraphs.size())
            body += "\\par\r\n";
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg874\\deff0\\uc1{\\fonttbl";
    // \deff0 needs a font 0 even when no text run added one (for example, no paragraphs, or only
    // objects).
    if (fonts.isEmpty())
        fonts.append(FontKey{QString(), DEFAULT_CHARSET, DEFAULT_PITCH});
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset" +
               QByteArray::number(fonts[i].charset);
        if (fonts[i].pitch)
            out += "\\fprq" + QByteArray::number(fonts[i].pitch);
        out += ' ' + escapeName(fonts[i].name) + ";}";
    }
    out += "}{\\colortbl ;";
    // Colours are held as 0x00BBGGRR, so the low byte is red: 0x0000FF is written as
    // \red255\green0\blue0.
    for (std::uint32_t rgb : colors)
        out += "\\red" + QByteArray::number(rgb & 0xFF) + "\\green" +
               QByteArray::number((rgb >> 8) & 0xFF) + "\\blue" +
               QByteArray::number((rgb >> 16) & 0xFF) + ';';
    out += "}\r\n";
    out += body;
    out += "}\r\n";
    return out;
}

} // namespace RxRtf
