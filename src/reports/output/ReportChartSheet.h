#pragma once
// The chart sheet of a report workbook: the report's chart as native spreadsheet charts whose series
// read the cells of the report sheet, so a chart follows when a figure is edited there.
#include <QString>

namespace sheet { class Workbook; }

namespace reports {

struct ReportChart;

const QString &chartSheetName();   // "图表"

// Adds the chart sheet to `wb`. Grid cell (r, c) is cell (r + rowOffset, c + 1) of the sheet named
// dataSheet. A series whose cells lie one under the other in one column refers to them directly;
// the others (scattered cells, counts, the company rate) read them through formula cells of the chart
// sheet, listed beside the charts. Does nothing when the chart is empty.
void addReportChartSheet(sheet::Workbook &wb, const ReportChart &chart, const QString &dataSheet, int rowOffset);

} // namespace reports
