/*
 * Builds the arrears trend's export name, messages, period text and print heading, and writes its
 * grid to a workbook. ExportArrearsSheet writes the report sheet's title, date and header row,
 * then each grid row below them. When arrearsChart yields a first panel with series, it adds a
 * chart sheet whose line series read those rows by range formulas. finishReportSheet then
 * completes and saves the workbook. A progress object, when given, is started before the rows and
 * stepped once per row.
 */
#include "reports/arrears/ArrearsExport.h"

#include "reports/arrears/ArrearsChart.h"
#include "reports/output/ReportSheet.h"
#include "spreadsheet/Workbook.h"

#include "db/Values.h"

namespace reports {

QString arrearsExportName(const QDate &today)
{
    return QStringLiteral("项目欠费趋势表_") + today.toString(QStringLiteral("yyyyMMdd"));
}

QString arrearsExportedMessage()
{
    return QStringLiteral("项目欠费趋势表导出成功！");
}

QString arrearsPeriodText(const ArrearsPeriod &period)
{
    // For 12 months ending 2024-06, monthTitle(0) is "2023-07" and monthTitle(11) is "2024-06".
    return period.monthTitle(0) + QStringLiteral(" 至 ") + period.monthTitle(period.months - 1) +
           QStringLiteral("（%1 个月）").arg(period.months);
}

PrintHeading arrearsPrintHeading(const ArrearsPeriod &period, const QDate &today)
{
    return {QStringLiteral("项 目 欠 费 趋 势 表"), QStringLiteral("月份：") + arrearsPeriodText(period), today, 2};
}

QString ExportArrearsSheet(const ui::GridData &grid, const QString &chosenName, const ArrearsPeriod &period,
                           const QDate &today, ExportProgress *progress)
{
    const int n = grid.cols();
    const int rows = grid.rows();
    sheet::Workbook wb(QStringLiteral("项目欠费趋势"));
    writeReportTitle(wb, n, QStringLiteral("项目欠费趋势表"), QStringLiteral(" 月份：") + arrearsPeriodText(period));
    writeReportDateRight(wb, n, today);
    writeReportHeaderRow(wb, grid, n);

    if (progress)
        progress->start(rows);
    // Row 0 is the header, already written by writeReportHeaderRow, so data starts at grid row 1.
    for (int r = 1; r < rows; ++r) {
        if (progress)
            progress->step(r - 1);
        // Grid row r goes to sheet row r + 4, so the header sits on sheet row 4 (the row the
        // chart's categories read) and grid row 1 on row 5.
        const int sr = r + 4;
        // codes and names stay text ("0012"); figures are numbers shown "#0.00"
        for (int c = 0; c < ArrearsCol::FirstMonth; ++c)
            wb.setCell(sr, c + 1, sheetText(grid.text(r, c)));
        // Sheet columns are 1-based, hence c + 1.
        for (int c = ArrearsCol::FirstMonth; c < n; ++c) {
            const sheet::Range cell = sheet::Range::cell(sr, c + 1);
            wb.setNumberFormat(cell, QStringLiteral("#0.00"));
            wb.setCell(sr, c + 1, grid.text(r, c));
            wb.setHorizontalAlignment(cell, sheet::HAlign::Right);
        }
    }

    // the chart sheet: a line per drawn project and the company's, each reading its row of the report sheet
    const ReportChart chart = arrearsChart(grid, period);
    if (!chart.isEmpty() && !chart.panels.first().series.isEmpty()) {
        const ChartPanel &panel = chart.panels.first();
        wb.addChartSheet(QStringLiteral("图表"));
        wb.setChartSheetCell(1, 1, panel.title);
        sheet::Chart line;
        line.kind = sheet::Chart::Kind::Line;
        line.title = chart.title;
        line.valueAxisTitle = panel.valueTitle;
        line.row = 2;
        line.col = 1;
        line.width = 960;
        line.height = 480;
        // The categories are the month titles on sheet row 4, columns FirstMonth + 1 through
        // FirstMonth + months (3 to 14 for 12 months), which leaves out the 增减 column.
        const QString categories = sheet::Workbook::rangeFormula(
            wb.sheetName(), {4, ArrearsCol::FirstMonth + 1, 4, ArrearsCol::FirstMonth + period.months});
        for (const ChartSeries &s : panel.series) {
            // A series' first cell holds a grid row; adding 4 gives the sheet row the loop above
            // wrote it to.
            const int sr = s.cells.first().row + 4;
            line.series.append({s.name, categories,
                                sheet::Workbook::rangeFormula(wb.sheetName(), {sr, ArrearsCol::FirstMonth + 1, sr,
                                                                               ArrearsCol::FirstMonth + period.months}),
                                s.rgb});
        }
        wb.addChart(line);
    }
    return finishReportSheet(wb, grid, {n, 4, 4}, arrearsPrintHeading(period, today), chosenName, progress);
}

} // namespace reports
