/*
 * Describes the reminders report to the report registry: its options, the window it opens, how a
 * command-line run builds the register, and how the register is written as a workbook or as a PDF
 * of notices. A run reads the cut-off and the filter, refuses projects without operations data and
 * throws ReportNothingToSend when nobody is selected. The PDF writer rebuilds the entries from the
 * register grid. It then fetches each customer's notice through forEachNotice while
 * writeNoticesPdf is writing, counting the notices as they pass.
 */
#include "reports/reminders/RemindersReport.h"

#include "reports/frame/ProjectTree.h"
#include "reports/receivables/UnreceivedReport.h"
#include "reports/reminders/ReminderEngine.h"
#include "reports/reminders/ReminderExport.h"
#include "reports/reminders/ReminderPrint.h"
#include "reports/reminders/ReminderSettings.h"
#include "reports/reminders/RemindersWindow.h"

namespace reports {

namespace {

ReportOption minMonthsOption()
{
    // The default comes from ReminderFilter::kDefaultMinMonths, the same constant the window's
    // spin box starts at.
    return {QStringLiteral("min-months"), QStringLiteral("月数"), QStringLiteral("催缴：至少欠费的月数（默认 3）。"),
            QStringLiteral("[0-9]{1,3}"), QStringLiteral("一至三位数字"), QStringLiteral("欠费月数无效（应为 1 至 999 的整数）"),
            [](const ReportInputs &) { return QString::number(ReminderFilter::kDefaultMinMonths); }};
}

ReportOption minAmountOption()
{
    return {QStringLiteral("min-amount"), QStringLiteral("金额"), QStringLiteral("催缴：至少欠费的金额（默认 0.01）。"),
            QStringLiteral("[0-9]{1,12}([.][0-9]{0,2})?"), QStringLiteral("金额，最多两位小数"),
            QStringLiteral("欠费金额无效（应为不小于 0.01、至多两位小数的金额）"),
            [](const ReportInputs &) { return QStringLiteral("0.01"); }};
}

// --min-months and --min-amount, by default the window's start values.
ReminderFilter reminderFilterOf(const ReportInputs &in)
{
    const QString months = in.value(minMonthsOption());
    const QString amount = in.value(minAmountOption());
    QString error;
    // The months are parsed first with the amount fixed at "1", so an invalid month count is
    // reported against min-months. Only then is the real amount parsed, and an error from that
    // second call is charged to min-amount.
    if (!parseReminderFilter(months, QStringLiteral("1"), &error))
        throw ReportInputError{QStringLiteral("min-months"), error};
    const std::optional<ReminderFilter> f = parseReminderFilter(months, amount, &error);
    if (!f)
        throw ReportInputError{QStringLiteral("min-amount"), error};
    return *f;
}

} // namespace

ReportDescription remindersReport()
{
    ReportDescription r;
    r.name = QStringLiteral("reminders");
    r.caption = QStringLiteral("催缴通知单");
    r.summary = QStringLiteral("催缴通知单（--year、--month 为截止年月；.pdf 为通知单，.xlsx、.csv 为登记表）");
    r.departmentClause = periodDepartmentClause();
    r.options = {yearOption(), cutOffMonthOption(), minMonthsOption(), minAmountOption()};
    r.window = [](QWidget *parent) -> QWidget * { return new RemindersWindow(parent); };
    r.run = [](db::Connection &c, const QStringList &projects, const ReportInputs &in) {
        const CutOff cut = cutOffOf(in);
        const ReminderFilter filter = reminderFilterOf(in);
        // Checked before the selection so that projects without operations data get their own
        // message rather than an empty register.
        refuseWithoutOperationsData(c, projects, reminderNoOperationsDataMessage());
        const QVector<ReminderEntry> entries = selectReminders(c, projects, cut, filter);
        // nobody to remind is its own outcome in every format: no file, nothing on standard output
        if (entries.isEmpty())
            throw ReportNothingToSend{reminderNothingToSendMessage()};
        return reminderRegister(entries);
    };
    // The heading recomputes the cut-off and the filter from the inputs, so bad options throw here
    // the same ReportInputError as in run.
    r.writeWorkbook = [](const ui::GridData &grid, const QString &chosenName, const ReportInputs &in) {
        return ExportReminderRegister(grid, chosenName,
                                      reminderRegisterPrintHeading(cutOffOf(in), reminderFilterOf(in), in.today));
    };
    r.printHeading = [](const ReportInputs &in) {
        return reminderRegisterPrintHeading(cutOffOf(in), reminderFilterOf(in), in.today);
    };
    // the PDF holds the notices, one per customer of the register
    r.writeOwnPdf = [](db::Connection &c, const ui::GridData &grid, const QString &path, const ReportInputs &in,
                       QString *note) {
        // The issue date is the run's today, so the deadline is today plus the configured payment
        // days: 30 June with 15 days gives 15 July.
        const NoticeIssue issue{cutOffOf(in), in.today, readReminderSettings()};
        const QVector<ReminderEntry> entries = entriesOfRegister(grid);
        int pages = 0, notices = 0;
        // Set only after forEachNotice has returned normally, so a failure while fetching notices
        // is never taken for an empty batch.
        bool allRead = false;
        QString written;
        try {
            written = writeNoticesPdf(
                [&](const std::function<void(const ReminderNotice &)> &take) {
                    forEachNotice(c, entries, issue.cut, [&](const ReminderNotice &n) {
                        ++notices;
                        take(n);
                    });
                    allRead = true;
                },
                issue, path, &pages);
        } catch (const PrintError &) {
            // Only a producer that ran to the end and handed over nothing turns the failure into
            // the empty-batch outcome. A PrintError raised after some notices, or part-way through
            // reading, goes to the caller unchanged.
            if (allRead && notices == 0)   // every customer of the register has paid since
                throw ReportNothingToSend{reminderNothingToSendMessage()};
            throw;
        }
        // The note counts the notices actually produced, which can be fewer than the rows of the
        // register.
        if (note)
            *note = QStringLiteral("通知单 %1 份，共 %2 页").arg(notices).arg(pages);
        return written;
    };
    return r;
}

} // namespace reports
