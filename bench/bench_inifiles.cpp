// Ini files of hostile shapes: the time and the peak memory of opening one
// (TIniFile reads and parses the whole file, then one lookup that finds
// nothing goes through all of it) and of writing it back with one value
// changed (WriteString, then UpdateFile). Each shape is a file of the same
// size made of one short line pattern repeated: lone CRs, LFs, CR LF pairs,
// LF CR pairs, the smallest entries and headers, entries between blank
// lines, NUL bytes, and one line with no line end.
//
// Every row runs in a process of its own, so that its peak resident memory
// (VmHWM) is its own; memory is given above the process's size before the
// file was opened, and as a multiple of the file's size.
//
//   bench_inifiles [megabytes [shape ...]]    (default 50 MB, every shape;
//                                              BREVANT_BENCH_SMOKE=1: 1 MB)

#include "platform/IniFiles.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Shape
{
    const char* name;
    QByteArray pattern; // repeated to fill the file
};

const Shape shapes[] = {
    {"lone-cr", "\r"},
    {"lf", "\n"},
    {"crlf", "\r\n"},
    {"lf-cr", "\n\r"},
    {"entries", "a=\r"},
    {"entry-blank", "a=\r\r"},
    {"headers", "[]\r"},
    {"header-entry", "[s]\nk=v\n"},
    {"nul", QByteArray(1, '\0')},
    {"one-line", "x"},
};

// A field of /proc/self/status in kB; 0 when it cannot be read.
qint64 statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

struct Figures
{
    double seconds = 0;
    qint64 peakKb = 0; // above the process's size before the step
    bool ok = false;
};

// Runs `step` in a child process and returns its time and peak memory.
template <typename F> Figures inChild(F&& step)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Figures f;
        const qint64 before = statusKb("VmRSS");
        QElapsedTimer timer;
        timer.start();
        f.ok = step();
        f.seconds = timer.nsecsElapsed() / 1e9;
        f.peakKb = statusKb("VmHWM") - before;
        const ssize_t written = ::write(fds[1], &f, sizeof f);
        ::_exit(written == sizeof f ? 0 : 1);
    }
    ::close(fds[1]);
    Figures f;
    if (pid < 0 || ::read(fds[0], &f, sizeof f) != sizeof f)
        f = {};
    ::close(fds[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return f;
}

double largestFactor = 0;

// False when the step failed.
bool report(const char* shape, const char* step, qint64 fileBytes, const Figures& f)
{
    if (!f.ok) {
        std::printf("%-13s %-6s failed\n", shape, step);
        return false;
    }
    const double peakBytes = double(f.peakKb) * 1024;
    largestFactor = std::max(largestFactor, peakBytes / double(fileBytes));
    std::printf("%-13s %-6s %8.2f s %9.1f MB peak  %5.2f x file\n", shape, step, f.seconds,
                peakBytes / 1e6, peakBytes / double(fileBytes));
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Options of the benchmark library (scripts/bench.sh passes some) are
    // no arguments here.
    QList<const char*> args;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            args << argv[i];
    const bool smoke = qEnvironmentVariableIsSet("BREVANT_BENCH_SMOKE");
    const qint64 megabytes = !args.isEmpty() ? std::atoll(args[0]) : smoke ? 1 : 50;
    const qint64 size = megabytes * 1000 * 1000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shape.INI"));
    std::printf("ini files of %lld bytes: open (parse and one lookup) and write back (one value "
                "changed)\n",
                static_cast<long long>(size));
    bool ok = true;
    for (const Shape& shape : shapes) {
        if (args.size() > 1) {
            bool asked = false;
            for (qsizetype i = 1; i < args.size(); ++i)
                asked = asked || std::strcmp(args[i], shape.name) == 0;
            if (!asked)
                continue;
        }
        {
            QByteArray bytes;
            bytes.reserve(size);
            while (bytes.size() + shape.pattern.size() <= size)
                bytes += shape.pattern;
            bytes += QByteArray(size - bytes.size(), shape.pattern.at(0));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                file.write(bytes) != bytes.size())
                return 1;
        }
        ok &= report(shape.name, "open", size, inChild([&] {
                         TIniFile ini(path);
                         return ini.Readable() &&
                                ini.ReadString(QStringLiteral("Bench"), QStringLiteral("Missing"),
                                               QStringLiteral("none")) == QStringLiteral("none");
                     }));
        ok &= report(shape.name, "write", size, inChild([&] {
                         TIniFile ini(path);
                         ini.WriteString(QStringLiteral("Bench"), QStringLiteral("Value"),
                                         QStringLiteral("1"));
                         ini.UpdateFile();
                         return QFile(path).size() > size;
                     }));
    }
    std::printf("largest peak: %.2f x the file's size (goal: at most 8)\n", largestFactor);
    return ok ? 0 : 1;
}
