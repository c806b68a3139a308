/*
 * Drives the receivable window end to end: it ticks projects, runs the report, answers the save
 * dialog through scripted dialogs and reads the written workbook back as JSON. The checks cover
 * sheet names, title rows, headers, merges, styles, figures and widths. The fixture fixes today's
 * date and the cut-off, so the default file name and the printed dates are stable. A second test
 * covers names that look like numbers, a save that fails and the export button on an empty grid.
 */
#include "XlsxReadBack.h"
#include "ScriptedDialogs.h"
#include "UnreceivedFixture.h"

#include "reports/receivables/UnreceivedWindow.h"
#include "ui/FlexGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

using namespace unreceived_tests;
using testing_support::ScriptedDialogs;

namespace {

// The sheet as an independent reader sees it.
QJsonObject readSheet(const QString &path)
{
    // The keys used from this object are sheets, cells, merges and widths.
    return testing_support::readWorkbook(path);
}

// Each test gets fresh data, a logged-in operator, scripted dialogs and a temporary folder for
// workbooks; the window is created in SetUp after logIn().
struct ExportFixture : ::testing::Test {
    TestDb db;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    std::unique_ptr<reports::UnreceivedWindow> w;

    void SetUp() override
    {
        addStandardData(db);
        logIn();
        w = std::make_unique<reports::UnreceivedWindow>();
        // A fixed today gives the default file name 项目未收款明细表_20240803 and the date printed in Q3.
        w->setTodayProvider([] { return QDate(2024, 8, 3); });
        // Year 2024 from the picker and month 07 from the combo make the cut-off that A3 shows as
        // 2024年07月.
        w->findChild<QDateEdit *>(QStringLiteral("DTPicker1"))->setDate(QDate(2024, 1, 1));
        w->findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentText(QStringLiteral("07"));
    }
    void runProject(const QString &code)
    {
        // Tree nodes are keyed by "G" plus the project code.
        w->nodeByKey(QStringLiteral("G") + code)->setCheckState(0, Qt::Checked);
        w->runClicked();
    }
    void exportTo(const QString &name)
    {
        // Clears earlier records, then queues the name the save dialog will return, before the
        // export button is clicked.
        dialogs.clear();
        dialogs.saveNames.enqueue(name);
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Command7")), Qt::LeftButton);
    }
};

} // namespace

TEST_F(ExportFixture, OneProjectWithTwoCustomersFillsRowsSixToNine)
{
    runProject(QStringLiteral("9"));
    // Six rows: two headers, two customers, the subtotal and the total.
    ASSERT_EQ(w->grid()->rows(), 6);
    exportTo(dir.filePath(QStringLiteral("未收款.xls")));
    EXPECT_EQ(dialogs.lastSaveDefault, QStringLiteral("项目未收款明细表_20240803"));
    EXPECT_EQ(dialogs.lastSaveFilter, QStringLiteral("电子表|*.xls;*.xlsx"));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("项目应收未收款表导出成功!\n文件：") +
                                              dir.filePath(QStringLiteral("未收款.xlsx"))});
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("系统提示"));
    EXPECT_TRUE(w->progressBar()->isHidden());
    // the chosen name is cut at its dot and saved with the writer's extension
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("未收款.xlsx"))));

    const QJsonObject s = readSheet(dir.filePath(QStringLiteral("未收款.xlsx")));
    const QJsonObject cells = s.value(QStringLiteral("cells")).toObject();
    auto cell = [&](const char *ref) { return cells.value(QString::fromUtf8(ref)).toObject(); };
    auto value = [&](const char *ref) { return cell(ref).value(QStringLiteral("value")).toVariant(); };
    auto font = [&](const char *ref) { return cell(ref).value(QStringLiteral("font")).toObject(); };

    // the report sheet first; its chart follows on a sheet of its own
    EXPECT_EQ(s.value(QStringLiteral("sheets")).toArray(), (QJsonArray{QStringLiteral("项目未收款明细"), QStringLiteral("图表")}));
    int lastRow = 0, lastCol = 0;
    // Scans every written reference to find the last row and column; the column arithmetic reads
    // one letter, and the check that the first digit sits at index 1 holds only for one-letter
    // columns.
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const QString ref = it.key();
        const int digits = int(ref.indexOf(QRegularExpression(QStringLiteral("[0-9]"))));
        lastRow = qMax(lastRow, ref.mid(digits).toInt());
        lastCol = qMax(lastCol, int(ref.at(digits - 1).unicode() - 'A' + 1));   // one-letter columns only
        EXPECT_EQ(digits, 1) << ref.toStdString();
    }
    EXPECT_EQ(lastCol, 19);   // the project code stays out

    // title rows
    EXPECT_EQ(value("A1").toString(), QStringLiteral("项目应收未收款明细表"));
    EXPECT_EQ(cell("A1").value(QStringLiteral("align")).toString(), QStringLiteral("center"));
    EXPECT_TRUE(font("A1").value(QStringLiteral("bold")).toBool());
    EXPECT_EQ(font("A1").value(QStringLiteral("name")).toString(), QStringLiteral("微软雅黑"));
    EXPECT_EQ(value("A2").toString(), QStringLiteral(" 制表单位：青岚湾物业"));
    EXPECT_EQ(value("A3").toString(), QStringLiteral(" 截止年月：2024年07月"));
    // Q3 holds the date, right-aligned, inside the Q3:S3 merge.
    EXPECT_EQ(value("Q3").toString(), QStringLiteral("制表日期：2024-08-03 "));
    EXPECT_EQ(cell("Q3").value(QStringLiteral("align")).toString(), QStringLiteral("right"));

    // header rows and merges
    EXPECT_EQ(value("A4").toString(), QStringLiteral("序号"));
    EXPECT_EQ(value("K4").toString(), QStringLiteral("总计"));
    EXPECT_EQ(value("L4").toString(), QStringLiteral("账龄1年以内（本年度新产生）"));
    EXPECT_EQ(value("P4").toString(), QStringLiteral("账龄1年以上（历史欠费）"));
    const QStringList row5{QStringLiteral("1个月"), QStringLiteral("2个月"), QStringLiteral("3个月以上"), QStringLiteral("合计"),
                           QStringLiteral("账龄1年"), QStringLiteral("账龄2年"), QStringLiteral("账龄3年以上"),
                           QStringLiteral("合计")};
    const char *row5Refs[] = {"L5", "M5", "N5", "O5", "P5", "Q5", "R5", "S5"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(value(row5Refs[i]).toString(), row5.at(i)) << row5Refs[i];
    QStringList merges;
    for (const QJsonValue &m : s.value(QStringLiteral("merges")).toArray())
        merges << m.toString();
    // The title merges reach from A to S, each of A to K merges rows 4 and 5 like the grid's
    // two-row header spans, and the group titles merge L4:O4 and P4:S4.
    QStringList expectedMerges{QStringLiteral("A1:S1"), QStringLiteral("A2:C2"), QStringLiteral("A3:C3"),
                               QStringLiteral("Q3:S3"), QStringLiteral("L4:O4"), QStringLiteral("P4:S4")};
    for (char c = 'A'; c <= 'K'; ++c)
        expectedMerges << QLatin1Char(c) + QStringLiteral("4:") + QLatin1Char(c) + QStringLiteral("5");
    // Only the expected list is sorted, so the comparison expects the reader to list merges in
    // sorted order.
    expectedMerges.sort();
    EXPECT_EQ(merges, expectedMerges);
    // (the reader keeps the style of a merged area's first cell only)
    for (const char *ref : {"A4", "K4", "L4", "P4", "L5", "S5"}) {
        EXPECT_EQ(cell(ref).value(QStringLiteral("fill")).toString(), QStringLiteral("FFC0C0FF")) << ref;
        EXPECT_EQ(cell(ref).value(QStringLiteral("align")).toString(), QStringLiteral("center")) << ref;
    }

    // data rows: customers at 6 and 7, "小计" at 8, "合计" at 9 in light blue
    EXPECT_DOUBLE_EQ(value("A6").toDouble(), 2);
    EXPECT_EQ(value("B6").toString(), QStringLiteral("青岚苑(在管)"));
    EXPECT_EQ(value("C6").toString(), QStringLiteral("八方公司"));
    EXPECT_DOUBLE_EQ(value("D6").toDouble(), 866608.0);
    EXPECT_EQ(cell("D6").value(QStringLiteral("type")).toString(), QStringLiteral("n"));
    EXPECT_EQ(cell("D6").value(QStringLiteral("format")).toString(), QStringLiteral("#0.00"));
    EXPECT_EQ(cell("D6").value(QStringLiteral("align")).toString(), QStringLiteral("right"));
    // an empty figure stays empty, with the number format
    EXPECT_TRUE(value("L6").isNull());
    EXPECT_EQ(cell("L6").value(QStringLiteral("format")).toString(), QStringLiteral("#0.00"));
    EXPECT_DOUBLE_EQ(value("A7").toDouble(), 3);
    EXPECT_EQ(value("C7").toString(), QStringLiteral("旭日公司"));
    EXPECT_DOUBLE_EQ(value("R7").toDouble(), 0.5);
    EXPECT_TRUE(value("A8").isNull());
    EXPECT_EQ(value("C8").toString(), QStringLiteral("小计"));
    EXPECT_DOUBLE_EQ(value("S8").toDouble(), 866580.5);
    EXPECT_EQ(value("B9").toString(), QStringLiteral("合计"));
    // Only project "9" ran, so the grand total equals its subtotal, 866737.10.
    EXPECT_DOUBLE_EQ(value("K9").toDouble(), 866737.1);
    for (const char *ref : {"A9", "K9", "S9"})
        EXPECT_EQ(cell(ref).value(QStringLiteral("fill")).toString(), QStringLiteral("FFC0C0FF")) << ref;
    // Fill marks only the header and grand-total rows; subtotal and customer rows have none.
    EXPECT_TRUE(cell("C8").value(QStringLiteral("fill")).isNull());
    EXPECT_TRUE(cell("C6").value(QStringLiteral("fill")).isNull());
    // Row 10 has cells after the total row, with fonts but without thin borders.
    EXPECT_EQ(lastRow, 10);

    // borders on rows 4 to 9, fonts on rows 2 to 10
    const QJsonArray thin{QStringLiteral("thin"), QStringLiteral("thin"), QStringLiteral("thin"), QStringLiteral("thin")};
    for (const char *ref : {"A4", "S5", "C6", "L6", "S9"})
        EXPECT_EQ(cell(ref).value(QStringLiteral("border")).toArray(), thin) << ref;
    for (const char *ref : {"A3", "A10", "S10"})
        EXPECT_NE(cell(ref).value(QStringLiteral("border")).toArray(), thin) << ref;
    for (const char *ref : {"A2", "Q3", "A4", "C6", "S9", "A10", "S10"}) {
        EXPECT_EQ(font(ref).value(QStringLiteral("name")).toString(), QStringLiteral("微软雅黑")) << ref;
        EXPECT_DOUBLE_EQ(font(ref).value(QStringLiteral("size")).toDouble(), 9) << ref;
    }

    // widths: grid twips / 110, with the reader's padding of under one character
    const QJsonObject widths = s.value(QStringLiteral("widths")).toObject();
    const ui::GridData &g = w->grid()->gridData();
    const char *letters[] = {"A", "B", "C", "D", "S"};
    const int cols[] = {0, 1, 2, 3, 18};
    for (int i = 0; i < 5; ++i) {
        // For example, a 1300-twip column expects about 11.8 characters, and a 3800-twip column
        // about 34.5.
        const double expected = g.colWidth(cols[i]) / 110.0;
        const double stored = widths.value(QString::fromUtf8(letters[i])).toDouble();
        EXPECT_GE(stored, expected - 0.15) << letters[i];
        EXPECT_LE(stored, expected + 1.0) << letters[i];
    }
    // Column T would carry the hidden project code.
    EXPECT_FALSE(widths.contains(QStringLiteral("T")));
}

TEST_F(ExportFixture, NamesStayTextAndFailuresEndInTheCancelNotice)
{
    // a customer name that reads as a number keeps its zeros
    addContract(db, QStringLiteral("HT-51"), QStringLiteral("12"), QStringLiteral("0012"));
    addLine(db, QStringLiteral("HT-51"), QStringLiteral("202401"), 1234.5);
    runProject(QStringLiteral("12"));
    // A name with no dot gets the writer's extension, so the file is 名称.xlsx.
    exportTo(dir.filePath(QStringLiteral("名称")));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("项目应收未收款表导出成功!\n文件：") +
                                              dir.filePath(QStringLiteral("名称.xlsx"))});
    const QJsonObject cells = readSheet(dir.filePath(QStringLiteral("名称.xlsx"))).value(QStringLiteral("cells")).toObject();
    // C6 reads back as the string "0012", not as a number.
    EXPECT_EQ(cells.value(QStringLiteral("C6")).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("0012"));
    EXPECT_DOUBLE_EQ(cells.value(QStringLiteral("D6")).toObject().value(QStringLiteral("value")).toDouble(), 1234.5);

    // a failure is no cancel: the message names the file and the system's reason
    exportTo(dir.filePath(QStringLiteral("no/such/folder/x.xlsx")));
    // exportTo clears the dialog record first, so a count of one means the failure showed a single
    // notice.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("导出失败！"))) << dialogs.lastText().toStdString();
    EXPECT_EQ(dialogs.lastText().count(dir.filePath(QStringLiteral("no/such/folder/x.xlsx"))), 1);
    // The reason is the system's text for a missing folder.
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("No such file or directory")));
    EXPECT_EQ(dialogs.shown.last().icon, ui::Icon::Warning);
    EXPECT_TRUE(w->progressBar()->isHidden());

    // only the header rows: the button does nothing
    reports::UnreceivedWindow fresh;
    dialogs.clear();
    QTest::mouseClick(fresh.findChild<QPushButton *>(QStringLiteral("Command7")), Qt::LeftButton);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}
