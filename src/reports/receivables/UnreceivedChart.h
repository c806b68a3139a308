#pragma once
// The receivables report's chart, read from the grid (output/ReportChart.h).
#include "reports/output/ReportChart.h"
#include "reports/receivables/UnreceivedEngine.h"

namespace reports {

// The unpaid property fee by age: stacked bars per project (its "小计" row), and the company's
// total by age (the "合计" row). The period is the run's cut-off.
ReportChart unreceivedChart(const ui::GridData &grid, const CutOff &cut);

// The age columns of the receivables grid and their titles.
const QVector<int> &unreceivedAgeColumns();
const QStringList &unreceivedAgeTitles();

} // namespace reports
