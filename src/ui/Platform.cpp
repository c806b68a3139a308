/*
 * Wraps the operating-system calls the program needs: a bounded read of a file by raw path,
 * echo-less terminal input that restores the terminal on a fatal signal, keeping descriptors 0–2
 * occupied, a write to standard output that is synced to the file, and a scoped redirect of
 * standard error. Where Q_OS_UNIX is not defined, QFile and stdio stand in. Errors come back as
 * errno values. The prompt shares file-scope state with its signal handler, so the terminal
 * settings and previous handlers are stored before that handler is installed.
 */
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
    // O_CLOEXEC keeps the descriptor out of any child process started meanwhile.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    bytes->resize(max);
    ssize_t n;
    // A single read() is made, repeated only when a signal interrupted it; the buffer is then cut
    // to the byte count it returned.
    do {
        n = ::read(fd, bytes->data(), size_t(max));
    } while (n < 0 && errno == EINTR);
    // errno is captured before close(), which could overwrite it.
    const int error = n < 0 ? errno : 0;
    ::close(fd);
    bytes->resize(n < 0 ? 0 : int(n));
    return error;
#else
    QFile f(QFile::decodeName(nativePath));
    // An open failure maps to ENOENT and any other error to EIO, so callers get errno-style
    // numbers here too.
    if (!f.open(QIODevice::ReadOnly))
        return f.error() == QFileDevice::OpenError ? ENOENT : EIO;
    *bytes = f.read(max);
    return 0;
#endif
}

#ifdef Q_OS_UNIX
namespace {

// The terminal's settings while echo is off, for a signal that ends the program at the prompt: the
// terminal gets its echo back before the signal takes its course (the handler it had, then the default).
termios g_echoSaved{};
struct sigaction g_previous[3];
constexpr int kPromptSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// Restores the terminal, puts back the handlers saved at the prompt, and raises the signal again
// so it takes the course it would have had.
extern "C" void restoreEchoAndEnd(int sig)
{
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_echoSaved);
    for (int i = 0; i < 3; ++i)
        ::sigaction(kPromptSignals[i], &g_previous[i], nullptr);
    ::raise(sig);
}

} // namespace
#endif

bool readLineWithoutEcho(std::string *line)
{
    line->clear();
#ifdef Q_OS_UNIX
    termios saved{};
    if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
        // The handler can reach only file-scope data, so the settings are copied there before any
        // handler is installed.
        g_echoSaved = saved;
        struct sigaction sa {};
        sa.sa_handler = restoreEchoAndEnd;
        sigemptyset(&sa.sa_mask);
        for (int i = 0; i < 3; ++i) {
            ::sigaction(kPromptSignals[i], nullptr, &g_previous[i]);
            // a signal ignored by whoever started us stays ignored
            if (g_previous[i].sa_handler != SIG_IGN)
                ::sigaction(kPromptSignals[i], &sa, nullptr);
        }
        termios quiet = saved;
        // Only ECHO is cleared. TCSAFLUSH discards input typed before the prompt, so it does not
        // become part of the line.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        const bool ok = bool(std::getline(std::cin, *line));
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        for (int i = 0; i < 3; ++i)
            ::sigaction(kPromptSignals[i], &g_previous[i], nullptr);
        // The user's Enter was not echoed, so this newline keeps later output off the prompt line.
        std::fprintf(stderr, "\n");
        return ok;
    }
#endif
    return bool(std::getline(std::cin, *line));
}

std::string readLineWithoutEcho()
{
    std::string line;
    readLineWithoutEcho(&line);
    return line;
}

bool holdStandardDescriptors()
{
    bool stdoutClosed = false;
#ifdef Q_OS_UNIX
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // A descriptor counts as closed only when F_GETFD fails with EBADF; any other result
        // leaves it alone.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (fd == STDOUT_FILENO)
            stdoutClosed = true;
        // open() takes the lowest free number, normally fd itself because lower ones were filled
        // earlier in the loop; dup2 covers any other case.
        const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
    // With SIGPIPE ignored, writing to a reader that has gone fails with EPIPE instead of ending
    // the program.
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
        // A write that returns 0 bytes is reported as ENOSPC rather than retried, so the loop
        // cannot spin.
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += n;
    }
    // These errno values come from outputs that cannot be synced, such as a pipe or terminal, and
    // are not treated as failures.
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
    // Output already buffered goes to the real standard error before the swap.
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return;
    // The copy is placed at descriptor 3 or above so it cannot take 0–2, and it is marked
    // close-on-exec.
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
    // Flushing first sends anything printed while quiet to the null device, not to the restored
    // stream.
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
#endif
}

} // namespace platform
