#pragma once
// The report's description for the registry (frame/ReportDescription.h).
#include "reports/frame/ReportDescription.h"

namespace reports {

ReportDescription remindersReport();

} // namespace reports
