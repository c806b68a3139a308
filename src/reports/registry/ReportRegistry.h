#pragma once
// Every report the program has, in menu order. A new report is a folder of its own with its
// description (XxxReport.cpp) and one line in ReportRegistry.cpp.
#include "reports/frame/ReportDescription.h"

namespace reports {

const QList<ReportDescription> &reportRegistry();
// The report named `name` (ops-report --report), or none.
const ReportDescription *findReport(const QString &name);

} // namespace reports
