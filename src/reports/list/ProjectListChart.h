#pragma once
// The projects list's chart, read from the grid (output/ReportChart.h).
#include "reports/output/ReportChart.h"

namespace reports {

// Projects by contract validity and by operating state (the state in brackets after the name).
ReportChart projectListChart(const ui::GridData &grid, const QDate &runDate);

} // namespace reports
