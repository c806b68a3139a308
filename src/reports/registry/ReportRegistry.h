#pragma once
// Every report the program has, in menu order: the main window's 统计汇总 lists them as they stand here.
// A new report is a folder of its own with its description (XxxReport.cpp) and one line in
// ReportRegistry.cpp, placed where its menu item goes.
#include "reports/frame/ReportDescription.h"

namespace reports {

const QList<ReportDescription> &reportRegistry();
// The report named `name` (ops-report --report), or none.
const ReportDescription *findReport(const QString &name);

} // namespace reports
