// The command-line tools speak Chinese, line up their help by display width, name the options a message is
// about, and give the system's reason when a file cannot be written.
#include "ReportTool.h"
#include "TestDb.h"

#include "ui/ConsoleText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct DemoRun {
    int exitCode = -1;
    QString out, err;
};

DemoRun runDemoData(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("OPS_BINARY_DIR") + QStringLiteral("/src/app/ops-demo-data"), args);
    DemoRun r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Every option line of a help text ("  -x, --name <值>   description") starts its description in one column.
void expectAlignedOptions(const QString &help, int expectedOptions)
{
    const QStringList lines = help.split(QLatin1Char('\n'));
    const int start = int(lines.indexOf(QStringLiteral("选项：")));
    ASSERT_GE(start, 0) << help.toStdString();
    QList<int> columns;
    for (int i = start + 1; i < lines.size() && !lines[i].trimmed().isEmpty(); ++i) {
        if (!lines[i].startsWith(QLatin1String("  -")))
            continue;   // a description's second line
        // the option part ends at the first run of two blanks
        const int gap = int(lines[i].indexOf(QLatin1String("  "), 2));
        ASSERT_GT(gap, 0) << lines[i].toStdString();
        int col = gap;
        while (col < lines[i].size() && lines[i].at(col) == QLatin1Char(' '))
            ++col;
        columns << ui::displayWidth(lines[i].left(col));
    }
    EXPECT_EQ(columns.size(), expectedOptions) << help.toStdString();
    for (int c : columns)
        EXPECT_EQ(c, columns.value(0)) << help.toStdString();
}

} // namespace

TEST(Tools, ReportHelpIsChineseAndAlignedWithoutWarnings)
{
    const testing_support::ToolRun r = testing_support::runReportTool({QStringLiteral("--help")});
    ASSERT_EQ(r.exitCode, 0);
    const QString help = QString::fromUtf8(r.out);
    EXPECT_TRUE(help.startsWith(QStringLiteral("用法：ops-report"))) << help.toStdString();
    EXPECT_FALSE(help.contains(QLatin1String("Usage:")));
    EXPECT_FALSE(help.contains(QLatin1String("Options:")));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // help, version, db, user, post, report, projects, today, out, verbose and the reports' year, month,
    // engine, from, to, months, min-months, min-amount
    expectAlignedOptions(help, 18);
    EXPECT_TRUE(help.contains(QStringLiteral("--year <年>")));
}

TEST(Tools, ReportMonthsTheWrongWayRoundNameBothOptions)
{
    testing_support::TestDb db;
    testing_support::addToolLogin(db);
    // one management project of the login's department, with operations data
    db.exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH, GYD_Name, 对应部门代号, 运营状态) Values ('A1', '甲一', 'D1', '在管')"));
    db.exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 管理处名称, 管理处分类, 运营状态) "
                           "Values ('A1', '甲一', '01 住宅', '在管')"));
    const testing_support::ToolRun r = testing_support::runReportTool(
        {QStringLiteral("--db"), db.path(), QStringLiteral("--user"), QStringLiteral("1001"), QStringLiteral("--report"),
         QStringLiteral("ledger"), QStringLiteral("--year"), QStringLiteral("2026"), QStringLiteral("--from"),
         QStringLiteral("11"), QStringLiteral("--to"), QStringLiteral("01")});
    EXPECT_EQ(r.exitCode, 1);
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.startsWith(QStringLiteral("ops-report: --from 11 --to 01："))) << err.toStdString();
}

TEST(Tools, DemoDataHelpIsChineseAndAligned)
{
    const DemoRun r = runDemoData({QStringLiteral("--help")});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("用法：ops-demo-data"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // help, version, out, db, scale, seed
    expectAlignedOptions(r.out, 6);
}

TEST(Tools, DemoDataGivesTheSystemsReason)
{
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        QString out;
        const char *reason;
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing/demo.db")), "No such file or directory"},
        {dir.filePath(QStringLiteral("a-file/demo.db")), "Not a directory"},
        {dir.path(), "Is a directory"},
    };
    for (const Case &c : cases) {
        const DemoRun r = runDemoData({QStringLiteral("--out"), c.out, QStringLiteral("--scale"), QStringLiteral("small")});
        EXPECT_EQ(r.exitCode, 1) << c.reason;
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.reason))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.out)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QRegularExpression(QStringLiteral("：-?\\d+ ")))) << "an internal number: " << r.err.toStdString();
    }
    const DemoRun bad = runDemoData({QStringLiteral("--out"), dir.filePath(QStringLiteral("x.db")), QStringLiteral("--scale"),
                                 QStringLiteral("huge")});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("--scale"))) << bad.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.db"))));
}
