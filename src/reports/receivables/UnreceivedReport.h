#pragma once
// The report's description for the registry (frame/ReportDescription.h).
#include "reports/frame/ReportDescription.h"

namespace reports {

ReportDescription unreceivedReport();

struct CutOff;
// The cut-off of a run: --year and --month, by default the year and month of today (the window opens
// on the current ones); shared with the two reports that take a cut-off. Throws ReportInputError.
CutOff cutOffOf(const ReportInputs &inputs);
// Refuses the run (ReportRefused with `refusal`, the report's "无项目运营信息…") when none of the ticked
// projects has operations data; shared with the same two reports.
void refuseWithoutOperationsData(db::Connection &c, const QStringList &projects, const QString &refusal);

} // namespace reports
