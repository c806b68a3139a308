#pragma once
// A report's chart as the data Chart.js draws: the engine's own series, nothing recomputed.
#include "reports/output/ReportChart.h"

#include <QJsonObject>

namespace web {

QJsonObject chartJson(const reports::ReportChart &chart);

} // namespace web
