/*
 * Writes a report chart into a workbook's chart sheet. For each panel with categories and series,
 * it lays a small table in the left columns: a title row, one row per category and one column per
 * series. The table's cells are formulas into the report sheet, each with a cached value. A native
 * column chart is placed to the right, reading either the report sheet's cells directly or this
 * table. Panels go down the sheet, each chart taking kChartRows rows plus one gap row. Line series
 * stay in the table but are left out of the chart and named in its title, and the print area
 * covers the charts only.
 */
#include "reports/output/ReportChartSheet.h"

#include "reports/output/ReportChart.h"
#include "spreadsheet/Workbook.h"

#include <cmath>

namespace reports {

namespace {

// A chart is 22 × 20 = 440 px high.
constexpr int kChartRows = 22;   // rows a chart covers on the sheet (20 px each)

bool oneColumnDown(const QVector<GridCell> &cells)
{
    // Only a non-empty run of cells in one column on consecutive rows, such as (4,2), (5,2),
    // (6,2), can be referred to as one range; a gap or a change of column gives false.
    if (cells.isEmpty())
        return false;
    for (int i = 1; i < cells.size(); ++i)
        if (cells.at(i).col != cells.first().col || cells.at(i).row != cells.first().row + i)
            return false;
    return true;
}

QString quotedCriterion(const QString &criterion)
{
    QString t = criterion;
    // Doubles each quote to make a formula string literal: *"A" becomes "*""A""".
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString numberText(double v)
{
    // 'g' with 15 significant digits writes the cached value in plain or exponent form, whichever
    // is shorter.
    return QString::number(v, 'g', 15);
}

// An axis in percent needs no "（%）" in its title.
QString axisTitle(const ChartPanel &panel)
{
    if (!panel.percent)
        return panel.valueTitle;
    QString t = panel.valueTitle;
    // Removes both the full-width and the ASCII percent mark, so "收缴率（%）" becomes "收缴率".
    for (const QString &mark : {QStringLiteral("（%）"), QStringLiteral("(%)")})
        t.remove(mark);
    return t.trimmed();
}

// How the chart sheet's table shows a series: rates in percent, counts whole, amounts with separators.
QString tableFormat(const ChartPanel &panel, const ChartSeries &s)
{
    // A percent panel uses the percent format for every series, counts included.
    if (panel.percent)
        return QStringLiteral("0.00%");
    return s.source == ChartSeries::Source::Count ? QStringLiteral("0") : QStringLiteral("#,##0.00");
}

// Used to turn the widest chart's pixel width into the number of columns the print area must span.
constexpr int kDefaultColumnPixels = 64;   // a column of the default width

} // namespace

const QString &chartSheetName()
{
    static const QString name = QStringLiteral("图表");
    return name;
}

void addReportChartSheet(sheet::Workbook &wb, const ReportChart &chart, const QString &dataSheet, int rowOffset)
{
    if (chart.isEmpty())
        return;
    using sheet::Range;
    using sheet::Workbook;
    // Grid row r maps to sheet row r + rowOffset, and grid column c to sheet column c + 1.
    const auto dataRef = [&](const GridCell &c) {
        return Workbook::rangeFormula(dataSheet, Range::cell(c.row + rowOffset, c.col + 1));
    };
    const auto dataColumn = [&](const QVector<GridCell> &cells) {
        return Workbook::rangeFormula(dataSheet, {cells.first().row + rowOffset, cells.first().col + 1,
                                                  cells.last().row + rowOffset, cells.last().col + 1});
    };
    const auto ownColumn = [&](int first, int last, int col) {
        return Workbook::rangeFormula(chartSheetName(), {first, col, last, col});
    };

    // Column 1 holds the category names, plus one column for each series of the panel with the
    // most series. The charts start two columns past the table, leaving one empty column between.
    int tableCols = 1;
    for (const ChartPanel &p : chart.panels)
        tableCols = qMax(tableCols, 1 + int(p.series.size()));
    wb.addChartSheet(chartSheetName());
    wb.setChartSheetColumnWidth(1, 30);
    for (int c = 2; c <= tableCols; ++c)
        wb.setChartSheetColumnWidth(c, 14);

    // row is the next table row, chartRow is the row where the next chart is anchored, and widest
    // is the largest chart width so far.
    int row = 1, chartRow = 1, widest = 0;
    for (const ChartPanel &panel : chart.panels) {
        const int n = int(panel.categories.size());
        if (n == 0 || panel.series.isEmpty())
            continue;
        // the figures the chart reads, as formulas into the report sheet
        wb.setChartSheetCell(row, 1, panel.title);
        const int first = row + 1, last = row + n;
        QString categories;
        for (int i = 0; i < n; ++i) {
            // A category with a source cell gets a formula with its name as the cached text. A
            // fixed name is written with a leading apostrophe so that it is stored as text.
            if (i < panel.categoryCells.size())
                wb.setChartSheetFormula(first + i, 1, dataRef(panel.categoryCells.at(i)), panel.categories.at(i));
            else
                wb.setChartSheetCell(first + i, 1, QLatin1Char('\'') + panel.categories.at(i));
        }
        // The chart reads the report sheet's category column only when every category has a cell
        // and those cells run down one column; otherwise it reads column 1 of the table.
        categories = oneColumnDown(panel.categoryCells) && panel.categoryCells.size() == n
                         ? dataColumn(panel.categoryCells)
                         : ownColumn(first, last, 1);

        sheet::Chart sc;
        sc.kind = panel.stacked ? sheet::Chart::Kind::StackedColumn : sheet::Chart::Kind::Column;
        sc.title = chart.title + QLatin1Char(' ') + panel.title;
        sc.valueAxisTitle = axisTitle(panel);
        sc.valueFormat = panel.percent ? QStringLiteral("0%") : QStringLiteral("#,##0");
        sc.row = chartRow;
        sc.col = tableCols + 2;
        // Width grows 60 px per category, kept within 640..1400. For example, 5 categories give
        // 420, raised to 640; 12 give 840; 25 give 1620, capped at 1400.
        sc.width = qBound(640, 120 + 60 * n, 1400);
        sc.height = kChartRows * 20;
        widest = qMax(widest, sc.width);
        for (int j = 0; j < panel.series.size(); ++j) {
            const ChartSeries &s = panel.series.at(j);
            const int col = 2 + j;
            wb.setChartSheetCell(row, col, QLatin1Char('\'') + s.name);
            wb.setChartSheetNumberFormat({first, col, last, col}, tableFormat(panel, s));
            QString values = ownColumn(first, last, col);
            for (int i = 0; i < n; ++i) {
                // A category past the end of the series' values reads 0.
                const double v = i < s.values.size() ? s.values.at(i) : 0.0;
                switch (s.source) {
                case ChartSeries::Source::Cells:
                    // the cell's own text is what the report sheet holds ("85.05%" is 0.8505 there); a
                    // blank rate has no figure, and its formula no value
                    wb.setChartSheetFormula(first + i, col, dataRef(s.cells.at(i)),
                                            s.isMissing(i) ? QString() : numberText(panel.percent ? v / 100.0 : v));
                    break;
                case ChartSeries::Source::Ratio: {
                    // mid(1) drops the first character of each reference so that it can sit inside
                    // the IF formula.
                    const QString num = dataRef(s.numerator).mid(1), den = dataRef(s.denominator).mid(1);
                    // A percent panel leaves out *100, so the formula gives a fraction that the
                    // 0.00% table format shows as a percentage, matching the cached v / 100.
                    const QString scale = panel.percent ? QString() : QStringLiteral("*100");
                    wb.setChartSheetFormula(first + i, col,
                                            QStringLiteral("=IF(N(%1)=0,0,%2/%1%3)").arg(den, num, scale),
                                            numberText(panel.percent ? v / 100.0 : v));
                    break;
                }
                case ChartSeries::Source::Count: {
                    // COUNTIF runs over the counted rows of the report sheet with the criterion as
                    // a quoted literal, so a leading "*" acts as the spreadsheet's wildcard, as
                    // matches does in the window.
                    const QString range =
                        Workbook::rangeFormula(dataSheet, {s.countFirstRow + rowOffset, s.countColumn + 1,
                                                           s.countLastRow + rowOffset, s.countColumn + 1})
                            .mid(1);
                    wb.setChartSheetFormula(first + i, col,
                                            QStringLiteral("=COUNTIF(%1,%2)").arg(range, quotedCriterion(s.criteria.at(i))),
                                            numberText(v));
                    break;
                }
                }
            }
            // A cell series whose cells run down one column reads the report sheet directly
            // instead of the table column.
            if (s.source == ChartSeries::Source::Cells && oneColumnDown(s.cells) && s.cells.size() == n)
                values = dataColumn(s.cells);
            if (s.line) {
                // The spreadsheet writer has no bars-with-a-line chart: a line series drawn as bars
                // would double every bar. The figure stays in the table and is named in the title.
                const double v = s.values.isEmpty() ? 0.0 : s.values.first();
                sc.title += QStringLiteral("（%1 %2）").arg(s.name, panel.percent ? QString::number(v, 'f', 2) + QLatin1Char('%')
                                                                                : QString::number(v, 'f', 2));
                continue;
            }
            sheet::ChartSeries series{s.name, categories, values, s.rgb, {}, panel.categories};
            for (int i = 0; i < n; ++i) {
                const double v = i < s.values.size() ? s.values.at(i) : 0.0;
                // A missing figure is cached as NaN so the chart holds no figure for it;
                // percentages are cached as fractions, so 85.05 becomes 0.8505.
                series.cachedValues << (s.isMissing(i) ? std::nan("") : panel.percent ? v / 100.0 : v);
            }
            sc.series.append(series);
        }
        wb.addChart(sc);
        // The next panel's table starts one blank row below this one, and the next chart 23 rows
        // further down.
        row = last + 2;
        chartRow += kChartRows + 1;
    }
    // the printed page holds the charts, not the table beside them
    if (widest > 0)
        wb.setChartSheetPrintArea({1, tableCols + 2, qMax(1, chartRow - 2),
                                   tableCols + 2 + (widest + kDefaultColumnPixels - 1) / kDefaultColumnPixels});
}

} // namespace reports
