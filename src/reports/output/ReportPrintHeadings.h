#pragma once
// What each report prints above its grid: the window's title, the run's period or cut-off, the date,
// and how many of its first columns (serial number and names) every column band repeats.
#include "reports/output/ReportPrint.h"

namespace reports {

struct CutOff;
struct LedgerPeriod;

PrintHeading projectListPrintHeading(const QDate &today);
PrintHeading ledgerPrintHeading(const LedgerPeriod &period, const QDate &today);
PrintHeading unreceivedPrintHeading(const CutOff &cut, const QDate &today);

} // namespace reports
