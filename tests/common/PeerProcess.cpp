/*
 * Runs a peer server program as a child process for tests. start() finds the program, forks it
 * with its output going to a log file in dir(), and waits until it accepts TCP connections on a
 * loopback port. stop() ends the child and its process group. pid_ holds the running child, or -1
 * when there is none, and error_ holds why start() failed. start() calls stop() first, so one
 * object runs at most one child at a time.
 */
#include "PeerProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

PeerProcess::PeerProcess() = default;

PeerProcess::~PeerProcess()
{
    stop();
}

// The port in `a` is left zero, so bind() lets the kernel choose a free loopback port, which
// getsockname() reads back. Any failure returns 0. The port is only known to be free while this
// socket holds it.
quint16 PeerProcess::freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// Looks in PATH first, then the fixed system folders, then the usr/sbin and usr/bin of each folder
// under the peers directory in name order. The first executable file found wins, and an empty
// string means none was found.
QString PeerProcess::findProgram(const QString& name)
{
    QStringList dirs = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    dirs << QStringLiteral("/usr/sbin") << QStringLiteral("/sbin") << QStringLiteral("/usr/bin");
    // Peers that scripts/install-deps.sh unpacks instead of installing,
    // each under a folder of its own.
    const QString peers =
        qEnvironmentVariable("BREVANT_PEERS", QStringLiteral("/opt/brevant-peers"));
    for (const QFileInfo& peer :
         QDir(peers).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        dirs << peer.filePath() + QStringLiteral("/usr/sbin")
             << peer.filePath() + QStringLiteral("/usr/bin");
    for (const QString& d : dirs) {
        const QFileInfo fi(QDir(d).filePath(name));
        if (fi.isFile() && fi.isExecutable())
            return fi.absoluteFilePath();
    }
    return {};
}

// The do-while makes at least one attempt even when timeoutMs is 0. Each attempt uses a fresh
// socket, with 20 ms between attempts.
bool PeerProcess::waitForPort(quint16 port, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (ok)
            return true;
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return false;
}

// A file that cannot be opened is not reported, and its path is still returned.
QString PeerProcess::writeFile(const QString& name, const QByteArray& contents) const
{
    const QString path = QDir(dir()).filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(contents);
    return path;
}

bool PeerProcess::start(const QString& program, const QStringList& args, quint16 port,
                        int timeoutMs)
{
    stop();
    // A name that contains a slash is taken as a path and is not searched for.
    const QString path = program.contains(QLatin1Char('/')) ? program : findProgram(program);
    if (path.isEmpty()) {
        error_ = QStringLiteral("%1 is not installed (scripts/install-deps.sh test installs it)")
                     .arg(program);
        return false;
    }
    logPath_ = QDir(dir()).filePath(QFileInfo(path).fileName() + QStringLiteral(".log"));
    // `store` owns the bytes that the argv pointers refer to, so it must outlive execv().
    std::vector<QByteArray> store;
    store.push_back(QFile::encodeName(path));
    for (const QString& a : args)
        store.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : store)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray logPath = QFile::encodeName(logPath_);

    const pid_t pid = ::fork();
    if (pid < 0) {
        error_ = QStringLiteral("fork failed");
        return false;
    }
    if (pid == 0) {
        // In the child, the log gets stdout and stderr and stdin reads /dev/null. If execv()
        // fails, the child exits with 127, which the parent then sees as an exit at start.
        const int log = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0)
            ::dup2(null, 0);
        // Its own process group, so that its workers end with it.
        ::setpgid(0, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    pid_ = pid;
    QDeadlineTimer deadline(timeoutMs);
    // Each round first reaps a child that has already exited and reports the tail of its log. It
    // then polls the port for about 50 ms, which is roughly three connect attempts.
    while (!deadline.hasExpired()) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ =
                QStringLiteral("%1 exited at start: %2").arg(path, QString::fromLocal8Bit(log()));
            return false;
        }
        if (waitForPort(port, 50))
            return true;
    }
    error_ = QStringLiteral("%1 did not answer on port %2: %3")
                 .arg(path)
                 .arg(port)
                 .arg(QString::fromLocal8Bit(log()));
    stop();
    return false;
}

// Sends SIGTERM and polls every 10 ms for up to 3 s, then sends SIGKILL and blocks until the child
// is reaped.
void PeerProcess::stopProcess(pid_t pid)
{
    ::kill(pid, SIGTERM);
    QDeadlineTimer deadline(3000);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        QThread::msleep(10);
    }
}

void PeerProcess::stop()
{
    if (pid_ <= 0)
        return;
    stopProcess(pid_);
    // Workers it forked share its process group.
    ::kill(-pid_, SIGKILL);
    pid_ = -1;
}

QByteArray PeerProcess::log() const
{
    QFile f(logPath_);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Returns only the last 2000 bytes, or nothing when the log cannot be opened.
    return f.readAll().right(2000);
}
