#include "ui/Platform.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace platform {

int readFileStart(const QByteArray &nativePath, int max, QByteArray *bytes)
{
    bytes->clear();
#ifdef Q_OS_UNIX
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    bytes->resize(max);
    ssize_t n;
    do {
        n = ::read(fd, bytes->data(), size_t(max));
    } while (n < 0 && errno == EINTR);
    const int error = n < 0 ? errno : 0;
    ::close(fd);
    bytes->resize(n < 0 ? 0 : int(n));
    return error;
#else
    QFile f(QFile::decodeName(nativePath));
    if (!f.open(QIODevice::ReadOnly))
        return f.error() == QFileDevice::OpenError ? ENOENT : EIO;
    *bytes = f.read(max);
    return 0;
#endif
}

std::string readLineWithoutEcho()
{
    std::string line;
#ifdef Q_OS_UNIX
    termios saved{};
    if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        std::getline(std::cin, line);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
        return line;
    }
#endif
    std::getline(std::cin, line);
    return line;
}

bool holdStandardDescriptors()
{
    bool stdoutClosed = false;
#ifdef Q_OS_UNIX
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (fd == STDOUT_FILENO)
            stdoutClosed = true;
        const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
#endif
    return stdoutClosed;
}

int writeStandardOutput(const QByteArray &data)
{
#ifdef Q_OS_UNIX
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += n;
    }
    if (::fsync(STDOUT_FILENO) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        return errno;
    return 0;
#else
    if (std::fwrite(data.constData(), 1, size_t(data.size()), stdout) != size_t(data.size()) || std::fflush(stdout) != 0)
        return errno ? errno : EIO;
    return 0;
#endif
}

QuietStandardError::QuietStandardError()
{
#ifdef Q_OS_UNIX
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return;
    m_saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (m_saved >= 0 && ::dup2(null, STDERR_FILENO) < 0) {
        ::close(m_saved);
        m_saved = -1;
    }
    ::close(null);
#endif
}

QuietStandardError::~QuietStandardError()
{
#ifdef Q_OS_UNIX
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
#endif
}

} // namespace platform
