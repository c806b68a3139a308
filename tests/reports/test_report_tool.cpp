/*
 * Tests the report command-line tool by running it as a separate process through runReportTool,
 * with a fixture database, a password and sometimes a hook or environment changes, then checking
 * its exit status, standard output, standard error and the files it writes or must leave alone.
 * parseCsv turns its CSV back into rows so they can be compared with the rows ProjectListWindow
 * shows. readSheet turns a workbook into JSON so two exports can be compared. folderState
 * snapshots a folder's bytes and times, so a test can show that a run changed nothing. Each test
 * builds on the data SetUp inserts: two employees, two departments and three projects.
 */
#include "XlsxReadBack.h"
#include "ReportTool.h"
#include "FileSizeLimit.h"
#include "ReportFixtures.h"
#include "ScriptedDialogs.h"
#include "TestDb.h"

#include "reports/list/ProjectListWindow.h"
#include "ui/FlexGrid.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

using namespace report_tests;
using testing_support::ScriptedDialogs;
using testing_support::TestDb;

using testing_support::runReportTool;
using testing_support::ToolRun;

namespace {


// Minimal RFC 4180 reader: quoted fields with doubled quotes, CRLF records.
QList<QStringList> parseCsv(const QString &text)
{
    // rows collects finished records, row the fields of the current record and field the text
    // being built; quoted is true between an opening quote and its closing quote.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote stands for one literal quote and the second is
            // skipped, so "a""b" yields a"b.
            if (ch == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += ch;
                ++i;
            } else if (ch == QLatin1Char('"')) {
                // A lone quote only ends quoting; any characters after it still join the same
                // field until the next comma.
                quoted = false;
            } else {
                // Commas, CR and LF inside quotes are kept as text, so an address holding a comma
                // stays one field.
                field += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (ch == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += ch;
        }
    }
    // Records are only added at CR LF, so text whose last record lacks a CR LF yields no row for
    // it. The row counts asserted below are therefore counts of CR LF-terminated records.
    return rows;
}

// An empty object is what the tests treat as a workbook that could not be read.
QJsonObject readSheet(const QString &path)
{
    return testing_support::readWorkbook(path, testing_support::readSheetScript());
}

// Employees: 1001 (one post in D1), 1002 (posts in D1 and D2; D2's post holds the special-audit right).
// Projects: A1, A2 of D1, B1 of D2, each with one operations row.
struct ToolFixture : ::testing::Test {
    // Each test gets its own database, filled by SetUp.
    TestDb db;
    // The folder for outputs; QTemporaryDir removes it when the fixture is destroyed.
    QTemporaryDir dir;

    // Employee 1002 holds two posts, S1 as the main post and S2 as a non-main post, so the tool
    // needs --post to choose between them.
    void SetUp() override
    {
        db.exec(QStringLiteral("Insert Into 员工档案 (工号, 帐号密码, 姓名) Values ('1001', 'secret', '张三'), "
                               "('1002', 'pw2', '王五')"));
        db.exec(QStringLiteral("Insert Into 职能部门类别 (部门类别代号, 部门类别名称) Values ('K', '职能')"));
        db.exec(QStringLiteral("Insert Into 岗位类别 (岗位类别编号, 岗位类别名称) Values ('T', '管理')"));
        db.exec(QStringLiteral("Insert Into 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号) Values "
                               "('D1', '运营一部', 'K'), ('D2', '审计部', 'K')"));
        db.exec(QStringLiteral("Insert Into 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 岗位类别代号) Values "
                               "('S1', '主管', 'D1', 'T'), ('S2', '审计员', 'D2', 'T')"));
        db.exec(QStringLiteral("Insert Into 岗位员工new (员工代号, 岗位代号, 主要岗位) Values ('1001', 'S1', 1), "
                               "('1002', 'S1', 1), ('1002', 'S2', 0)"));
        db.exec(QStringLiteral("Insert Into 专项审核权限表 (类型, 部门代号, 岗位代号) Values ('运营管理', 'D2', 'S2')"));
        addProject(db, QStringLiteral("A1"), QStringLiteral("甲一"), QStringLiteral("D1"), QStringLiteral("在管"));
        addProject(db, QStringLiteral("A2"), QStringLiteral("甲二"), QStringLiteral("D1"), QString());
        addProject(db, QStringLiteral("B1"), QStringLiteral("乙一"), QStringLiteral("D2"), QStringLiteral("在管"));
        // One OpsRow is reused, so each later row keeps the earlier changes: A2's row has the
        // status and end date set for it, and B1's row carries that same status and end date plus
        // its own category.
        OpsRow o;
        o.project = QStringLiteral("A1");
        o.address = QStringLiteral("青岚路1号,东门\"北\"侧");   // needs quoting in CSV
        addOperations(db, o);
        o.project = QStringLiteral("A2");
        o.status = QStringLiteral("撤管");
        o.end = QStringLiteral("2024-04-30");
        addOperations(db, o);
        o.project = QStringLiteral("B1");
        o.category = QStringLiteral("02 商业");
        addOperations(db, o);
    }

    // Prepends --db with the fixture's path; the default password is employee 1001's.
    ToolRun tool(const QStringList &args, const QString &password = QStringLiteral("secret"))
    {
        return runReportTool(QStringList{QStringLiteral("--db"), db.path()} + args, password);
    }

    // Only builds a path inside the temporary folder; the file need not exist.
    QString file(const QString &name) const { return dir.filePath(name); }

    // The database as one file, its log written into it, so that it can be copied.
    void checkpoint() const { db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); }
};

// What a run must leave as it was: the files of a folder with their bytes and times. The -shm file
// of a database that another connection holds open is shared memory that every reader updates.
QMap<QString, QPair<QByteArray, QDateTime>> folderState(const QString &path, bool withSharedMemory = true)
{
    // Keys are file names and values are contents and modification time. An unreadable file
    // records marker bytes so it still compares. Only files are listed, not subfolders, and the
    // listing is not recursive.
    QMap<QString, QPair<QByteArray, QDateTime>> state;
    for (const QFileInfo &fi : QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!withSharedMemory && fi.fileName().endsWith(QStringLiteral("-shm")))
            continue;
        QFile f(fi.filePath());
        const bool readable = f.open(QIODevice::ReadOnly);
        state.insert(fi.fileName(), {readable ? f.readAll() : QByteArray("unreadable"), fi.lastModified()});
    }
    return state;
}

// These are the full arguments for employee 1001's list report on a fixed date, used where a test
// passes a database path other than the fixture's.
QStringList listArgs(const QString &dbPath)
{
    return {QStringLiteral("--db"), dbPath, QStringLiteral("--user"), QStringLiteral("1001"), QStringLiteral("--report"),
            QStringLiteral("list"), QStringLiteral("--today"), QStringLiteral("2024-03-15")};
}

// Columns of width zero are hidden in the grid. The CSV is expected to hold only the visible
// columns, in grid order.
QStringList visibleRow(const ui::GridData &g, int r)
{
    QStringList out;
    for (int c = 0; c < g.cols(); ++c)
        if (g.colWidth(c) != 0)
            out << g.text(r, c);
    return out;
}

} // namespace

TEST_F(ToolFixture, CsvAndWorkbookEqualWhatTheWindowShowsAndExports)
{
    const QStringList args{QStringLiteral("--user"), QStringLiteral("1001"), QStringLiteral("--report"),
                           QStringLiteral("list"), QStringLiteral("--today"), QStringLiteral("2024-03-15")};
    // The output kind follows the extension: the first run writes CSV and the second writes a
    // workbook, both from identical arguments.
    const ToolRun csvRun = tool(args + QStringList{QStringLiteral("--out"), file(QStringLiteral("list.csv"))});
    ASSERT_EQ(csvRun.exitCode, 0) << csvRun.err.toStdString();
    const ToolRun xlsxRun = tool(args + QStringList{QStringLiteral("--out"), file(QStringLiteral("tool.xlsx"))});
    ASSERT_EQ(xlsxRun.exitCode, 0) << xlsxRun.err.toStdString();

    // The window is set up for department D1 on the same fixed date, so it should show what
    // employee 1001, whose post S1 is in D1, gets from the tool.
    logIn(QStringLiteral("D1"), false);
    ScriptedDialogs dialogs;
    reports::ProjectListWindow w;
    w.setTodayProvider([] { return QDate(2024, 3, 15); });
    w.findChild<QCheckBox *>(QStringLiteral("Check1"))->setChecked(true);
    w.runClicked();
    const ui::GridData &g = w.grid()->gridData();
    ASSERT_EQ(g.rows(), 4);   // A1, A2, totals: B1 belongs to another department

    QFile f(file(QStringLiteral("list.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QStringList> csv = parseCsv(QString::fromUtf8(f.readAll()));
    // The grid's rows include the header row, so the CSV must have the same count: header, A1, A2
    // and totals.
    ASSERT_EQ(csv.size(), g.rows());
    for (int r = 0; r < g.rows(); ++r)
        EXPECT_EQ(csv.at(r), visibleRow(g, r)) << "row " << r;
    // Row 1 is A1 and its tenth visible column is the address, whose comma and quotes must come
    // back intact after quoting.
    EXPECT_EQ(csv.at(1).at(9), QStringLiteral("青岚路1号,东门\"北\"侧"));

    // The scripted dialog answers the save prompt with this name; the only message expected
    // afterwards is the success notice naming that file.
    dialogs.saveNames << file(QStringLiteral("window.xlsx"));
    w.exportClicked();
    ASSERT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("运营信息统计表导出成功！\n文件：") + file(QStringLiteral("window.xlsx"))});
    const QJsonObject fromTool = readSheet(file(QStringLiteral("tool.xlsx")));
    EXPECT_FALSE(fromTool.isEmpty());
    // The tool's workbook must equal the window's export exactly as readSheet reads them.
    EXPECT_EQ(fromTool, readSheet(file(QStringLiteral("window.xlsx"))));

    // without --out the CSV goes to standard output
    const ToolRun stdoutRun = tool(args);
    ASSERT_EQ(stdoutRun.exitCode, 0);
    // Standard output must carry the same rows as the file written with --out.
    EXPECT_EQ(parseCsv(QString::fromUtf8(stdoutRun.out)), csv);
}

TEST_F(ToolFixture, SpecialAuditPostSeesEveryProjectAndPicksInTreeOrder)
{
    // Post S2 carries the special-audit row, so B1 of department D2 is visible. The projects are
    // named B1 first, with a blank after the comma.
    const ToolRun r = tool({QStringLiteral("--user"), QStringLiteral("1002"), QStringLiteral("--post"), QStringLiteral("S2"),
                            QStringLiteral("--report"), QStringLiteral("list"), QStringLiteral("--projects"),
                            QStringLiteral("B1, A1")},
                           QStringLiteral("  pw2 "));   // the password is trimmed, as at the login window
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QStringList> csv = parseCsv(QString::fromUtf8(r.out));
    ASSERT_EQ(csv.size(), 4);
    EXPECT_EQ(csv.at(1).at(1), QStringLiteral("项目(在管)"));
    // B1's row comes after A1's even though B1 was named first; its category was stored as 02 商业
    // and the 02 prefix does not appear.
    EXPECT_EQ(csv.at(2).at(2), QStringLiteral("商业"));
    EXPECT_EQ(csv.at(3).at(1), QStringLiteral("合计"));

    // codes are matched as the database compares them: letter case and trailing blanks do not count
    const ToolRun spelt = tool({QStringLiteral("--user"), QStringLiteral("1002"), QStringLiteral("--post"), QStringLiteral("S2"),
                                QStringLiteral("--report"), QStringLiteral("list"), QStringLiteral("--projects"),
                                QStringLiteral("b1  ,a1")},
                               QStringLiteral("pw2"));
    ASSERT_EQ(spelt.exitCode, 0) << spelt.err.toStdString();
    // Lower-case codes and blanks before the comma must select the same rows as the exact
    // spelling.
    EXPECT_EQ(parseCsv(QString::fromUtf8(spelt.out)), csv);

    // the same employee on the department post sees its own department only
    const ToolRun own = tool({QStringLiteral("--user"), QStringLiteral("1002"), QStringLiteral("--post"), QStringLiteral("S1"),
                              QStringLiteral("--report"), QStringLiteral("list"), QStringLiteral("--projects"),
                              QStringLiteral("B1")},
                             QStringLiteral("pw2"));
    // Post S1 is in D1, so asking for B1 is refused with status 1 and an error that names B1.
    EXPECT_EQ(own.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(own.err).contains(QStringLiteral("B1"))) << own.err.toStdString();
}

TEST_F(ToolFixture, RefusesWithAClearMessageAndStatus)
{
    // what labels a failure; status is the expected exit code; says is text stderr must contain;
    // inChild is the hook handed to runReportTool; dbArg replaces the fixture's path when it is
    // not null.
    struct Case {
        const char *what;
        QStringList args;
        QString password;
        int status;
        const char *says;
        void (*inChild)() = nullptr;
        QString dbArg = QString();   // null: the fixture's database
    };
    const QStringList base{QStringLiteral("--user"), QStringLiteral("1001"), QStringLiteral("--report"), QStringLiteral("list")};
    const QStringList ledger{QStringLiteral("--user"), QStringLiteral("1001"), QStringLiteral("--report"), QStringLiteral("ledger")};
    const QStringList unreceived{QStringLiteral("--user"), QStringLiteral("1001"), QStringLiteral("--report"),
                                 QStringLiteral("unreceived")};
    const QString pw = QStringLiteral("secret");
    // Never created; the end of the test checks that no run created it either.
    const QString missingDb = dir.filePath(QStringLiteral("missing.db"));
    // databases that cannot be read, each in a folder of its own
    const QString dbs = dir.filePath(QStringLiteral("dbs"));
    ASSERT_TRUE(QDir().mkpath(dbs + QStringLiteral("/ro")));
    // bad.db holds 8192 bytes of 'x' and empty.db holds no bytes at all.
    const QString badDb = dbs + QStringLiteral("/bad.db"), emptyDb = dbs + QStringLiteral("/empty.db");
    {
        QFile bad(badDb), empty(emptyDb);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly) && empty.open(QIODevice::WriteOnly));
        bad.write(QByteArray(8192, 'x'));
    }
    // a WAL database copied with a log that holds commits and without its -shm, into a read-only folder
    const QString strayWalDb = dbs + QStringLiteral("/ro/ops.db");
    // A copy of the fixture's database receives a 4096-byte -wal file and no -shm. The folder is
    // then made read-only, so a user without root rights cannot create the -shm there.
    ASSERT_TRUE(QFile::copy(db.path(), strayWalDb));
    {
        QFile wal(strayWalDb + QStringLiteral("-wal"));
        ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
        wal.write(QByteArray(4096, '\1'));
    }
    ASSERT_TRUE(QFile::setPermissions(dbs + QStringLiteral("/ro"), QFile::ReadOwner | QFile::ExeOwner));
    // These hooks run in the tool's process before it starts. One leaves descriptor 1 closed, so
    // writes fail with EBADF. The other points it at /dev/full, where every write fails with
    // ENOSPC; if /dev/full cannot be opened, standard output is left as it was.
    const auto closeStdout = [] { ::close(STDOUT_FILENO); };
    const auto fullStdout = [] {
        const int fd = ::open("/dev/full", O_WRONLY);
        if (fd >= 0)
            ::dup2(fd, STDOUT_FILENO);
    };
    // Every case must fail without a byte on standard output and without changing either folder.
    // The last case hides a password inside a connection string, and no case's stderr may contain
    // that password.
    const Case cases[] = {
        {"wrong password", base, QStringLiteral("nope"), 2, "用户名或密码不正确"},
        {"several posts, none chosen",
         {QStringLiteral("--user"), QStringLiteral("1002"), QStringLiteral("--report"), QStringLiteral("list")},
         QStringLiteral("pw2"), 2, "--post"},
        {"post not held", base + QStringList{QStringLiteral("--post"), QStringLiteral("S2")}, pw, 2, "S2"},
        {"unknown project", base + QStringList{QStringLiteral("--projects"), QStringLiteral("A1,ZZ")}, pw, 1, "ZZ"},
        {"invisible project", base + QStringList{QStringLiteral("--projects"), QStringLiteral("B1")}, pw, 1, "B1"},
        {"bad date", base + QStringList{QStringLiteral("--today"), QStringLiteral("2024-02-30")}, pw, 1, "2024-02-30"},
        {"unknown report", {QStringLiteral("--user"), QStringLiteral("1001"), QStringLiteral("--report"), QStringLiteral("x")},
         pw, 1, "x"},
        {"missing user", {QStringLiteral("--report"), QStringLiteral("list")}, pw, 1, "--user"},
        {"unwritable file", base + QStringList{QStringLiteral("--out"), file(QStringLiteral("none/x.csv"))}, pw, 4, "none"},
        {"unwritable workbook", base + QStringList{QStringLiteral("--out"), file(QStringLiteral("none/x.xlsx"))}, pw, 4,
         "none"},
        {"unknown output kind", base + QStringList{QStringLiteral("--out"), file(QStringLiteral("x.txt"))}, pw, 1, "x.txt"},
        {"old workbook kind", base + QStringList{QStringLiteral("--out"), file(QStringLiteral("x.xls"))}, pw, 1, "x.xls"},
        {"empty output name", base + QStringList{QStringLiteral("--out"), QString()}, pw, 1, "ops-report: --out"},
        {"output is a folder", base + QStringList{QStringLiteral("--out"), file(QStringLiteral("sub.xlsx"))}, pw, 4,
         "sub.xlsx"},
        {"year of --today", ledger + QStringList{QStringLiteral("--today"), QStringLiteral("0001-01-01")}, pw, 1,
         "ops-report: --today"},
        {"year of --today, receivables", unreceived + QStringList{QStringLiteral("--today"), QStringLiteral("0999-05-01")},
         pw, 1, "ops-report: --today"},
        {"bad year", ledger + QStringList{QStringLiteral("--year"), QStringLiteral("99")}, pw, 1, "ops-report: --year"},
        {"bad start month", ledger + QStringList{QStringLiteral("--from"), QStringLiteral("13")}, pw, 1, "ops-report: --from"},
        {"bad end month", ledger + QStringList{QStringLiteral("--to"), QStringLiteral("0")}, pw, 1, "ops-report: --to"},
        {"bad cut-off month", unreceived + QStringList{QStringLiteral("--month"), QStringLiteral("13")}, pw, 1,
         "ops-report: --month"},
        {"unknown engine", ledger + QStringList{QStringLiteral("--engine"), QStringLiteral("fast")}, pw, 1,
         "ops-report: --engine"},
        {"Qt's own option is not taken", base + QStringList{QStringLiteral("-platform"), QStringLiteral("xcb")}, pw, 1,
         "platform"},
        {"missing database file", base, pw, 3, "ops-report: 错误信息：数据库文件不存在", nullptr, missingDb},
        {"missing database file named in a connection string", base, pw, 3, "ops-report: 错误信息：数据库文件不存在", nullptr,
         QStringLiteral("Provider=SQLite;Data Source=") + missingDb},
        {"empty database name", base, pw, 1, "--db", nullptr, QStringLiteral("")},
        {"standard output closed", base, pw, 4, "Bad file descriptor", +closeStdout},
        {"standard output on a full disk", base, pw, 4, "No space left on device", +fullStdout},
        {"help on a full disk", {QStringLiteral("--help")}, pw, 4, "No space left on device", +fullStdout},
        {"a signed date", base + QStringList{QStringLiteral("--today"), QStringLiteral("-2026-01-01")}, pw, 1,
         "ops-report: --today"},
        {"a five-digit year", base + QStringList{QStringLiteral("--today"), QStringLiteral("12026-01-01")}, pw, 1,
         "ops-report: --today"},
        {"a database file that is no database", base, pw, 3, "不是数据库文件", nullptr, badDb},
        {"... named in the message", base, pw, 3, "bad.db", nullptr, badDb},
        {"an empty database file", base, pw, 3, "空文件", nullptr, emptyDb},
        {"... named in the message", base, pw, 3, "empty.db", nullptr, emptyDb},
        {"a log without its index in a read-only folder", base, pw, 3, "ops.db-wal", nullptr, strayWalDb},
        {"a password after the server's port", base, pw, 3, "服务器端口无效：1", nullptr,
         QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Data Source='127.0.0.1,1;Password=topsecret'")},
    };
    // The output-is-a-folder case needs a directory with that name. folderState ignores folders,
    // so it does not appear in the snapshots.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub.xlsx")));
    // The -shm is left out because the fixture's open connection shares it, and any read updates
    // it.
    const auto dbBefore = folderState(db.dir(), false);
    // Without the database file in the snapshot, the unchanged-database check below would prove
    // nothing.
    ASSERT_TRUE(dbBefore.contains(QFileInfo(db.path()).fileName()));
    const auto outBefore = folderState(dir.path());
    for (const Case &c : cases) {
        // An empty string is not null, so the empty-database-name case really passes an empty --db
        // value instead of falling back to the fixture's path.
        const QStringList args = QStringList{QStringLiteral("--db"), c.dbArg.isNull() ? db.path() : c.dbArg} + c.args;
        // The function pointer is wrapped as a std::function; with no hook an empty std::function
        // is passed.
        const std::function<void()> inChild = c.inChild ? std::function<void()>(c.inChild) : std::function<void()>();
        const ToolRun r = runReportTool(args, c.password, inChild);
        EXPECT_EQ(r.exitCode, c.status) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.says))) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.what;
        EXPECT_FALSE(r.err.contains("topsecret")) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(folderState(db.dir(), false) == dbBefore) << c.what << ": the database changed";
        EXPECT_TRUE(folderState(dir.path()) == outBefore) << c.what << ": a file was left";
    }
    // Neither the rejected .txt output nor the database that did not exist may be created by a
    // refused run.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("x.txt"))));
    EXPECT_FALSE(QFile::exists(missingDb));
}

TEST_F(ToolFixture, RunsOffscreenWhateverThePlatformVariableSays)
{
    // This run with the unchanged environment gives the reference output.
    const ToolRun expected = runReportTool(listArgs(db.path()));
    ASSERT_EQ(expected.exitCode, 0) << expected.err.toStdString();
    ASSERT_FALSE(expected.out.isEmpty());
    for (const char *platform : {"xcb", "wayland", "eglfs", "no-such-platform"}) {
        // Each run sets QT_QPA_PLATFORM to one value and empties DISPLAY and WAYLAND_DISPLAY; its
        // output must still match the reference byte for byte.
        const ToolRun r = runReportTool(listArgs(db.path()), QStringLiteral("secret"), {},
                                        {{QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform)},
                                         {QStringLiteral("DISPLAY"), QString()},
                                         {QStringLiteral("WAYLAND_DISPLAY"), QString()}});
        EXPECT_EQ(r.exitCode, 0) << platform << ": " << r.err.toStdString();
        EXPECT_EQ(r.out, expected.out) << platform;
    }
}

TEST_F(ToolFixture, ADatabasePathIsTakenAsItIs)
{
    // After the checkpoint the main file alone holds every row, so copying just that file gives a
    // complete database.
    checkpoint();
    const ToolRun expected = runReportTool(listArgs(db.path()));
    ASSERT_EQ(expected.exitCode, 0) << expected.err.toStdString();
    // a file the cut-off name would open instead
    QFile decoy(file(QStringLiteral("it")));
    ASSERT_TRUE(decoy.open(QIODevice::WriteOnly));
    decoy.write("not a database");
    decoy.close();
    // Each name holds a quote, an equals sign, a semicolon, URI characters, a blank or non-ASCII
    // text. Each copy must give exactly the reference output.
    for (const char *name : {"it's.db", "a=b.db", "k=v;x.db", "q?x#y%20.db", "资料 库.db"}) {
        const QString path = file(QString::fromUtf8(name));
        ASSERT_TRUE(QFile::copy(db.path(), path)) << name;
        const ToolRun r = runReportTool(listArgs(path));
        EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err.toStdString();
        EXPECT_EQ(r.out, expected.out) << name;
    }
}

TEST_F(ToolFixture, ReadsADatabaseItMayNotWriteAndLeavesItAsItWas)
{
    checkpoint();
    const ToolRun expected = runReportTool(listArgs(db.path()));
    ASSERT_EQ(expected.exitCode, 0) << expected.err.toStdString();
    // a WAL database at rest in a folder without write access, open to everyone for reading
    const QString folder = file(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString copy = folder + QStringLiteral("/ops.db");
    ASSERT_TRUE(QFile::copy(db.path(), copy));
    // The copy becomes readable by everyone and writable by no one.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const auto readAndEnter = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                              QFile::ReadOther | QFile::ExeOther;
    // Group and others also get read and enter rights on the temporary folder, so another user can
    // reach the read-only folder inside it.
    QFile::setPermissions(dir.path(), readAndEnter | QFile::WriteOwner);
    QFile::setPermissions(folder, readAndEnter);
    const auto before = folderState(folder);
    // Before the runs the folder holds only the database, so any -wal, -shm or other file a run
    // creates shows up as a change.
    ASSERT_EQ(before.keys(), QStringList{QStringLiteral("ops.db")});

    // as whoever runs the tests (root may write anyway: the open itself must not write), the file
    // named by its path or in a connection string ...
    for (const QString &named : {copy, QStringLiteral("Provider=SQLite;Data Source='%1'").arg(copy)}) {
        const ToolRun own = runReportTool(listArgs(named));
        EXPECT_EQ(own.exitCode, 0) << named.toStdString() << ": " << own.err.toStdString();
        EXPECT_EQ(own.out, expected.out) << named.toStdString();
        EXPECT_TRUE(folderState(folder) == before) << named.toStdString() << ": the folder changed";
    }

    // ... and as a user who may only read, where the system has one
    if (::getuid() == 0) {
        const ToolRun nobody = runReportTool(listArgs(copy), QStringLiteral("secret"), [] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(99);
        });
        if (nobody.exitCode == 99) {
            GTEST_SKIP() << "cannot run as an unprivileged user";
        } else {
            EXPECT_EQ(nobody.exitCode, 0) << nobody.err.toStdString();
            EXPECT_EQ(nobody.out, expected.out);
            EXPECT_TRUE(folderState(folder) == before) << "the folder changed";
        }
    }
}

TEST_F(ToolFixture, ADatabaseInUseIsReadWithItsLog)
{
    // The checkpoint comes before adding A3, so A3 and its operations row exist only in the -wal
    // file.
    checkpoint();
    // a row that is only in the -wal file of the copy
    addProject(db, QStringLiteral("A3"), QStringLiteral("甲三"), QStringLiteral("D1"), QStringLiteral("在管"));
    OpsRow o;
    o.project = QStringLiteral("A3");
    addOperations(db, o);
    const ToolRun expected = runReportTool(listArgs(db.path()));
    ASSERT_EQ(expected.exitCode, 0) << expected.err.toStdString();
    // There are five rows: header, A1, A2, A3 and totals.
    ASSERT_EQ(parseCsv(QString::fromUtf8(expected.out)).size(), 5);   // header, A1, A2, A3, totals
    const QString copy = file(QStringLiteral("ops.db"));
    ASSERT_TRUE(QFile::copy(db.path(), copy));
    // The main file and its -wal are copied but no -shm, so the tool must read the log to show A3.
    ASSERT_TRUE(QFile::copy(db.path() + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
    QFile main(copy);
    ASSERT_TRUE(main.open(QIODevice::ReadOnly));
    const QByteArray bytes = main.readAll();
    main.close();

    const ToolRun r = runReportTool(listArgs(copy));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, expected.out);
    ASSERT_TRUE(main.open(QIODevice::ReadOnly));
    // Reading the log must not write it back into the main file, whose bytes must stay exactly as
    // copied.
    EXPECT_EQ(main.readAll(), bytes);
}

TEST_F(ToolFixture, WritesExactlyTheFileItIsGiven)
{
    struct Case {
        const char *out;       // the name given
        const char *neighbour; // the file the window's rule would have written
    };
    // Each name has extra dots or an upper-case extension; the neighbour holds earlier bytes that
    // must survive the run untouched.
    const Case cases[] = {
        {"一览.2024-03.xlsx", "一览.xlsx"},
        {"list.2024.03.csv", "list.csv"},
        {"LIST.v2.XLSX", "LIST.xlsx"},
    };
    const QByteArray earlier = "another report";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.out);
        const QString out = file(QString::fromUtf8(c.out));
        const QString neighbour = file(QString::fromUtf8(c.neighbour));
        QFile n(neighbour);
        ASSERT_TRUE(n.open(QIODevice::WriteOnly));
        n.write(earlier);
        n.close();
        // Neighbours from earlier cases stay in the folder, so this listing grows from case to
        // case.
        const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

        const ToolRun r =
            runReportTool(listArgs(db.path()) + QStringList{QStringLiteral("--out"), out, QStringLiteral("--verbose")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(out)) << r.err.toStdString();
        ASSERT_TRUE(n.open(QIODevice::ReadOnly));
        EXPECT_EQ(n.readAll(), earlier);
        n.close();
        QStringList after = before;
        after << QString::fromUtf8(c.out);
        after.sort();
        // The folder must gain exactly one file, the given name, so no temporary or neighbouring
        // file is left behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), after);
        QFile written(out);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray content = written.readAll();
        // A CSV must have four records (header, A1, A2, totals) and a workbook must be readable.
        if (out.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
            EXPECT_EQ(parseCsv(QString::fromUtf8(content)).size(), 4);
        else
            EXPECT_FALSE(readSheet(out).isEmpty());
    }

    // a file replaced under its own name keeps its permissions
    const QString again = file(QStringLiteral("一览.2024-03.xlsx"));
    // The file is set to owner read/write and group read before it is replaced.
    QFile::setPermissions(again, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const ToolRun r = runReportTool(listArgs(db.path()) + QStringList{QStringLiteral("--out"), again});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // QFile::permissions also reports the User flags for a file the current user owns, hence both
    // owner and user bits in the expected set.
    EXPECT_EQ(QFile::permissions(again), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                             QFile::ReadGroup);
}

TEST_F(ToolFixture, NamesThatWouldBeFormulasAreGuardedInTheCsv)
{
    // Each value starts with a character that some spreadsheets treat as the start of a formula:
    // =, +, -, @, a tab or a CR.
    const QStringList hostile{QStringLiteral("=HYPERLINK(\"http://example.com\",\"点此\")"),
                              QStringLiteral("+cmd|' /C calc'!A0"), QStringLiteral("-1+2"),
                              QStringLiteral("@SUM(A1:A2)"), QStringLiteral("\t=1"), QStringLiteral("\r=1")};
    // Each value becomes both the address and the owner of a new D1 project, C0 to C5, so employee
    // 1001 sees them.
    for (int i = 0; i < hostile.size(); ++i) {
        OpsRow o;
        o.project = QStringLiteral("C%1").arg(i);
        addProject(db, o.project, QStringLiteral("丙%1").arg(i), QStringLiteral("D1"), QStringLiteral("在管"));
        o.address = hostile.at(i);
        o.owner = hostile.at(i);
        addOperations(db, o);
    }
    const ToolRun r = runReportTool(listArgs(db.path()));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString csv = QString::fromUtf8(r.out);
    const QList<QStringList> rows = parseCsv(csv);
    QStringList fields;
    for (const QStringList &row : rows)
        fields += row;
    for (const QString &h : hostile) {
        // Each value must appear only with a single quote in front of it, never bare.
        EXPECT_TRUE(fields.contains(QLatin1Char('\'') + h)) << h.toStdString();
        EXPECT_FALSE(fields.contains(h)) << h.toStdString();
    }
    // figures keep their signs and stay numbers
    for (const QString &f : fields) {
        // Any field that starts with a quote must be one of these values, so numbers such as
        // negative amounts get no prefix.
        if (f.startsWith(QStringLiteral("'"))) {
            EXPECT_TRUE(hostile.contains(f.mid(1))) << f.toStdString();
        }
    }
}

TEST_F(ToolFixture, AFailedWriteLeavesTheEarlierFileAsItWas)
{
    const QStringList base{QStringLiteral("--db"), db.path(), QStringLiteral("--user"), QStringLiteral("1001"),
                           QStringLiteral("--report"), QStringLiteral("list"), QStringLiteral("--out")};
    const QByteArray earlier = "an earlier export";
    for (const char *name : {"list.csv", "list.xlsx"}) {
        SCOPED_TRACE(name);
        const QString out = file(QString::fromUtf8(name));
        {
            QFile f(out);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        // the disk fills up while the new file is written
        const ToolRun failed = runReportTool(base + QStringList{out}, QStringLiteral("secret"),
                                             [] { testing_support::FileSizeLimit::applyInChild(64); });
        EXPECT_EQ(failed.exitCode, 4) << failed.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(failed.err).contains(out)) << failed.err.toStdString();
        // the system's reason, not "Unknown error" or the library's "ZIP_ERRNO" alone
        EXPECT_TRUE(QString::fromUtf8(failed.err).contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
            << failed.err.toStdString();
        // A name containing ~ops-report must not appear in the message.
        EXPECT_FALSE(failed.err.contains("~ops-report")) << failed.err.toStdString();
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), earlier);
        f.close();
        // The earlier bytes remain, and the folder has no extra file left from the failed write.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);

        const ToolRun done = runReportTool(base + QStringList{out});
        EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Without the limit the same output is replaced, and the new file is larger than the
        // earlier bytes.
        EXPECT_GT(f.size(), earlier.size());
    }
}

TEST_F(ToolFixture, HelpDocumentsEveryOption)
{
    // --help must exit 0 and print to standard output.
    const ToolRun r = tool({QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 0);
    const QString help = QString::fromUtf8(r.out);
    for (const char *opt : {"--db", "--user", "--post", "--report", "--projects", "--today", "--out", "OPS_PASSWORD", "list"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(opt))) << opt;
    // the exit statuses and the rules for the files the tool writes and reads
    for (const char *rule : {"0 成功", "1 参数错误", "2 登录被拒绝", "3 数据库错误", "4 无法写入输出", "原样使用",
                             "临时文件", "原有文件保持不变", "单引号", "只读"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(rule))) << rule;
}
