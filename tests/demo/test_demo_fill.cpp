// ops-demo-data --db: the demo data written through the database layer into a database that has the
// tables (the way it fills a SQL Server database), row for row the data of the demo file.
#include "FileSizeLimit.h"

#include "db/Schema.h"
#include "db/Sql.h"
#include "demo/DemoData.h"
#include "demo/TableWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every test builds the demo from this spec with its today pinned to one date, so the demo file
// and the fill, made by separate calls, generate the same rows.
demo::DemoSpec fixedDemo()
{
    demo::DemoSpec s = demo::DemoSpec::demo();
    s.today = QDate(2026, 11, 20);
    return s;
}

// "table digest" per table, so that a difference names its table.
QStringList tableDigests(const QString &path)
{
    db::Connection c;
    c.open(db::embeddedConnectionString(path));
    QStringList out;
    // Lists the user tables by name and leaves out SQLite's own sqlite-prefixed ones. Ordering by
    // name lets two databases' lists be compared entry by entry.
    db::Query tables(c, QStringLiteral("Select name From sqlite_master Where type = 'table' And name Not Like 'sqlite%' Order By name"));
    while (tables.next()) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        // Rows come in rowid order, so two tables hash equal only when their rows were inserted in
        // the same order too.
        db::Query rows(c, QStringLiteral("Select * From ") + tables.text(0) + QStringLiteral(" Order By rowid"));
        // Each value is hashed as its text, or <null> for NULL, followed by '|'. A NULL therefore
        // differs from an empty string, and "ab","c" hashes differently from "a","bc".
        for (const QVariantList &row : rows.rows())
            for (const QVariant &v : row)
                h.addData(((v.isNull() ? QStringLiteral("<null>") : v.toString()) + QLatin1Char('|')).toUtf8());
        // Each entry is the table name, a space and the first 16 hex digits of the SHA-256 digest,
        // so a failing comparison shows which table differs.
        out << tables.text(0) + QLatin1Char(' ') + QString::fromLatin1(h.result().toHex().left(16));
    }
    return out;
}

} // namespace

TEST(DemoFill, ThroughTheDatabaseLayerGivesTheDemoFileRowForRow)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("demo.db")), filled = dir.filePath(QStringLiteral("filled.db"));
    const demo::TableCounts fileCounts = demo::createDemoDatabase(file, fixedDemo());
    db::createEmbeddedDatabase(filled);
    // The counter is reset here so that the statement count checked below covers only the fill.
    db::resetStatementStats();
    const demo::TableCounts fillCounts = demo::fillServerDatabase(db::embeddedConnectionString(filled), fixedDemo());
    EXPECT_EQ(fillCounts, fileCounts);
    // Total rows over all tables. The check below wants fewer statements than one per 20 rows:
    // 10,000 rows, for example, must go in at most 499 statements.
    qint64 rows = 0;
    for (const auto &c : fillCounts)
        rows += c.second;
    // many rows to a statement, each statement within the parameter limit (the layer refuses more)
    EXPECT_LT(db::statementStats().statements, quint64(rows / 20));
    const QStringList filledDigests = tableDigests(filled), fileDigests = tableDigests(file);
    // The sizes must match first, so that comparing index by index pairs the same table names.
    ASSERT_EQ(filledDigests.size(), fileDigests.size());
    for (int i = 0; i < fileDigests.size(); ++i)
        EXPECT_EQ(filledDigests.at(i).toStdString(), fileDigests.at(i).toStdString());

    // a database with data is not filled again
    EXPECT_THROW(demo::fillServerDatabase(db::embeddedConnectionString(filled), fixedDemo()), db::DbError);
    EXPECT_EQ(tableDigests(filled), filledDigests);
}

TEST(DemoFill, RowsPerStatementStayWithinTheServersLimits)
{
    // Widths from 1 to 3000 columns, including some near and above the bound on rows × columns.
    for (int columns : {1, 2, 3, 9, 26, 27, 100, 3000}) {
        const int rows = demo::TableWriter::rowsPerStatement(columns);
        EXPECT_GE(rows, 1) << columns;
        EXPECT_LE(rows, 1000) << columns;
        // Above 2097 columns even one row exceeds the product bound, so only the range 1 to 1000
        // is checked there. At 26 columns at most 80 rows pass, since 81 × 26 = 2106.
        if (columns <= 2097) {
            EXPECT_LE(rows * columns, 2097) << columns;
        }
    }
}

TEST(DemoFill, TheToolTakesAConnectionString)
{
    QTemporaryDir dir;
    const QString filled = dir.filePath(QStringLiteral("filled.db"));
    db::createEmbeddedDatabase(filled);
    const QString tool = qEnvironmentVariable("OPS_BINARY_DIR") + QStringLiteral("/src/app/ops-demo-data");
    QProcess p;
    p.start(tool, {QStringLiteral("--db"), db::embeddedConnectionString(filled)});
    // The tool gets two minutes to fill the database.
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    db::Connection c;
    c.open(db::embeddedConnectionString(filled));
    EXPECT_GT(db::scalar(c, QStringLiteral("Select Count(*) From WYZJ")).toInt(), 1000);
    // both or neither of --out and --db: refused
    QProcess both;
    both.start(tool, {QStringLiteral("--db"), db::embeddedConnectionString(filled), QStringLiteral("--out"),
                      dir.filePath(QStringLiteral("x.db"))});
    ASSERT_TRUE(both.waitForFinished(60000));
    // Exit code 2 for the conflicting options, apart from the code 1 the tool gives for a refused
    // or failed target.
    EXPECT_EQ(both.exitCode(), 2);
}

TEST(DemoFill, TheFileIsReplacedOnlyWhenCompleteAndOnlyWhenItIsAFile)
{
    QTemporaryDir dir;
    const QString tool = qEnvironmentVariable("OPS_BINARY_DIR") + QStringLiteral("/src/app/ops-demo-data");
    // Runs the tool with --out. A positive sizeLimit is applied through a child process modifier,
    // which Qt runs in the child between fork and exec, so only the tool is limited. The result
    // pairs the exit code with standard error; the code is -1 when the tool did not exit normally.
    const auto runTool = [&tool](const QString &out, rlim_t sizeLimit = 0) {
        QProcess p;
        if (sizeLimit > 0)
            p.setChildProcessModifier([sizeLimit] { testing_support::FileSizeLimit::applyInChild(sizeLimit); });
        p.start(tool, {QStringLiteral("--out"), out});
        EXPECT_TRUE(p.waitForFinished(120000));
        return std::make_pair(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError()));
    };
    const auto contentOf = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Uses lstat, not stat, so a symbolic link reports its own type rather than its target's.
    // Gives 0 when the path does not exist.
    const auto lmode = [](const QString &path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : mode_t(0);
    };

    // a named pipe (as a device would be) is refused and stays what it is
    const QString fifo = dir.filePath(QStringLiteral("pipe.db"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto refused = runTool(fifo);
    EXPECT_EQ(refused.first, 1);
    // The refusal text is matched exactly as the tool writes it.
    EXPECT_TRUE(refused.second.contains(QStringLiteral("不是普通文件"))) << refused.second.toStdString();
    EXPECT_TRUE(S_ISFIFO(lmode(fifo)));

    // a failed generation (the disk fills) leaves the old file, or the link, as it was, and no temporary file
    const QString old = dir.filePath(QStringLiteral("old.db"));
    const QString pointed = dir.filePath(QStringLiteral("pointed.txt"));
    const QString link = dir.filePath(QStringLiteral("link.db"));
    for (const QString &f : {old, pointed}) {
        QFile w(f);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        w.write("kept");
    }
    ASSERT_EQ(::symlink(QFile::encodeName(pointed).constData(), QFile::encodeName(link).constData()), 0);
    for (const QString &target : {old, link}) {
        // Runs under a 256 KiB file size limit, under which generation is expected to fail with
        // exit code 1.
        const auto failed = runTool(target, 256 * 1024);
        EXPECT_EQ(failed.first, 1) << failed.second.toStdString();
        EXPECT_EQ(contentOf(target), QByteArray("kept"));
    }
    EXPECT_TRUE(S_ISLNK(lmode(link)));
    // Hidden catches dot-named files and System lists the pipe. Any leftover temporary file would
    // therefore show up beside these four names.
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(left, QStringList({QStringLiteral("link.db"), QStringLiteral("old.db"), QStringLiteral("pipe.db"),
                                 QStringLiteral("pointed.txt")}));

    // completed: the link is replaced by the database, not followed; the old file's mode is kept
    ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0640), 0);
    // The 0640 mode set just before this loop must survive the replacement of old.db.
    for (const QString &target : {old, link}) {
        const auto done = runTool(target);
        ASSERT_EQ(done.first, 0) << done.second.toStdString();
        EXPECT_TRUE(S_ISREG(lmode(target)));
        // Each target must now be a regular file starting with the SQLite header.
        EXPECT_TRUE(contentOf(target).startsWith("SQLite format 3"));
        db::Connection c;
        c.open(db::embeddedConnectionString(target));
        EXPECT_GT(db::scalar(c, QStringLiteral("Select Count(*) From WYZJ")).toInt(), 1000);
    }
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type bits, so only the mode set before the runs is compared.
    EXPECT_EQ(lmode(old) & 07777, mode_t(0640));
    // The link's former target still holds its old text.
    EXPECT_EQ(contentOf(pointed), QByteArray("kept"));
}
