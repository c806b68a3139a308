/*
 * Keeps the report descriptions in one function-local static list, built on the first call and
 * returned in the order given. findReport searches it by exact name and returns a pointer into
 * that lasting list.
 */
#include "reports/registry/ReportRegistry.h"

#include "reports/arrears/ArrearsReport.h"
#include "reports/ledger/LedgerReport.h"
#include "reports/list/ProjectListReport.h"
#include "reports/receivables/UnreceivedReport.h"
#include "reports/reminders/RemindersReport.h"

namespace reports {

const QList<ReportDescription> &reportRegistry()
{
    static const QList<ReportDescription> reports{
        listReport(),
        ledgerReport(),
        unreceivedReport(),
        remindersReport(),
        arrearsReport(),
    };
    return reports;
}

const ReportDescription *findReport(const QString &name)
{
    for (const ReportDescription &r : reportRegistry())
        if (r.name == name)
            return &r;
    return nullptr;
}

} // namespace reports
