/*
 * Builds the PrintHeading each report prints above its grid: its title, its period or cut-off text
 * (none for the project list), the given date, and a repeat count of one past a column index, so
 * every column band repeats the columns up to and including that one.
 */
#include "reports/output/ReportPrintHeadings.h"

#include "reports/ledger/LedgerEngine.h"
#include "reports/ledger/LedgerExport.h"
#include "reports/list/ProjectListEngine.h"
#include "reports/receivables/UnreceivedEngine.h"

namespace reports {

PrintHeading projectListPrintHeading(const QDate &today)
{
    return {QStringLiteral("在 管 项 目 一 览 表"), QString(), today, ListCol::Name + 1};
}

PrintHeading ledgerPrintHeading(const LedgerPeriod &period, const QDate &today)
{
    return {QStringLiteral("项 目 运 营 分 析 台 账"), ledgerPeriodText(period).trimmed(), today, LedgerCol::Name + 1};
}

PrintHeading unreceivedPrintHeading(const CutOff &cut, const QDate &today)
{
    // The cut-off reads "截止年月：", then cut.yearText(0), "年", cut.month and "月". Column bands repeat
    // every column through the customer column.
    return {QStringLiteral("项 目 应 收 未 收 款 明 细 表"),
            QStringLiteral("截止年月：") + cut.yearText(0) + QStringLiteral("年") + cut.month + QStringLiteral("月"), today,
            UnrecCol::Customer + 1};
}

} // namespace reports
