/*
 * Reads and writes text files as lists of lines in code page 874. Reading stops at the first 0x1A
 * byte and splits at LF, dropping a CR before it; writing ends every line with CR LF and replaces
 * the file through AtomicFile.
 */
#include "platform/LineFile.h"

#include "platform/AtomicFile.h"
#include "platform/Cp874.h"

#include <QFile>

namespace LineFile {

QStringList splitLines(const QByteArray& bytes)
{
    QByteArrayView text(bytes);
    const qsizetype eof = text.indexOf('\x1a');
    if (eof >= 0)
        text = text.first(eof);
    QStringList lines;
    qsizetype start = 0;
    // A final LF opens no empty line: "a\r\nb\n" gives "a" and "b", and empty input gives no
    // lines.
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        const bool last = end < 0;
        if (last)
            end = text.size();
        qsizetype stop = end;
        if (stop > start && text[stop - 1] == '\r')
            --stop;
        lines.append(Cp874::toUnicode(text.sliced(start, stop - start)));
        start = end + 1;
    }
    return lines;
}

QByteArray joinLines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        out += Cp874::fromUnicode(line);
        out += "\r\n";
    }
    return out;
}

ReadResult read(const QString& path)
{
    ReadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QByteArray bytes = file.readAll();
    result.status = file.error() == QFileDevice::NoError ? ReadStatus::Ok : ReadStatus::ReadError;
    result.lines = splitLines(bytes);
    // Counts the bytes splitLines dropped after the 0x1A byte; "ab\x1acd" gives 2.
    const qsizetype end = bytes.indexOf('\x1a');
    if (end >= 0)
        result.bytesAfterEnd = bytes.size() - end - 1;
    return result;
}

bool write(const QString& path, const QStringList& lines, QString* error)
{
    return AtomicFile::write(path, joinLines(lines), std::nullopt, error);
}

} // namespace LineFile
