#include "spreadsheet/OutputFile.h"

#include "ui/LocalPath.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace output {

namespace {

// The temporary files of unfinished writes, where a signal handler can reach them: fixed slots, a
// path is written before its slot is marked in use.
constexpr int kSlots = 8;
constexpr int kPathMax = 4096;
char g_paths[kSlots][kPathMax];
std::atomic<int> g_used[kSlots];

int registerPending(const QByteArray &path)
{
    if (path.size() >= kPathMax)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (g_used[i].compare_exchange_strong(expected, 2)) {   // 2: being filled
            std::memcpy(g_paths[i], path.constData(), size_t(path.size()) + 1);
            g_used[i].store(1);
            return i;
        }
    }
    return -1;
}

// An empty folder of the process's own (a private runtime folder), removed after the files.
char g_folder[kPathMax];
std::atomic<int> g_folderSet{0};

void unregisterPending(int slot)
{
    if (slot >= 0)
        g_used[slot].store(0);
}

extern "C" void removePendingAndEnd(int sig)
{
    for (int i = 0; i < kSlots; ++i)
        if (g_used[i].load() == 1)
            ::unlink(g_paths[i]);
    if (g_folderSet.load() == 1)
        ::rmdir(g_folder);   // only when empty: nothing else of ours is lost
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

QString folderOf(const QString &target)
{
    const int slash = target.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : target.left(slash);
}

QString randomName()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString s;
    for (int i = 0; i < 6; ++i)
        s += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return s;
}

// ".~pdf-", ".~xlsx-", ".~csv-": hidden, and named for what it will be.
QString temporaryPrefix(const QString &target)
{
    const QString name = target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    QString suffix = dot >= 0 ? name.mid(dot + 1).toLower() : QString();
    bool plain = !suffix.isEmpty() && suffix.size() <= 8;
    for (const QChar c : std::as_const(suffix))
        plain = plain && ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')));
    if (!plain)
        suffix = QStringLiteral("ops");
    return QStringLiteral(".~") + suffix + QLatin1Char('-');
}

} // namespace

QString systemReason(int errnum)
{
    return QString::fromLocal8Bit(std::strerror(errnum));
}

QString absolutePath(const QString &path)
{
    if (path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path);
    return QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + path);
}

PendingFile::PendingFile(const QString &target, const QString &prefix, const QString &suffix) : m_target(target)
{
    const QByteArray targetBytes = ui::encodeLocalPath(target);
    mode_t mode = 0666;   // the umask takes its part when the file is created
    bool keepMode = false;
    struct stat st {};
    if (::lstat(targetBytes.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw FileError{systemReason(EISDIR)};
        if (S_ISREG(st.st_mode)) {
            // Write-protected: the owner said it is not to be overwritten (root may write anyway).
            if ((st.st_mode & 0222) == 0 || ::access(targetBytes.constData(), W_OK) != 0)
                throw FileError{QStringLiteral("文件受写保护，不予替换（") + systemReason(EACCES) + QStringLiteral("）")};
            mode = st.st_mode & 07777;
            keepMode = true;
        } else if (!S_ISLNK(st.st_mode)) {
            throw FileError{QStringLiteral("不是普通文件，不予替换")};
        }
        // a symbolic link is replaced as it is, whatever it points to
    } else if (errno != ENOENT) {
        throw FileError{systemReason(errno)};
    }

    const QString folder = folderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString temp = folder + QLatin1Char('/') + prefix + randomName() + suffix;
        const QByteArray tempBytes = ui::encodeLocalPath(temp);
        // registered before it exists, so that a signal right after the open still finds it
        const int slot = registerPending(tempBytes);
        const int fd = ::open(tempBytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0) {
            const int error = errno;
            unregisterPending(slot);
            if (error == EEXIST)
                continue;
            throw FileError{systemReason(error)};
        }
        if (keepMode && ::fchmod(fd, mode) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(tempBytes.constData());
            unregisterPending(slot);
            throw FileError{systemReason(error)};
        }
        m_temp = temp;
        m_fd = fd;
        m_slot = slot;
        return;
    }
    throw FileError{systemReason(EEXIST)};
}

PendingFile::~PendingFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_temp.isEmpty())
        ::unlink(ui::encodeLocalPath(m_temp).constData());
    unregisterPending(m_slot);
}

void PendingFile::write(const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(m_fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // a write cut short (the disk filled up) gives its reason on the next attempt
        if (n < 0)
            throw FileError{systemReason(errno)};
        if (n == 0)
            throw FileError{systemReason(ENOSPC)};
        done += n;
    }
}

void PendingFile::commit()
{
    // a disk that takes the bytes may still fail when they reach it
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        throw FileError{systemReason(errno)};
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        throw FileError{systemReason(errno)};
    if (::rename(ui::encodeLocalPath(m_temp).constData(), ui::encodeLocalPath(m_target).constData()) != 0)
        throw FileError{systemReason(errno)};
    m_committed = true;
    unregisterPending(m_slot);
    m_slot = -1;
}

QString OutputFailure::message() const
{
    return QStringLiteral("无法写入文件：") + target + QStringLiteral("（") + reason + QStringLiteral("）");
}

QString writeOutputFile(const QString &target, const OutputWriter &write)
{
    const QString absolute = absolutePath(target);
    try {
        PendingFile file(absolute, temporaryPrefix(absolute), QStringLiteral(".tmp"));
        {
            QFile device;
            if (!device.open(file.descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
                throw FileError{systemReason(EBADF)};
            write(device, file.path());
            // Qt keeps the system's reason of a failed write only as text; the bytes it still holds
            // are written here, where errno is the system's
            errno = 0;
            if (!device.flush() || device.error() != QFileDevice::NoError)
                throw FileError{errno ? systemReason(errno) : device.errorString()};
        }
        file.commit();
    } catch (const FileError &e) {
        throw OutputFailure{absolute, e.reason};
    }
    return absolute;
}

QString writeOutputFile(const QString &target, const QByteArray &content)
{
    return writeOutputFile(target, [&content](QIODevice &device, const QString &) {
        errno = 0;
        if (device.write(content) != content.size())
            throw FileError{errno ? systemReason(errno) : device.errorString()};
    });
}

void removePendingFilesOnSignals()
{
    struct sigaction sa {};
    sa.sa_handler = removePendingAndEnd;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        // a signal ignored by whoever started us (nohup) stays ignored
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(sig, &sa, nullptr);
    }
}

void removeFolderOnSignals(const QString &folder)
{
    g_folderSet.store(0);
    const QByteArray bytes = ui::encodeLocalPath(folder);
    if (folder.isEmpty() || bytes.size() >= kPathMax)
        return;
    std::memcpy(g_folder, bytes.constData(), size_t(bytes.size()) + 1);
    g_folderSet.store(1);
}

} // namespace output
