/*
 * Drives one writer through five scenarios, each in its own fresh temporary folder, and inspects
 * what it leaves with POSIX calls rather than Qt, so names are compared as bytes and links are
 * seen rather than followed. Paths go from QString to bytes through ui::encodeLocalPath. putFile
 * and contentOf set up and read files directly. UmaskScope pins the process umask around a write
 * and restores it when it goes out of scope.
 */
#include "OutputRules.h"

#include "ui/LocalPath.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

namespace {

QByteArray bytesOf(const QString &path)
{
    return ui::encodeLocalPath(path);
}

void putFile(const QByteArray &path, const QByteArray &content, mode_t mode)
{
    // The file is created 0600 so its content can always be written, and chmod then sets the exact
    // mode afterwards; a 0444 file could not be opened for writing, and the umask would otherwise
    // trim the requested bits.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
    ::close(fd);
    ASSERT_EQ(::chmod(path.constData(), mode), 0);
}

QByteArray contentOf(const QByteArray &path)
{
    QByteArray out;
    const int fd = ::open(path.constData(), O_RDONLY);
    // A file that cannot be opened reads as the marker text "<missing>", so comparing it with real
    // content fails instead of matching an empty file.
    if (fd < 0)
        return "<missing>";
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, n);
    ::close(fd);
    return out;
}

// Sets the umask on construction and puts the old one back on destruction; the process-wide umask
// stays changed for the object's whole scope, including the write.
struct UmaskScope {
    mode_t old;
    explicit UmaskScope(mode_t m) : old(::umask(m)) {}
    ~UmaskScope() { ::umask(old); }
};

} // namespace

QList<QByteArray> folderEntries(const QString &folder)
{
    QList<QByteArray> names;
    DIR *d = ::opendir(bytesOf(folder).constData());
    // A folder that cannot be opened gives an empty list.
    if (!d)
        return names;
    while (dirent *e = ::readdir(d)) {
        const QByteArray n(e->d_name);
        if (n != "." && n != "..")
            names << n;
    }
    ::closedir(d);
    // The names are sorted so that comparing with an expected list does not depend on readdir's
    // order.
    std::sort(names.begin(), names.end());
    return names;
}

void checkOutputRules(const OutputWriterUnderTest &write, const QString &suffix)
{
    {
        SCOPED_TRACE("a new file: written whole, mode from the umask, nothing else left in the folder");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("new") + suffix);
        WriteOutcome r;
        {
            // Under umask 027, a file created with 0666 gets 0640, the mode checked below; the
            // inner scope restores the umask right after the write.
            const UmaskScope u(027);
            r = write(path);
        }
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        struct stat st {};
        // lstat, not stat, is used so that a symbolic link left at the path shows as a link and
        // fails S_ISREG.
        ASSERT_EQ(::lstat(bytesOf(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_GT(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
        // Exactly one entry must remain, the new file by its byte name; any leftover temporary
        // file would show up here.
        EXPECT_EQ(folderEntries(dir.path()), QList<QByteArray>{bytesOf(QStringLiteral("new") + suffix)});
    }
    {
        SCOPED_TRACE("a replaced file keeps its own mode");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old") + suffix);
        putFile(bytesOf(path), "old", 0604);
        // Umask 077 would give a newly created file 0600, so finding 0604 afterwards shows the old
        // mode was carried over rather than taken from the umask.
        const UmaskScope u(077);
        const WriteOutcome r = write(path);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        struct stat st {};
        ASSERT_EQ(::lstat(bytesOf(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0604));
        // Only checks that the content changed; what the writer put there is not checked.
        EXPECT_NE(contentOf(bytesOf(path)), QByteArray("old"));
        EXPECT_EQ(folderEntries(dir.path()).size(), 1);
    }
    {
        SCOPED_TRACE("a symbolic link is replaced, what it points to stays");
        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("other.bin"));
        putFile(bytesOf(other), "theirs", 0644);
        const QString path = dir.filePath(QStringLiteral("link") + suffix);
        // The link points at other.bin in the same folder; afterwards the folder must hold two
        // entries, other.bin untouched and a regular file where the link was.
        ASSERT_EQ(::symlink(bytesOf(other).constData(), bytesOf(path).constData()), 0);
        const WriteOutcome r = write(path);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        struct stat st {};
        ASSERT_EQ(::lstat(bytesOf(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link was followed";
        EXPECT_EQ(contentOf(bytesOf(other)), QByteArray("theirs"));
        EXPECT_EQ(folderEntries(dir.path()).size(), 2);
    }
    {
        SCOPED_TRACE("a write-protected file is refused, named by its absolute path, and stays");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept") + suffix);
        // 0444 leaves no write bit for anyone, so the writer is expected to fail and leave
        // content, mode and folder unchanged.
        putFile(bytesOf(path), "kept", 0444);
        const WriteOutcome r = write(path);
        EXPECT_FALSE(r.ok);
        // The message must contain the path as given, which dir.filePath makes absolute, together
        // with the expected wording.
        EXPECT_TRUE(r.message.contains(path)) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QStringLiteral("写保护"))) << r.message.toStdString();
        EXPECT_EQ(contentOf(bytesOf(path)), QByteArray("kept"));
        struct stat st {};
        ASSERT_EQ(::lstat(bytesOf(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0444));
        EXPECT_EQ(folderEntries(dir.path()).size(), 1);
    }
    {
        SCOPED_TRACE("a name that is not UTF-8 is kept byte for byte");
        QTemporaryDir dir;
        const QByteArray name = QByteArray("\xb1\xa8\xb1\xed") + suffix.toUtf8();   // GBK 报表
        // The path is built from bytes and decoded back, so the QString carries the non-UTF-8
        // bytes through encodeLocalPath unchanged; the listing below compares bytes.
        const QString path = ui::decodeLocalBytes(bytesOf(dir.path()) + '/' + name);
        const WriteOutcome r = write(path);
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(folderEntries(dir.path()), QList<QByteArray>{name});
        // Qt cannot name it to remove it with the folder
        ::unlink(QByteArray(bytesOf(dir.path()) + '/' + name).constData());
    }
}

} // namespace testing_support
