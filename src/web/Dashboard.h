#pragma once
// The 看板: a few figures read from the grids of four reports, each run as its page would run it.
#include "reports/frame/ReportDescription.h"

#include <QJsonObject>
#include <QVector>

namespace web {

struct DashboardRun {
    QString card;   // "ledger", "unreceived", "reminders", "arrears"
    const reports::ReportDescription *report = nullptr;
    reports::ReportInputs inputs;
};

// The runs for `today`: the year so far, the cut-off of this month, customers owing three months or
// more, the last twelve months.
QVector<DashboardRun> dashboardRuns(const QDate &today);
// The card's figures, as texts of the report's own grid.
QJsonObject dashboardFigures(const DashboardRun &run, const ui::GridData &grid);

} // namespace web
