#include "XlsxReadBack.h"
#include "ReportTool.h"
#include "FileSizeLimit.h"
#include "ReportFixtures.h"
#include "ScriptedDialogs.h"
#include "TestDb.h"

#include "reports/ProjectListWindow.h"
#include "ui/FlexGrid.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace report_tests;
using testing_support::ScriptedDialogs;
using testing_support::TestDb;

using testing_support::runReportTool;
using testing_support::ToolRun;

namespace {


// Minimal RFC 4180 reader: quoted fields with doubled quotes, CRLF records.
QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += ch;
                ++i;
            } else if (ch == QLatin1Char('"')) {
                quoted = false;
            } else {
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
    return rows;
}

QJsonObject readSheet(const QString &path)
{
    return testing_support::readWorkbook(path, testing_support::readSheetScript());
}

// Employees: 1001 (one post in D1), 1002 (posts in D1 and D2; D2's post holds the special-audit right).
// Projects: A1, A2 of D1, B1 of D2, each with one operations row.
struct ToolFixture : ::testing::Test {
    TestDb db;
    QTemporaryDir dir;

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

    ToolRun tool(const QStringList &args, const QString &password = QStringLiteral("secret"))
    {
        return runReportTool(QStringList{QStringLiteral("--db"), db.path()} + args, password);
    }

    QString file(const QString &name) const { return dir.filePath(name); }
};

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
    const ToolRun csvRun = tool(args + QStringList{QStringLiteral("--out"), file(QStringLiteral("list.csv"))});
    ASSERT_EQ(csvRun.exitCode, 0) << csvRun.err.toStdString();
    const ToolRun xlsxRun = tool(args + QStringList{QStringLiteral("--out"), file(QStringLiteral("tool.xlsx"))});
    ASSERT_EQ(xlsxRun.exitCode, 0) << xlsxRun.err.toStdString();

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
    ASSERT_EQ(csv.size(), g.rows());
    for (int r = 0; r < g.rows(); ++r)
        EXPECT_EQ(csv.at(r), visibleRow(g, r)) << "row " << r;
    EXPECT_EQ(csv.at(1).at(9), QStringLiteral("青岚路1号,东门\"北\"侧"));

    dialogs.saveNames << file(QStringLiteral("window.xlsx"));
    w.exportClicked();
    ASSERT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("运营信息统计表导出成功！\n文件：") + file(QStringLiteral("window.xlsx"))});
    const QJsonObject fromTool = readSheet(file(QStringLiteral("tool.xlsx")));
    EXPECT_FALSE(fromTool.isEmpty());
    EXPECT_EQ(fromTool, readSheet(file(QStringLiteral("window.xlsx"))));

    // without --out the CSV goes to standard output
    const ToolRun stdoutRun = tool(args);
    ASSERT_EQ(stdoutRun.exitCode, 0);
    EXPECT_EQ(parseCsv(QString::fromUtf8(stdoutRun.out)), csv);
}

TEST_F(ToolFixture, SpecialAuditPostSeesEveryProjectAndPicksInTreeOrder)
{
    const ToolRun r = tool({QStringLiteral("--user"), QStringLiteral("1002"), QStringLiteral("--post"), QStringLiteral("S2"),
                            QStringLiteral("--report"), QStringLiteral("list"), QStringLiteral("--projects"),
                            QStringLiteral("B1, A1")},
                           QStringLiteral("  pw2 "));   // the password is trimmed, as at the login window
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QStringList> csv = parseCsv(QString::fromUtf8(r.out));
    ASSERT_EQ(csv.size(), 4);
    EXPECT_EQ(csv.at(1).at(1), QStringLiteral("项目(在管)"));
    EXPECT_EQ(csv.at(2).at(2), QStringLiteral("商业"));
    EXPECT_EQ(csv.at(3).at(1), QStringLiteral("合计"));

    // the same employee on the department post sees its own department only
    const ToolRun own = tool({QStringLiteral("--user"), QStringLiteral("1002"), QStringLiteral("--post"), QStringLiteral("S1"),
                              QStringLiteral("--report"), QStringLiteral("list"), QStringLiteral("--projects"),
                              QStringLiteral("B1")},
                             QStringLiteral("pw2"));
    EXPECT_EQ(own.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(own.err).contains(QStringLiteral("B1"))) << own.err.toStdString();
}

TEST_F(ToolFixture, RefusesWithAClearMessageAndStatus)
{
    struct Case {
        const char *what;
        QStringList args;
        QString password;
        int status;
        const char *says;
    };
    const QStringList base{QStringLiteral("--user"), QStringLiteral("1001"), QStringLiteral("--report"), QStringLiteral("list")};
    const QString pw = QStringLiteral("secret");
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
    };
    for (const Case &c : cases) {
        const ToolRun r = tool(c.args, c.password);
        EXPECT_EQ(r.exitCode, c.status) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.says))) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.what;
    }
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("x.txt"))));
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
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), earlier);
        f.close();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);

        const ToolRun done = runReportTool(base + QStringList{out});
        EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_GT(f.size(), earlier.size());
    }
}

TEST_F(ToolFixture, HelpDocumentsEveryOption)
{
    const ToolRun r = tool({QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 0);
    const QString help = QString::fromUtf8(r.out);
    for (const char *opt : {"--db", "--user", "--post", "--report", "--projects", "--today", "--out", "OPS_PASSWORD", "list"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(opt))) << opt;
}
