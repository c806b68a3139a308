/*
 * Tests the project-list window's workbook export end to end. The fixture seeds one project with
 * two operations rows: one that expired the day before a fixed today of 2024-03-15, and one with a
 * NULL building area and a non-numeric unit price. It then logs in, ticks the project, runs the
 * report and exports through Command7 with the save name scripted. The tests read the written
 * workbook back, check the failure message for an unwritable path, and check that the overwrite
 * question and the success message name the file actually written. A final test checks that a
 * write failing partway leaves the earlier file untouched.
 */
#include "FileSizeLimit.h"
#include "XlsxReadBack.h"
#include "ReportFixtures.h"
#include "ScriptedDialogs.h"
#include "TestDb.h"

#include "reports/list/ProjectListEngine.h"
#include "reports/list/ProjectListWindow.h"
#include "ui/FlexGrid.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace report_tests;
using testing_support::ScriptedDialogs;
using testing_support::TestDb;

namespace {

// The sheet as an independent reader sees it.
QJsonObject readSheet(const QString &path)
{
    // The workbook is parsed by a separate reader script into JSON, so the checks do not rely on
    // the writer's own code.
    return testing_support::readWorkbook(path, testing_support::readSheetScript());
}

// Each test gets a fresh database, dialog script and temporary folder; the window is destroyed
// with the fixture.
struct ExportFixture : ::testing::Test {
    TestDb db;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    std::unique_ptr<reports::ProjectListWindow> window;

    void SetUp() override
    {
        addProject(db, QStringLiteral("P1"), QStringLiteral("一号"), QStringLiteral("D1"), QStringLiteral("在管"));
        OpsRow a;
        a.project = QStringLiteral("P1");
        // This is one day before the injected today, so the first row shows as expired and the
        // second, ending in 2026, does not.
        a.end = QStringLiteral("2024-03-14");   // expired on the fixed day
        OpsRow b = a;
        b.end = QStringLiteral("2026-01-31");
        b.building = QVariant();
        // This price cannot be read as a number, so the export keeps it as text in that row's
        // unit-price cell.
        b.unitPrice = QStringLiteral("2.5元/㎡");
        addOperations(db, a);
        addOperations(db, b);
        logIn(QStringLiteral("D1"), false);
        window = std::make_unique<reports::ProjectListWindow>();
        // The injected date makes both the expiry status and the "制表日期" heading independent of
        // when the test runs.
        window->setTodayProvider([] { return QDate(2024, 3, 15); });
        // The report only covers ticked nodes, so the project must be checked before runClicked or
        // the grid would have no data rows.
        window->nodeByKey(QStringLiteral("GP1"))->setCheckState(0, Qt::Checked);
        window->runClicked();
    }
    void exportTo(const QString &name)
    {
        // The queued name is consumed by the next save dialog; each exportTo queues exactly one.
        dialogs.saveNames << name;
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("Command7")), Qt::LeftButton);
    }
};

} // namespace

TEST_F(ExportFixture, SheetHoldsTheGridWithItsLayout)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("报表.2024")));
    const QString folder = dir.path() + QStringLiteral("/报表.2024/");
    exportTo(folder + QStringLiteral("一览.3月.xls"));
    EXPECT_EQ(dialogs.lastSaveDefault, QStringLiteral("项目运营信息统计表"));
    // The typed name 一览.3月.xls is cut at its first dot and given .xlsx, so the message names
    // 一览.xlsx in the same folder.
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("运营信息统计表导出成功！\n文件：") + folder + QStringLiteral("一览.xlsx")});
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("系统提示"));
    // The progress bar shown during the export must be hidden again once the message has appeared.
    EXPECT_FALSE(window->progressBar()->isVisible());
    // cut at the file name's first dot; the folder's dot stays
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("一览.xlsx")});

    const QJsonObject s = readSheet(folder + QStringLiteral("一览.xlsx"));
    const QJsonObject cells = s.value(QStringLiteral("cells")).toObject();
    auto cell = [&](const char *ref) { return cells.value(QString::fromUtf8(ref)).toObject(); };
    auto value = [&](const char *ref) { return cell(ref).value(QStringLiteral("value")); };

    // the report sheet first; its chart follows on a sheet of its own
    EXPECT_EQ(s.value(QStringLiteral("sheets")).toArray(), (QJsonArray{QStringLiteral("项目运营信息表"), QStringLiteral("图表")}));
    // The grid has 22 columns, A through V; the test also checks that no width is stored for
    // column W.
    EXPECT_EQ(s.value(QStringLiteral("max_column")).toInt(), 22);
    // three heading rows, the header, two rows, the totals; nothing written below
    for (auto it = cells.begin(); it != cells.end(); ++it)
        if (it.key().mid(1).toInt() > 7) {
            EXPECT_TRUE(it.value().toObject().value(QStringLiteral("value")).isNull()) << it.key();
        }
    EXPECT_EQ(s.value(QStringLiteral("merges")).toArray(),
              (QJsonArray{QStringLiteral("A1:U1"), QStringLiteral("A2:C2"), QStringLiteral("A3:C3")}));   // the title within the first printed page
    EXPECT_EQ(value("A1").toString(), QStringLiteral("项 目 运 营 信 息 统 计 表"));
    EXPECT_EQ(cell("A1").value(QStringLiteral("align")).toString(), QStringLiteral("center"));
    EXPECT_EQ(value("A2").toString(), QStringLiteral(" 制表单位：青岚湾物业"));
    EXPECT_EQ(value("A3").toString(), QStringLiteral(" 制表日期：2024-03-15"));

    // header row
    EXPECT_EQ(value("A4").toString(), QStringLiteral("序"));
    EXPECT_EQ(value("E4").toString(), QStringLiteral("大合同名称"));
    EXPECT_EQ(value("V4").toString(), QStringLiteral("利润/结余"));
    EXPECT_EQ(cell("K4").value(QStringLiteral("align")).toString(), QStringLiteral("center"));
    EXPECT_EQ(cell("K4").value(QStringLiteral("fill")).toString(), QStringLiteral("FFC0C0FF"));

    // data rows, column by column rule
    EXPECT_EQ(value("A5").toDouble(), 1);
    // Dates are written as text cells, not spreadsheet dates, so F5 and G5 compare as strings.
    EXPECT_EQ(cell("F5").value(QStringLiteral("type")).toString(), QStringLiteral("s"));
    EXPECT_EQ(value("F5").toString(), QStringLiteral("2023-01-01"));
    EXPECT_EQ(value("G5").toString(), QStringLiteral("2024-03-14"));
    // The expired row gets the red fill; the row ending 2026-01-31 gets the green one.
    EXPECT_EQ(value("H5").toString(), QStringLiteral("已到期"));
    EXPECT_EQ(cell("H5").value(QStringLiteral("fill")).toString(), QStringLiteral("FFFF8080"));
    EXPECT_EQ(cell("H6").value(QStringLiteral("fill")).toString(), QStringLiteral("FF80FF80"));
    EXPECT_EQ(cell("O5").value(QStringLiteral("type")).toString(), QStringLiteral("n"));
    EXPECT_DOUBLE_EQ(value("O5").toDouble(), 1000.5);
    // Area columns carry four decimals; the price column T and column S use two.
    EXPECT_EQ(cell("O5").value(QStringLiteral("format")).toString(), QStringLiteral("#0.0000"));
    EXPECT_EQ(cell("O5").value(QStringLiteral("align")).toString(), QStringLiteral("right"));
    // Comes from the second row's building area being set to a null QVariant.
    EXPECT_TRUE(value("O6").isNull());   // NULL area stays empty
    EXPECT_EQ(cell("R6").value(QStringLiteral("format")).toString(), QStringLiteral("#0.0000"));
    EXPECT_DOUBLE_EQ(value("T5").toDouble(), 2.5);
    EXPECT_EQ(cell("T5").value(QStringLiteral("format")).toString(), QStringLiteral("#0.00"));
    // T5 held the text "2.5", which parses, so it becomes the number 2.5; T6's "2.5元/㎡" does not
    // parse and is written as the original string.
    EXPECT_EQ(value("T6").toString(), QStringLiteral("2.5元/㎡"));
    EXPECT_EQ(cell("S5").value(QStringLiteral("format")).toString(), QStringLiteral("#0.00"));

    // totals row
    EXPECT_EQ(value("B7").toString(), QStringLiteral("合计"));
    // 1600 is the two rows' default lettable area of 800.0 each, summed into the totals row.
    EXPECT_DOUBLE_EQ(value("P7").toDouble(), 1600);
    EXPECT_EQ(cell("A7").value(QStringLiteral("fill")).toString(), QStringLiteral("FFC0C0FF"));
    EXPECT_EQ(cell("V7").value(QStringLiteral("fill")).toString(), QStringLiteral("FFC0C0FF"));
    // Plain data rows have no fill; only the header, the totals and the status cells are coloured.
    EXPECT_TRUE(cell("B6").value(QStringLiteral("fill")).isNull());

    // borders from the header to the totals row, not above
    const QJsonArray thin{QStringLiteral("thin"), QStringLiteral("thin"), QStringLiteral("thin"), QStringLiteral("thin")};
    for (const char *ref : {"A4", "V4", "J5", "O6", "A7", "V7"})
        EXPECT_EQ(cell(ref).value(QStringLiteral("border")).toArray(), thin) << ref;
    // The heading rows above the header carry no thin frame.
    EXPECT_NE(cell("A3").value(QStringLiteral("border")).toArray(), thin);

    // fonts
    EXPECT_EQ(cell("A1").value(QStringLiteral("font")).toString(), QStringLiteral("微软雅黑"));
    EXPECT_TRUE(cell("A1").value(QStringLiteral("bold")).toBool());
    for (const char *ref : {"A2", "A4", "J5", "B7"}) {
        EXPECT_EQ(cell(ref).value(QStringLiteral("font")).toString(), QStringLiteral("微软雅黑")) << ref;
        EXPECT_DOUBLE_EQ(cell(ref).value(QStringLiteral("size")).toDouble(), 9) << ref;
        EXPECT_FALSE(cell(ref).value(QStringLiteral("bold")).toBool()) << ref;
    }

    // widths: the grid width in twips / 110, stored with the reader's padding of under one character
    const QJsonObject widths = s.value(QStringLiteral("widths")).toObject();
    const ui::GridData &g = window->grid()->gridData();
    const char *letters[] = {"A", "B", "J", "V"};
    const int cols[] = {0, 1, 9, 21};
    for (int i = 0; i < 4; ++i) {
        // For example, a column 1100 twips wide expects 10.0 characters, and the stored width must
        // lie between 9.85 and 11.0.
        const double expected = g.colWidth(cols[i]) / 110.0;
        const double stored = widths.value(QString::fromUtf8(letters[i])).toDouble();
        EXPECT_GE(stored, expected - 0.15) << letters[i];
        EXPECT_LE(stored, expected + 1.0) << letters[i];
    }
    EXPECT_FALSE(widths.contains(QStringLiteral("W")));
}

TEST_F(ExportFixture, UnwritableTargetNamesTheFileAndTheReason)
{
    // The folder does not exist, so the write fails when the file is opened.
    const QString target = dir.path() + QStringLiteral("/no/such/folder/一览.xlsx");
    exportTo(target);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("导出失败！"))) << dialogs.lastText().toStdString();
    EXPECT_EQ(dialogs.lastText().count(target), 1);
    // The operating system's error text is passed through into the message, and the path appears
    // once.
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("No such file or directory")));
    EXPECT_FALSE(window->progressBar()->isVisible());
}

TEST_F(ExportFixture, TheQuestionAndTheSuccessNameTheFileReallyWritten)
{
    const QByteArray previous = "an earlier export";
    const struct {
        const char *typed;
        QStringList existing;
        const char *asksAbout;   // nullptr: no question
        bool yes;
    } cases[] = {
        // the name is cut at its first dot: the file at stake is list_all.xlsx
        {"list_all.v2.xlsx", {QStringLiteral("list_all.xlsx")}, "list_all.xlsx", false},
        {"list_all.v2.xlsx", {QStringLiteral("list_all.xlsx")}, "list_all.xlsx", true},
        {"list_all.xlsx", {QStringLiteral("list_all.xlsx")}, "list_all.xlsx", true},
        // a file of the typed name is not the one written: nothing to ask, and it stays
        {"list_all.v2.xlsx", {QStringLiteral("list_all.v2.xlsx")}, nullptr, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case gets its own folder, so files from one case cannot affect the next.
        QTemporaryDir folder;
        for (const QString &name : c.existing) {
            QFile f(folder.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(previous);
        }
        // Every typed name reduces to list_all.xlsx, so this is the only file the export may
        // create or replace.
        const QString target = folder.filePath(QStringLiteral("list_all.xlsx"));
        dialogs.clear();
        // The queued answer is used only if the replace question is asked; in the last case it
        // stays unused.
        dialogs.answers << c.yes;
        exportTo(folder.filePath(QString::fromUtf8(c.typed)));

        QStringList expected;
        if (c.asksAbout)
            expected << QStringLiteral("文件“%1”已存在，要替换它吗？").arg(folder.filePath(QString::fromUtf8(c.asksAbout)));
        expected << (c.yes ? QStringLiteral("运营信息统计表导出成功！\n文件：") + target
                           : QStringLiteral("您取消了导出操作！"));
        EXPECT_EQ(dialogs.messages(), expected);
        if (c.asksAbout) {   // after the save dialog
            ASSERT_GE(dialogs.shown.size(), 2);
            EXPECT_EQ(dialogs.shown.at(1).kind, testing_support::Shown::Question);
            EXPECT_EQ(dialogs.shown.at(1).title, QStringLiteral("系统提示"));
        }

        QFile written(target);
        // The target exists if the export wrote it, or if a pre-existing list_all.xlsx was kept
        // after the user declined.
        ASSERT_EQ(written.exists(), c.yes || c.existing.contains(QStringLiteral("list_all.xlsx")));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // When the user declined, the earlier bytes must be unchanged, proving nothing was written
        // over them.
        if (c.yes)
            EXPECT_EQ(readSheet(target).value(QStringLiteral("max_column")).toInt(), 22);
        else
            EXPECT_EQ(written.readAll(), previous);
        // Files with other names, such as list_all.v2.xlsx, must keep their earlier content
        // whether or not the export ran.
        for (const QString &name : c.existing) {
            if (name == QStringLiteral("list_all.xlsx"))
                continue;
            QFile other(folder.filePath(name));
            ASSERT_TRUE(other.open(QIODevice::ReadOnly));
            EXPECT_EQ(other.readAll(), previous) << name.toStdString();
        }
    }
}

TEST_F(ExportFixture, AFailedExportLeavesTheEarlierFileAsItWas)
{
    // A first, normal export creates the file that the failed export must leave intact.
    const QString target = dir.filePath(QStringLiteral("一览.xlsx"));
    exportTo(target);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray earlier = f.readAll();
    f.close();
    ASSERT_FALSE(earlier.isEmpty());

    dialogs.clear();
    dialogs.answers << true;   // replace it
    {
        // the disk fills up while the new file is written
        testing_support::FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.active());
        // The typed name cuts to 一览.xlsx, the existing file, so the replace question is asked and
        // answered yes before the write fails.
        exportTo(dir.filePath(QStringLiteral("一览.4月.xlsx")));
    }
    const QStringList shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.at(0), QStringLiteral("文件“%1”已存在，要替换它吗？").arg(target));
    EXPECT_TRUE(shown.at(1).startsWith(QStringLiteral("导出失败！"))) << shown.at(1).toStdString();
    EXPECT_TRUE(shown.at(1).contains(dir.filePath(QStringLiteral("一览.xlsx"))));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), earlier);
    // Hidden files are listed too, so a leftover temporary file from the failed write would make
    // this fail.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("一览.xlsx")});
    EXPECT_FALSE(window->progressBar()->isVisible());
}
