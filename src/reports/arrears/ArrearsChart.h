#pragma once
// The chart of the arrears trend, read from the grid (no statement is run): a line per project for
// the projects owing most at the last month, and the company's line (the "合计" row).
#include "reports/arrears/ArrearsEngine.h"
#include "reports/output/ReportChart.h"

namespace reports {

constexpr int kArrearsChartProjects = 8;

// The rows of the projects drawn: the largest at the last month, at most kArrearsChartProjects, in grid order.
QVector<int> arrearsChartRows(const ui::GridData &grid, const ArrearsPeriod &period);
ReportChart arrearsChart(const ui::GridData &grid, const ArrearsPeriod &period);

} // namespace reports
