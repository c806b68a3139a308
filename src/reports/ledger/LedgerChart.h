#pragma once
// The ledger's chart, read from the grid (output/ReportChart.h).
#include "reports/ledger/LedgerEngine.h"
#include "reports/output/ReportChart.h"

namespace reports {

// The property-fee collection rate per project as bars, the company's rate (received ÷ billed of
// the totals row) as a line.
ReportChart ledgerChart(const ui::GridData &grid, const LedgerPeriod &period);

} // namespace reports
