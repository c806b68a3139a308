#include "reports/output/GridCsv.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// The text after the byte-order mark, which every file starts with.
QString afterBom(const QByteArray &csv)
{
    EXPECT_TRUE(csv.startsWith(kBom)) << csv.left(8).toHex().toStdString();
    return QString::fromUtf8(csv.mid(kBom.size()));
}

// One row, one visible column: the CSV line the cell becomes.
QString csvOf(const QString &cell)
{
    ui::GridData grid(1, 1);
    grid.setColWidth(0, 1000);
    grid.setText(0, 0, cell);
    return afterBom(reports::gridToCsv(grid));
}

} // namespace

TEST(GridCsv, TextThatASpreadsheetWouldTakeForAFormulaIsGuarded)
{
    struct Case {
        QString cell, line;
    };
    const Case cases[] = {
        {QStringLiteral("=HYPERLINK(\"http://x\",\"点此\")"), QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\",\"\"点此\"\")\"\r\n")},
        {QStringLiteral("+cmd|' /C calc'!A0"), QStringLiteral("'+cmd|' /C calc'!A0\r\n")},
        {QStringLiteral("-2+3"), QStringLiteral("'-2+3\r\n")},
        {QStringLiteral("@SUM(A1:A9)"), QStringLiteral("'@SUM(A1:A9)\r\n")},
        {QStringLiteral("\t=1+1"), QStringLiteral("'\t=1+1\r\n")},
        {QStringLiteral("\r=1+1"), QStringLiteral("\"'\r=1+1\"\r\n")},
        {QStringLiteral("-"), QStringLiteral("'-\r\n")},
        {QStringLiteral("=A1,B1"), QStringLiteral("\"'=A1,B1\"\r\n")},
        // numbers stay numbers
        {QStringLiteral("-1234.50"), QStringLiteral("-1234.50\r\n")},
        {QStringLiteral("+12"), QStringLiteral("+12\r\n")},
        {QStringLiteral("-12.5%"), QStringLiteral("-12.5%\r\n")},
        // blanks before the mark do not keep a spreadsheet from reading a formula
        {QStringLiteral(" =1+1"), QStringLiteral("' =1+1\r\n")},
        {QStringLiteral("  @SUM(A1)"), QStringLiteral("'  @SUM(A1)\r\n")},
        {QStringLiteral("\u3000+1+1"), QStringLiteral("'\u3000+1+1\r\n")},
        // nor do the full-width marks a Chinese input method types
        {QStringLiteral("＝1+1"), QStringLiteral("'＝1+1\r\n")},
        {QStringLiteral("＋cmd"), QStringLiteral("'＋cmd\r\n")},
        {QStringLiteral("－2+3"), QStringLiteral("'－2+3\r\n")},
        {QStringLiteral("＠SUM(A1)"), QStringLiteral("'＠SUM(A1)\r\n")},
        {QStringLiteral(" ＝A1,B1"), QStringLiteral("\"' ＝A1,B1\"\r\n")},
        {QStringLiteral(" -12.50"), QStringLiteral(" -12.50\r\n")},
        // the marks count only at the start
        {QStringLiteral("青岚湾=花园"), QStringLiteral("青岚湾=花园\r\n")},
        {QStringLiteral("青岚湾 ＝花园"), QStringLiteral("青岚湾 ＝花园\r\n")},
        {QString(), QStringLiteral("\r\n")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(csvOf(c.cell), c.line) << c.cell.toStdString();
}

TEST(GridCsv, HiddenColumnsAreLeftOutAndEveryRowEndsInCrLf)
{
    ui::GridData grid(2, 3);
    for (int c = 0; c < 3; ++c)
        grid.setColWidth(c, c == 1 ? 0 : 900);
    grid.setText(0, 0, QStringLiteral("名称"));
    grid.setText(0, 1, QStringLiteral("hidden"));
    grid.setText(0, 2, QStringLiteral("金额"));
    grid.setText(1, 0, QStringLiteral("@客户"));
    grid.setText(1, 2, QStringLiteral("-5.00"));
    EXPECT_EQ(afterBom(reports::gridToCsv(grid)), QStringLiteral("名称,金额\r\n'@客户,-5.00\r\n"));
}

TEST(GridCsv, StartsWithTheUtf8ByteOrderMarkSoThatExcelDoesNotReadGbk)
{
    ui::GridData grid(2, 2);
    grid.setColWidth(0, 900);
    grid.setColWidth(1, 900);
    grid.setText(0, 0, QStringLiteral("序号"));
    grid.setText(0, 1, QStringLiteral("项目名称"));
    grid.setText(1, 0, QStringLiteral("1"));
    grid.setText(1, 1, QStringLiteral("=测试新合同"));
    const QByteArray csv = reports::gridToCsv(grid);
    // the mark once, then the UTF-8 text with CRLF and the formula guard
    EXPECT_EQ(csv, kBom + QStringLiteral("序号,项目名称\r\n1,'=测试新合同\r\n").toUtf8());
    EXPECT_EQ(csv.count(kBom), 1);
}
