// The chart part of the spreadsheet wrapper: range formulas and what it refuses.
#include "spreadsheet/Workbook.h"

#include <gtest/gtest.h>

using sheet::Range;
using sheet::SpreadsheetError;
using sheet::Workbook;

// Each case turns a sheet name and a Range into a formula. The Range fields read (first row, first
// column, last row, last column): {5,5,13,5} gives $E$5:$E$13 and column 26 is Z. A quote in the
// name is doubled. The reversed corners {9,3,2,1} still give $A$2:$C$9, so rows and columns are
// each put low to high.
TEST(ChartWorkbook, RangeFormulasQuoteTheSheetAndAnchorTheCells)
{
    const struct {
        const char *sheet;
        Range range;
        const char *formula;
    } cases[] = {
        {"项目运营分析台账", {5, 5, 13, 5}, "='项目运营分析台账'!$E$5:$E$13"},
        {"图表", Range::cell(2, 1), "='图表'!$A$2"},
        {"O'Brien", {1, 26, 3, 28}, "='O''Brien'!$Z$1:$AB$3"},
        {"Sheet1", {9, 3, 2, 1}, "='Sheet1'!$A$2:$C$9"},   // corners in any order
    };
    for (const auto &c : cases)
        EXPECT_EQ(Workbook::rangeFormula(QString::fromUtf8(c.sheet), c.range).toStdString(), c.formula);
    // A row of 0 throws, so rows count from 1.
    EXPECT_THROW(Workbook::rangeFormula(QStringLiteral("S"), Range::cell(0, 1)), SpreadsheetError);
}

TEST(ChartWorkbook, RefusesWhatCannotBeAChartSheet)
{
    Workbook wb(QStringLiteral("报表"));
    // A chart sheet may not take the name the Workbook was built with.
    EXPECT_THROW(wb.addChartSheet(QStringLiteral("报表")), SpreadsheetError);       // the report sheet's name
    // A name containing '/' is refused.
    EXPECT_THROW(wb.addChartSheet(QStringLiteral("图/表")), SpreadsheetError);
    wb.addChartSheet(QStringLiteral("图表"));
    EXPECT_THROW(wb.setChartSheetFormula(1, 1, QStringLiteral("A1"), QStringLiteral("1")), SpreadsheetError);
    // A default Chart carries no series and is refused.
    EXPECT_THROW(wb.addChart(sheet::Chart()), SpreadsheetError);                  // no series
    // Even with a well-formed series, a chart placed at row 0 is refused.
    sheet::Chart outside;
    outside.row = 0;
    outside.series.append({QStringLiteral("s"), QString(), Workbook::rangeFormula(QStringLiteral("报表"), {1, 1, 3, 1})});
    EXPECT_THROW(wb.addChart(outside), SpreadsheetError);
}
