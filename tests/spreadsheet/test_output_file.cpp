// The rules every output file follows (workbook here; the PDF and the CSV use the same pending file):
// mode from the umask, a link replaced and not followed, a write-protected file refused, nothing left
// behind on failure or on a stopping signal; and what a cell cannot hold.
#include "XlsxReadBack.h"
#include "spreadsheet/OutputFile.h"
#include "spreadsheet/Workbook.h"
#include "ui/LocalPath.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using sheet::SpreadsheetError;
using sheet::Workbook;

namespace {

// Reads the permission bits of the path itself without following a link, so a test sees the mode
// of what was written and not that of a link's target.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(ui::encodeLocalPath(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Sets the process umask for one scope and restores the previous mask on destruction, so a failing
// assertion cannot leave a mask behind for later tests.
struct Umask {
    mode_t old;
    explicit Umask(mode_t m) : old(::umask(m)) {}
    ~Umask() { ::umask(old); }
};

// A one-cell workbook saved under the chosen name.
QString saveSmall(const QString &chosenName)
{
    Workbook wb(QStringLiteral("表"));
    wb.setCell(1, 1, QStringLiteral("甲"));
    EXPECT_TRUE(wb.warnings().isEmpty());
    return wb.saveAs(chosenName);
}

} // namespace

TEST(OutputFile, ANewFileGetsTheModeTheUmaskGivesAndTheUmaskStaysAsItWas)
{
    QTemporaryDir dir;
    for (const mode_t mask : {mode_t(077), mode_t(022), mode_t(027)}) {
        SCOPED_TRACE(mask);
        const Umask u(mask);
        const QString file = dir.filePath(QStringLiteral("m%1.xlsx").arg(mask));
        ASSERT_EQ(saveSmall(file), file);
        // A new file gets 0666 less the mask: with 022 that is 0644, with 077 it is 0600, with 027
        // it is 0640.
        EXPECT_EQ(modeOf(file), 0666 & ~mask);
        // umask returns the mask in force and sets the same one again, which shows the save left
        // the process umask as it was.
        EXPECT_EQ(::umask(mask), mask);   // read back (and set again): nobody changed it

        // The pending file used on its own, with no workbook, follows the same umask rule.
        output::PendingFile f(dir.filePath(QStringLiteral("m%1.csv").arg(mask)), QStringLiteral(".~t-"));
        f.write("x");
        f.commit();
        EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("m%1.csv").arg(mask))), 0666 & ~mask);
    }
    // a file that is replaced keeps its own mode, whatever the umask
    const Umask u(077);
    const QString kept = dir.filePath(QStringLiteral("kept.xlsx"));
    ASSERT_EQ(saveSmall(kept), kept);
    // After the file is set to 0640, the second save over it must keep 0640, although the mask 077
    // would give 0600.
    ASSERT_EQ(::chmod(kept.toUtf8().constData(), 0640), 0);
    ASSERT_EQ(saveSmall(kept), kept);
    EXPECT_EQ(modeOf(kept), mode_t(0640));
}

TEST(OutputFile, ALinkIsReplacedNeverFollowedAndAWriteProtectedFileIsRefused)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("someone else's file");
    }
    const QString link = dir.filePath(QStringLiteral("report.xlsx"));
    // report.xlsx is made a symbolic link to another file; saving over it must swap the link for a
    // new regular file and leave the target's bytes untouched.
    ASSERT_EQ(::symlink(victim.toUtf8().constData(), link.toUtf8().constData()), 0);
    ASSERT_EQ(saveSmall(link), link);
    struct stat st {};
    ASSERT_EQ(::lstat(link.toUtf8().constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link itself is replaced";
    EXPECT_EQ(contentOf(victim), QByteArray("someone else's file"));
    EXPECT_FALSE(testing_support::readWorkbook(link).isEmpty());

    // write-protected: refused with the reason, the file and the folder as they were (even for root)
    const QString locked = dir.filePath(QStringLiteral("locked.xlsx"));
    {
        QFile f(locked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an earlier report");
    }
    // Mode 0444 marks the file write-protected; the save must refuse because of these bits, with a
    // message naming both the path and the reason.
    ASSERT_EQ(::chmod(locked.toUtf8().constData(), 0444), 0);
    const QStringList before = entries(dir.path());
    try {
        saveSmall(locked);
        ADD_FAILURE() << "a write-protected file was replaced";
    } catch (const SpreadsheetError &e) {
        EXPECT_TRUE(e.message().contains(locked)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("写保护"))) << e.message().toStdString();
    }
    EXPECT_EQ(contentOf(locked), QByteArray("an earlier report"));
    // The same folder listing before and after shows no pending file was left behind.
    EXPECT_EQ(entries(dir.path()), before);
}

TEST(OutputFile, AStoppingSignalRemovesTheUnfinishedFile)
{
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        QTemporaryDir dir;
        // Each signal is raised in a forked child so it ends only that process; the parent then
        // checks how the child died and what remains in the folder.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Installed before any pending file exists. The two files use different prefixes and
            // suffixes, so the empty folder afterwards shows both open pending files were removed,
            // not only the latest.
            output::removePendingFilesOnSignals();
            output::PendingFile f(dir.filePath(QStringLiteral("out.xlsx")), QStringLiteral("~ops-report-"),
                                  QStringLiteral(".xlsx"));
            output::PendingFile g(dir.filePath(QStringLiteral("out.xlsx")), QStringLiteral(".~xlsx-"), QStringLiteral(".tmp"));
            f.write("part of a workbook");
            // Exit code 3 reports that the two pending files were not both on disk before the
            // signal, which would make the empty-folder check below prove nothing.
            if (entries(dir.path()).size() != 2)
                ::_exit(3);
            ::raise(sig);
            ::_exit(4);   // not reached: the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must still die by the same signal, so removing the files does not replace the
        // signal's own ending of the process.
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), sig);
        }
        EXPECT_EQ(entries(dir.path()), QStringList()) << "temporary files left";
    }
}

TEST(OutputFile, ANameThatIsNotUtf8IsWrittenWithItsOwnBytes)
{
    QTemporaryDir dir;
    const QByteArray name = QByteArray("\xb1\xa8\xb1\xed") + ".xlsx";   // "报表" in GBK
    // The raw bytes of the name are not valid UTF-8; they are decoded into a path that must encode
    // back to exactly the same bytes.
    const QString path = ui::decodeLocalBytes(QFile::encodeName(dir.path()) + '/' + name);
    EXPECT_FALSE(path.contains(QChar(0xFFFD)));
    EXPECT_EQ(ui::encodeLocalPath(path), QFile::encodeName(dir.path()) + '/' + name);
    ASSERT_EQ(saveSmall(path), path);
    struct stat st {};
    const QByteArray bytes = QFile::encodeName(dir.path()) + '/' + name;
    // stat on the raw byte path proves the file was created under its own bytes and not under a
    // re-encoded name.
    EXPECT_EQ(::stat(bytes.constData(), &st), 0);
    // shown with the bytes as escapes, not as U+FFFD
    EXPECT_TRUE(ui::printableText(path).endsWith(QStringLiteral("/\\xb1\\xa8\\xb1\\xed.xlsx"))) << ui::printableText(path).toStdString();
}

TEST(OutputFile, ATextLongerThanACellHoldsIsCutWithAMarkAndSaidOnce)
{
    QTemporaryDir dir;
    Workbook wb(QStringLiteral("表"));
    // 40000 characters exceed the 32767 a cell holds; the workbook also gets a text of exactly
    // 32767 characters and one of 33000.
    const QString longText = QString(40000, QChar(u'长'));
    wb.setCell(1, 1, longText);
    wb.setCell(2, 1, QString(32767, QChar(u'满')));   // exactly the limit: kept whole
    wb.setCell(3, 1, QString(33000, QChar(u'x')));
    wb.setColumnWidth(1, 60);
    const QString file = wb.saveAs(dir.filePath(QStringLiteral("long.xlsx")));
    const QJsonObject back = testing_support::readWorkbook(file);
    const QJsonObject cells = back.value(QStringLiteral("cells")).toObject();
    const QString a1 = cells.value(QStringLiteral("A1")).toObject().value(QStringLiteral("value")).toString();
    // The cut text is 32767 characters long with the mark counted among them, and it begins with
    // the original text.
    EXPECT_EQ(a1.size(), 32767);
    EXPECT_TRUE(a1.endsWith(Workbook::cutMark()));
    EXPECT_TRUE(a1.startsWith(QString(100, QChar(u'长'))));
    EXPECT_EQ(cells.value(QStringLiteral("A2")).toObject().value(QStringLiteral("value")).toString().size(), 32767);
    EXPECT_TRUE(cells.value(QStringLiteral("A3")).toObject().value(QStringLiteral("value")).toString().endsWith(
        Workbook::cutMark()));
    // one sentence for both cut cells
    ASSERT_EQ(wb.warnings().size(), 1);
    // Both cut cells give one warning that counts them, not one warning per cell.
    EXPECT_TRUE(wb.warnings().first().contains(QStringLiteral("2 个单元格"))) << wb.warnings().first().toStdString();
}
