// The report sheets as a spreadsheet program prints and shows them: page setup, frozen header rows,
// the two-line header's row height, and names kept as text.
#include "XlsxReadBack.h"

#include "reports/frame/GridLayout.h"
#include "reports/ledger/LedgerEngine.h"
#include "reports/ledger/LedgerExport.h"
#include "reports/list/ProjectListEngine.h"
#include "reports/list/ProjectListExport.h"
#include "reports/receivables/UnreceivedEngine.h"
#include "reports/receivables/UnreceivedExport.h"
#include "reports/arrears/ArrearsEngine.h"
#include "reports/arrears/ArrearsExport.h"
#include "reports/reminders/ReminderEngine.h"
#include "reports/reminders/ReminderExport.h"
#include "reports/output/ReportSheet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

using Export = std::function<QString(const QString &file)>;

// readWorkbook's JSON keeps cells under "cells", keyed by names such as "E4". A missing cell gives
// an empty object, so the checks fail instead of crashing.
QJsonObject cellOf(const QJsonObject &sheet, const QString &name)
{
    return sheet.value(QStringLiteral("cells")).toObject().value(name).toObject();
}

// Turns a 1-based column and row into a cell name, so (5, 5) gives "E5". Only columns 1 to 26 form
// a single letter.
QString sheetCell(int sheetCol, int row)
{
    return QString(QChar(u'A' + sheetCol - 1)) + QString::number(row);
}

// A list grid with one project row whose names read as numbers, and its totals row.
ui::GridData listGrid()
{
    ui::GridData g = reports::gridFromLayout(reports::projectListRunLayout(), reports::fontTextWidth(reports::reportFont()));
    const int r = g.addRow();
    g.setText(r, reports::ListCol::Serial, QStringLiteral("1"));
    g.setText(r, reports::ListCol::Name, QStringLiteral("甲一(在管)"));
    // "12%", "007", "2024", "1E3" and "0012" would each read as numbers in a spreadsheet. The
    // names test expects every one of them to stay text.
    g.setText(r, reports::ListCol::Category, QStringLiteral("12%"));
    g.setText(r, reports::ListCol::Manager, QStringLiteral("007"));
    g.setText(r, reports::ListCol::MasterContract, QStringLiteral("2024"));
    g.setText(r, reports::ListCol::Address, QStringLiteral("1E3"));
    g.setText(r, reports::ListCol::Owner, QStringLiteral("0012"));
    // The building area and customer count are real figures, so they must come out as numbers.
    g.setText(r, reports::ListCol::BuildingArea, QStringLiteral("1000.5000"));
    g.setText(r, reports::ListCol::Customers, QStringLiteral("35"));
    // The totals row has no serial, only the label and the two sums.
    const int t = g.addRow();
    g.setText(t, reports::ListCol::Name, QStringLiteral("合计"));
    g.setText(t, reports::ListCol::BuildingArea, QStringLiteral("1000.5000"));
    g.setText(t, reports::ListCol::Customers, QStringLiteral("35"));
    return g;
}

ui::GridData ledgerGrid()
{
    // The ledger header row is 600 twips high, which the row-height test relies on.
    ui::GridData g = reports::ledgerHeaderGrid();
    const int r = g.addRow();
    g.setText(r, reports::LedgerCol::Serial, QStringLiteral("1"));
    g.setText(r, reports::LedgerCol::Categories, QStringLiteral("2024"));
    g.setText(r, reports::LedgerCol::Managers, QStringLiteral("007"));
    g.setText(r, reports::LedgerCol::Name, QStringLiteral("12%"));
    // "85.05%" is a figure, and the names test expects it stored as the number 0.8505.
    g.setText(r, reports::LedgerCol::Rate, QStringLiteral("85.05%"));
    g.setText(r, reports::LedgerCol::PropertyBilled, QStringLiteral("100.5"));
    g.setText(r, reports::LedgerCol::MasterContracts, QStringLiteral("2024"));
    const int t = g.addRow();
    g.setText(t, reports::LedgerCol::Categories, QStringLiteral("合计"));
    g.setText(t, reports::LedgerCol::PropertyBilled, QStringLiteral("100.5"));
    return g;
}

ui::GridData unreceivedGrid()
{
    // The receivables grid has two header rows, which land on sheet rows 4 and 5. That is why its
    // case ends the title rows at 5.
    ui::GridData g = reports::unreceivedHeaderGrid(reports::fontTextWidth(reports::reportFont()));
    const int r = g.addRow();
    g.setText(r, reports::UnrecCol::Serial, QStringLiteral("2"));
    g.setText(r, reports::UnrecCol::Project, QStringLiteral("甲一(在管)"));
    g.setText(r, reports::UnrecCol::Customer, QStringLiteral("007"));
    g.setText(r, reports::UnrecCol::PropertyFee, QStringLiteral("10"));
    const int t = g.addRow();
    g.setText(t, reports::UnrecCol::Customer, QStringLiteral("合计"));
    g.setText(t, reports::UnrecCol::PropertyFee, QStringLiteral("10"));
    return g;
}

ui::GridData arrearsGrid(const reports::ArrearsPeriod &period)
{
    ui::GridData g = reports::arrearsHeaderGrid(period, reports::fontTextWidth(reports::reportFont()));
    for (int i = 0; i < 10; ++i) {
        const int r = g.addRow();
        g.setText(r, reports::ArrearsCol::Code, QStringLiteral("P%1").arg(i));
        g.setText(r, reports::ArrearsCol::Project, QStringLiteral("项目%1").arg(i));
        // One figure column per month of the period, starting at FirstMonth.
        for (int m = 0; m < period.months; ++m)
            g.setText(r, reports::ArrearsCol::FirstMonth + m, QStringLiteral("1200.50"));
    }
    return g;
}

ui::GridData registerGrid()
{
    QVector<reports::ReminderEntry> entries;
    // Ten register entries, so the sheet has data rows on more than one line to print.
    for (int i = 0; i < 10; ++i)
        entries.append({QStringLiteral("P%1").arg(i), QStringLiteral("项目%1").arg(i), QStringLiteral("客户%1").arg(i), 4,
                        240750, QStringLiteral("202403"), QStringLiteral("202406")});
    return reports::reminderRegister(entries);
}

struct SheetCase {
    const char *name;
    Export write;
    // lastHeaderRow is the sheet row of the last header row. Print titles run from firstHeaderRow
    // to it, and the freeze sits one row below.
    int lastHeaderRow;
    const char *titleCols;   // the name columns printed on every page
    const char *header;
    ui::GridData grid;
    int firstHeaderRow = 4;
    int lastCol = -1;        // the printed columns; by default all but the grid's last
};

std::vector<SheetCase> sheetCases()
{
    const QDate today(2024, 6, 30);
    // The header strings use the spreadsheet's header codes: &L, &C and &R for the left, centre
    // and right sections, with &B switching bold on and off around the spaced-out title.
    return {
        {"list", [today](const QString &f) { return reports::ExportProjectListSheet(listGrid(), f, today); }, 4, "$A:$B",
         "&C&B在 管 项 目 一 览 表&B&R制表日期：2024-06-30", listGrid()},
        {"ledger",
         [today](const QString &f) {
             return reports::ExportLedgerSheet(ledgerGrid(), f, {2024, QStringLiteral("01"), QStringLiteral("06")}, today);
         },
         4, "$A:$D", "&L台账年月：2024年01月至06月&C&B项 目 运 营 分 析 台 账&B&R制表日期：2024-06-30", ledgerGrid()},
        {"unreceived",
         [today](const QString &f) {
             return reports::ExportUnreceivedSheet(unreceivedGrid(), f, {2024, QStringLiteral("06")}, today);
         },
         5, "$A:$C", "&L截止年月：2024年06月&C&B项 目 应 收 未 收 款 明 细 表&B&R制表日期：2024-06-30", unreceivedGrid()},
        {"arrears",
         [today](const QString &f) {
             // Twelve months ending in 2024-06 run from 2023-07 to 2024-06, as the arrears header
             // says.
             const reports::ArrearsPeriod period{{2024, QStringLiteral("06")}, 12};
             return reports::ExportArrearsSheet(arrearsGrid(period), f, period, today);
         },
         4, "$A:$B", "&L月份：2023-07 至 2024-06（12 个月）&C&B项 目 欠 费 趋 势 表&B&R制表日期：2024-06-30",
         arrearsGrid({{2024, QStringLiteral("06")}, 12}), 4, arrearsGrid({{2024, QStringLiteral("06")}, 12}).cols()},
        {"reminder register",
         [today](const QString &f) {
             return reports::ExportReminderRegister(
                 registerGrid(), f,
                 reports::reminderRegisterPrintHeading({2024, QStringLiteral("06")}, reports::ReminderFilter{}, today));
         },
         1, "$A:$C",
         "&L截止年月：2024年06月；欠费月数不少于 3 个月，欠费金额不少于 0.01 元&C&B催 缴 通 知 登 记 表&B&R制表日期：2024-06-30",
         registerGrid(), 1, reports::RegisterCol::Count},
    };
}

} // namespace

// Printed as the PDF prints the grid: readable text, the names and header rows on every page, pages
// across then down, title, period and date above and the page number below.
TEST(ReportSheets, PrintLikeThePdfWithNamesAndHeaderRowsOnEveryPage)
{
    QTemporaryDir dir;
    for (const SheetCase &c : sheetCases()) {
        SCOPED_TRACE(c.name);
        // Each case writes its workbook and reads it back as JSON through testing_support.
        const QJsonObject sheet = testing_support::readWorkbook(c.write(dir.filePath(QString::fromUtf8(c.name) + ".xlsx")));
        const QJsonObject page = sheet.value(QStringLiteral("page")).toObject();
        ASSERT_FALSE(page.isEmpty());
        EXPECT_EQ(page.value(QStringLiteral("orientation")).toString(), QStringLiteral("landscape"));
        // Paper size 9 is A4 in the spreadsheet's page-setup codes.
        EXPECT_EQ(page.value(QStringLiteral("paperSize")).toInt(), 9);
        // a scale, never fitted to one page wide (22 columns on one A4 width print at 3.5 pt)
        EXPECT_FALSE(page.value(QStringLiteral("fitToPage")).toBool());
        // no scale written is the spreadsheet's 100 %
        const int scale = page.value(QStringLiteral("scale")).toInt(100);
        EXPECT_GE(scale, 67);   // 6 pt of the 9 pt grid font, the PDF's floor
        EXPECT_LE(scale, 100);
        // The written scale must be the one reportPrintScale gives over the printed columns.
        // lastCol is an exclusive end, so the default cols() - 1 leaves out the last column.
        EXPECT_EQ(scale, reports::reportPrintScale(c.grid, c.lastCol >= 0 ? c.lastCol : c.grid.cols() - 1));
        // overThenDown prints across the column bands first and then down, in the PDF's page
        // order.
        EXPECT_EQ(page.value(QStringLiteral("pageOrder")).toString(), QStringLiteral("overThenDown"));
        // The repeated rows span the header rows. For receivables that is "$4:$5".
        EXPECT_EQ(page.value(QStringLiteral("printTitleRows")).toString(), QStringLiteral("$%1:$%2").arg(c.firstHeaderRow).arg(c.lastHeaderRow));
        EXPECT_EQ(page.value(QStringLiteral("printTitleCols")).toString(), QString::fromUtf8(c.titleCols));
        EXPECT_EQ(page.value(QStringLiteral("header")).toString(), QString::fromUtf8(c.header));
        // &P is the page number and &N the page count, matching the PDF's footer.
        EXPECT_EQ(page.value(QStringLiteral("footer")).toString(), QStringLiteral("&C第 &P 页 / 共 &N 页"));
        // The freeze cell is the first cell below the header rows, so the header stays in view
        // when scrolling.
        EXPECT_EQ(page.value(QStringLiteral("freeze")).toString(), QStringLiteral("A%1").arg(c.lastHeaderRow + 1));
    }
}

TEST(ReportSheets, TheScaleKeepsTextReadableAndIsFullSizeWhenTheColumnsFit)
{
    // the list's 22 columns need more than one page width: smaller, not below the floor
    const ui::GridData list = listGrid();
    // The list's width needs shrinking, but the 67 % floor still holds.
    EXPECT_LT(reports::reportPrintScale(list, list.cols() - 1), 100);
    EXPECT_GE(reports::reportPrintScale(list, list.cols() - 1), 67);
    // a few narrow columns print at full size
    ui::GridData narrow(2, 4);
    for (int c = 0; c < 4; ++c)
        narrow.setColWidth(c, 1100);   // 10 characters
    // The 3 printed columns of 56.25 pt each, 168.75 pt in all, fit easily.
    EXPECT_EQ(reports::reportPrintScale(narrow, 3), 100);
    // between the two: the scale that fits the width (A4 landscape less 0.7 inch each side: 741 pt)
    ui::GridData wide(2, 11);
    for (int c = 0; c < 11; ++c)
        wide.setColWidth(c, 1100 * 12);   // 10 columns of 120 characters, clamped to 60: 10 x 318.75 pt
    // 10 × 318.75 = 3187.5 pt against 741 pt would need about 23 %, so the scale is held at the 67
    // % floor.
    EXPECT_EQ(reports::reportPrintScale(wide, 10), 67);
    ui::GridData some(2, 11);
    for (int c = 0; c < 11; ++c)
        some.setColWidth(c, 1100);   // 10 columns of 10 characters: 10 x 56.25 pt fit
    // 10 × 56.25 = 562.5 pt is within 741 pt, so the scale stays at 100.
    EXPECT_EQ(reports::reportPrintScale(some, 10), 100);
    ui::GridData over(2, 13);
    for (int c = 0; c < 13; ++c)
        over.setColWidth(c, 1320);   // 12 columns of 12 characters: 801 pt on 741 pt: 92 %
    // 741 / 801 is about 0.925, and the expected 92 shows the percentage is rounded down.
    EXPECT_EQ(reports::reportPrintScale(over, 12), 92);
}

TEST(ReportSheets, TheLedgerHeaderRowIsHighEnoughForTwoLines)
{
    QTemporaryDir dir;
    const ui::GridData g = ledgerGrid();
    // 600 twips at 20 twips per point is the 30 pt expected on the sheet.
    ASSERT_EQ(g.rowHeight(0), 600);
    const QJsonObject sheet = testing_support::readWorkbook(
        reports::ExportLedgerSheet(g, dir.filePath(QStringLiteral("l.xlsx")), {2024, QStringLiteral("01"), QStringLiteral("06")},
                                   QDate(2024, 6, 30)));
    const QJsonObject heights = sheet.value(QStringLiteral("rowHeights")).toObject();
    EXPECT_DOUBLE_EQ(heights.value(QStringLiteral("4")).toDouble(), 30.0);   // 600 twips
    // E4 is a cell of the header row, sheet row 4. Wrapping there lets a title break onto the
    // second line the row height makes room for.
    EXPECT_TRUE(cellOf(sheet, QStringLiteral("E4")).value(QStringLiteral("wrap")).toBool());
    // the data rows keep the default height
    EXPECT_FALSE(heights.contains(QStringLiteral("5")));

    // the list's header row has no height of its own and keeps the default
    const QJsonObject list = testing_support::readWorkbook(
        reports::ExportProjectListSheet(listGrid(), dir.filePath(QStringLiteral("p.xlsx")), QDate(2024, 6, 30)));
    EXPECT_FALSE(list.value(QStringLiteral("rowHeights")).toObject().contains(QStringLiteral("4")));
}

TEST(ReportSheets, NamesThatReadAsNumbersStayTextAndFiguresStayNumbers)
{
    QTemporaryDir dir;
    struct Expect {
        int sheetCol;
        const char *type;   // openpyxl: "s" text, "n" number
        QVariant value;
    };
    const QDate today(2024, 6, 30);
    const struct {
        const char *name;
        QString file;
        std::vector<Expect> cells;
    } cases[] = {
        {"list",
         reports::ExportProjectListSheet(listGrid(), dir.filePath(QStringLiteral("list.xlsx")), today),
         {{reports::ListCol::Category + 1, "s", QStringLiteral("12%")},
          {reports::ListCol::Manager + 1, "s", QStringLiteral("007")},
          {reports::ListCol::MasterContract + 1, "s", QStringLiteral("2024")},
          {reports::ListCol::Address + 1, "s", QStringLiteral("1E3")},
          {reports::ListCol::Owner + 1, "s", QStringLiteral("0012")},
          {reports::ListCol::Serial + 1, "n", 1},
          {reports::ListCol::BuildingArea + 1, "n", 1000.5},
          {reports::ListCol::Customers + 1, "n", 35}}},
        {"ledger",
         reports::ExportLedgerSheet(ledgerGrid(), dir.filePath(QStringLiteral("ledger.xlsx")),
                                    {2024, QStringLiteral("01"), QStringLiteral("06")}, today),
         {{reports::LedgerCol::Categories + 1, "s", QStringLiteral("2024")},
          {reports::LedgerCol::Managers + 1, "s", QStringLiteral("007")},
          {reports::LedgerCol::Name + 1, "s", QStringLiteral("12%")},
          {reports::LedgerCol::MasterContracts + 1, "s", QStringLiteral("2024")},
          {reports::LedgerCol::Serial + 1, "n", 1},
          {reports::LedgerCol::Rate + 1, "n", 0.8505},
          {reports::LedgerCol::PropertyBilled + 1, "n", 100.5}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject sheet = testing_support::readWorkbook(c.file);
        for (const Expect &e : c.cells) {
            // Sheet row 5 is the first data row under the one header row at sheet row 4. Sheet
            // columns are the grid's columns plus one.
            const QJsonObject cell = cellOf(sheet, sheetCell(e.sheetCol, 5));
            SCOPED_TRACE(sheetCell(e.sheetCol, 5).toStdString());
            EXPECT_EQ(cell.value(QStringLiteral("type")).toString(), QLatin1String(e.type));
            // Text is compared exactly. Numbers come back as doubles and are compared within 1e-9,
            // so "85.05%" is checked as 0.8505.
            if (e.value.typeId() == QMetaType::QString)
                EXPECT_EQ(cell.value(QStringLiteral("value")).toString(), e.value.toString());
            else
                EXPECT_NEAR(cell.value(QStringLiteral("value")).toDouble(), e.value.toDouble(), 1e-9);
        }
    }
}

TEST(ReportSheets, TheListsTitleStaysWithinTheFirstPrintedPage)
{
    QTemporaryDir dir;
    const ui::GridData grid = listGrid();
    const int lastCol = grid.cols() - 1;
    const QJsonObject sheet = testing_support::readWorkbook(
        reports::ExportProjectListSheet(grid, dir.filePath(QStringLiteral("list.xlsx")), QDate(2024, 6, 30)));
    // the first page holds the columns whose printed widths add up to the page width at the sheet's scale
    const double scale = sheet.value(QStringLiteral("page")).toObject().value(QStringLiteral("scale")).toInt() / 100.0;
    // A4 landscape is 297 mm wide, which is 11.69 inches. Less 0.7 inch on each side that leaves
    // 10.29 inches, about 741 pt.
    const double printable = (297.0 / 25.4 - 2 * 0.7) * 72;
    double points = 0;
    int fit = 0;
    while (fit < lastCol) {
        // 110 twips make one character, and no column counts for more than 60 characters.
        const double chars = qMin(grid.colWidth(fit) / 110.0, 60.0);
        if (chars > 0)   // a hidden column takes no room
            points += (chars * 7 + 5) * 0.75 * scale;
        // The column that overflows is not counted, so fit is the number of whole columns on the
        // first page.
        if (points > printable)
            break;
        ++fit;
    }
    ASSERT_GT(fit, 3);
    ASSERT_LT(fit, lastCol);   // the list is wider than one page
    // The title is merged from A1 to the last column that fits, so a fit of 8 gives "A1:H1".
    const QString titleRange = QStringLiteral("A1:") + QChar(u'A' + fit - 1) + QStringLiteral("1");
    EXPECT_TRUE(sheet.value(QStringLiteral("merges")).toArray().contains(titleRange))
        << titleRange.toStdString() << " " << QJsonDocument(sheet.value(QStringLiteral("merges")).toArray()).toJson().toStdString();
}
