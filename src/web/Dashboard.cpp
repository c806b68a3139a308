/*
 * Describes four dashboard report runs for a given day and pulls the card figures out of each
 * run's finished grid. dashboardRuns names the card and looks the report up by name; the caller
 * runs it and hands the grid to dashboardFigures, which picks the reader by card name. Figures
 * stay as the grid's own texts, except the ledger rate, which comes from totalCollectionRate.
 */
#include "web/Dashboard.h"

#include "db/Values.h"
#include "reports/arrears/ArrearsEngine.h"
#include "reports/ledger/LedgerEngine.h"
#include "reports/receivables/UnreceivedEngine.h"
#include "reports/registry/ReportRegistry.h"

#include <QJsonArray>

#include <algorithm>

namespace web {

QVector<DashboardRun> dashboardRuns(const QDate &today)
{
    // The numbers are plain, with no padding: a day in March gives month "3", so the ledger runs
    // from month 1 to 3 of that year.
    const QString year = QString::number(today.year()), month = QString::number(today.month());
    // The values are taken by value and moved in; the day goes into the inputs, so each run
    // depends only on the day passed.
    const auto run = [&](const char *card, const char *report, QHash<QString, QString> values) {
        DashboardRun r;
        r.card = QString::fromLatin1(card);
        r.report = reports::findReport(QString::fromLatin1(report));
        r.inputs.values = std::move(values);
        r.inputs.today = today;
        return r;
    };
    QVector<DashboardRun> runs{
        run("ledger", "ledger", {{QStringLiteral("year"), year}, {QStringLiteral("from"), QStringLiteral("1")}, {QStringLiteral("to"), month}}),
        run("unreceived", "unreceived", {{QStringLiteral("year"), year}, {QStringLiteral("month"), month}}),
        run("reminders", "reminders", {{QStringLiteral("year"), year}, {QStringLiteral("month"), month}, {QStringLiteral("min-months"), QStringLiteral("3")}}),
        run("arrears", "arrears", {{QStringLiteral("year"), year}, {QStringLiteral("month"), month}, {QStringLiteral("months"), QStringLiteral("12")}}),
    };
    // Runs whose report name is not registered are dropped, so the vector may hold fewer than
    // four.
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](const DashboardRun &r) { return !r.report; }), runs.end());
    return runs;
}

namespace {

QJsonObject ledgerFigures(const ui::GridData &g)
{
    // The last row is read as the ledger's totals; with one row or none, t is 0 or less and both
    // texts are empty.
    const int t = g.rows() - 1;
    return {{QStringLiteral("rate"), reports::totalCollectionRate(g)},
            {QStringLiteral("billed"), t > 0 ? g.text(t, reports::LedgerCol::PropertyBilled) : QString()},
            {QStringLiteral("received"), t > 0 ? g.text(t, reports::LedgerCol::PropertyReceived) : QString()}};
}

QJsonObject unreceivedFigures(const ui::GridData &g)
{
    using namespace reports;
    int total = -1;
    // If several rows are grand totals, the last one wins, because the loop keeps overwriting.
    for (int r = kUnreceivedHeaderRows; r < g.rows(); ++r)
        if (isGrandTotalRow(g, r))
            total = r;
    QJsonArray ageing;
    // Rows 0 and 1 are read as the two header lines giving each ageing column its group and title;
    // with no total row, ageing is an empty array.
    if (total >= 0)
        for (int c = UnrecCol::Month1; c <= UnrecCol::YearTotal; ++c)
            ageing.append(QJsonObject{{QStringLiteral("group"), g.text(0, c)},
                                      {QStringLiteral("title"), g.text(1, c)},
                                      {QStringLiteral("value"), g.text(total, c)}});
    return {{QStringLiteral("propertyFee"), total >= 0 ? g.text(total, UnrecCol::PropertyFee) : QString()},
            {QStringLiteral("total"), total >= 0 ? g.text(total, UnrecCol::CategoryTotal) : QString()},
            {QStringLiteral("ageing"), ageing}};
}

QJsonObject arrearsFigures(const ui::GridData &g)
{
    using namespace reports;
    // For a grid of n columns the last month is column n-2: 14 columns give column 12, and column
    // 13 is left out.
    const int last = g.cols() - 2;   // the last month; the change follows it
    QJsonArray months, totals;
    QVector<int> projects;
    for (int r = g.fixedRows(); r < g.rows(); ++r) {
        // Each total row appends its whole run of month headers and totals; every other row after
        // the fixed rows counts as a project.
        if (isArrearsTotalRow(g, r)) {
            for (int c = ArrearsCol::FirstMonth; c <= last; ++c) {
                months.append(g.text(0, c));
                totals.append(g.text(r, c));
            }
        } else {
            projects << r;
        }
    }
    // the ten projects owing most at the last month, in the report's own figures
    std::stable_sort(projects.begin(), projects.end(),
                     [&](int a, int b) { return db::cellNumber(g.text(a, last)) > db::cellNumber(g.text(b, last)); });
    // Only the first ten in sorted order are looked at, and those owing zero or less are skipped,
    // so top may hold fewer than ten. The sort is stable, so equal amounts keep their grid order.
    QJsonArray top;
    for (int i = 0; i < projects.size() && i < 10; ++i)
        if (db::cellNumber(g.text(projects[i], last)) > 0)
            top.append(QJsonObject{{QStringLiteral("code"), g.text(projects[i], ArrearsCol::Code)},
                                   {QStringLiteral("name"), g.text(projects[i], ArrearsCol::Project)},
                                   {QStringLiteral("value"), g.text(projects[i], last)}});
    return {{QStringLiteral("months"), months}, {QStringLiteral("totals"), totals}, {QStringLiteral("top"), top}};
}

} // namespace

QJsonObject dashboardFigures(const DashboardRun &run, const ui::GridData &grid)
{
    if (run.card == QLatin1String("ledger"))
        return ledgerFigures(grid);
    if (run.card == QLatin1String("unreceived"))
        return unreceivedFigures(grid);
    if (run.card == QLatin1String("reminders"))
        return {{QStringLiteral("customers"), qMax(0, grid.rows() - grid.fixedRows())}};
    if (run.card == QLatin1String("arrears"))
        return arrearsFigures(grid);
    // An unknown card gives an empty object.
    return {};
}

} // namespace web
