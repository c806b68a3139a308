/*
 * Describes the ledger report to the report framework: its name, captions, options and the
 * callbacks that open its window, compute its grid, write its workbook and build its print heading
 * and chart. Each callback that needs the period rebuilds it from the inputs through
 * ledgerPeriodOf(), so a bad --year, --from or --to throws ReportInputError in any of them.
 */
#include "reports/ledger/LedgerReport.h"

#include "reports/frame/ProjectTree.h"
#include "reports/ledger/LedgerChart.h"
#include "reports/ledger/LedgerEngine.h"
#include "reports/ledger/LedgerExport.h"
#include "reports/ledger/LedgerWindow.h"

#include <array>

namespace reports {

namespace {

// Both month options share the one- or two-digit pattern, monthRefusal() and todayMonth; only the
// name and help text differ.
ReportOption monthOption(const char *name, const QString &help)
{
    return {QString::fromLatin1(name), QStringLiteral("月"), help, QStringLiteral("[0-9]{1,2}"), QStringLiteral("一至两位数字"),
            monthRefusal(), todayMonth};
}
ReportOption fromOption() { return monthOption("from", QStringLiteral("台账开始月份 01 至 12。")); }
ReportOption toOption() { return monthOption("to", QStringLiteral("台账截止月份 01 至 12。")); }

// The ledger's period: --year, --from and --to, by default the year and month of today (the window
// opens on the current ones).
LedgerPeriod ledgerPeriodOf(const ReportInputs &in)
{
    const QString year = in.value(yearOption());
    const QString from = in.value(fromOption());
    const QString to = in.value(toOption());
    // each value checked on its own, so that the message names the option that is wrong
    const std::pair<QString, std::array<QString, 3>> checks[] = {
        {QStringLiteral("year"), {year, QStringLiteral("1"), QStringLiteral("1")}},
        {QStringLiteral("from"), {QStringLiteral("2000"), from, from}},
        {QStringLiteral("to"), {QStringLiteral("2000"), to, to}},
    };
    QString error;
    // Each check fills the other values with ones that pass: year "2000", or months "1" and "1". A
    // month is checked as both from and to, so an end-before-start case cannot fail here. For
    // example, --from 13 fails on the second entry and is reported under "from".
    for (const auto &[option, values] : checks)
        if (!parseLedgerPeriod(values[0], values[1], values[2], &error))
            throw ReportInputError{option, error};
    // The message names both options: "--from 05 --to 03：" followed by
    // ledgerEndBeforeStartMessage(), or the parse error if parsing the three together fails.
    const std::optional<LedgerPeriod> p = parseLedgerPeriod(year, from, to, &error);
    // each value is sound, the two months together may not be: name both options
    if (!p || p->endBeforeStart())
        throw ReportInputError{QString(), QStringLiteral("--from ") + from + QStringLiteral(" --to ") + to +
                                              QStringLiteral("：") + (p ? ledgerEndBeforeStartMessage() : error)};
    return *p;
}

// A missing --engine looks up "setbased"; a name that ledgerMethodNamed() does not recognise also
// ends as the set-based method.
LedgerMethod ledgerMethodOf(const ReportInputs &in)
{
    // the form of --engine has admitted only the two names
    return ledgerMethodNamed(in.value(QStringLiteral("engine"), QStringLiteral("setbased"))).value_or(LedgerMethod::SetBased);
}

} // namespace

ReportDescription ledgerReport()
{
    ReportDescription r;
    r.name = QStringLiteral("ledger");
    r.caption = QStringLiteral("项目经营分析台账");
    r.summary = QStringLiteral("项目经营分析台账（--year、--from、--to 为台账年月）");
    r.departmentClause = periodDepartmentClause();
    r.options = {yearOption(), fromOption(), toOption(), engineOption()};
    r.window = [](QWidget *parent) -> QWidget * { return new LedgerWindow(parent); };
    // A run error is rethrown unchanged. Any outcome other than Completed becomes ReportRefused,
    // whose text is the run's messages joined by line feeds with CRLF reduced to LF.
    r.run = [](db::Connection &c, const QStringList &projects, const ReportInputs &in) {
        const LedgerPeriod period = ledgerPeriodOf(in);
        const LedgerEngine engine(makeLedgerFigures(ledgerMethodOf(in)));
        LedgerRun run = engine.run(c, projects, period);
        if (run.error)
            throw *run.error;
        if (run.outcome != LedgerOutcome::Completed)
            throw ReportRefused{run.messages.join(QLatin1Char('\n')).replace(QLatin1String("\r\n"), QLatin1String("\n"))};
        return run.grid;
    };
    // No progress object is passed, so the command line writes without one.
    r.writeWorkbook = [](const ui::GridData &grid, const QString &chosenName, const ReportInputs &in) {
        return ExportLedgerSheet(grid, chosenName, ledgerPeriodOf(in), in.today);
    };
    r.printHeading = [](const ReportInputs &in) { return ledgerPrintHeading(ledgerPeriodOf(in), in.today); };
    r.chart = [](const ui::GridData &grid, const ReportInputs &in) { return ledgerChart(grid, ledgerPeriodOf(in)); };
    return r;
}

} // namespace reports
