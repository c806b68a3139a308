/*
 * Builds the ledger's chart from a filled ledger grid, not from the database. It reads the project
 * rows as bar categories and the rate cells as bar values, then finds the totals row. From that
 * row it derives the company rate and draws it as a flat line across every category. The period
 * only names the chart.
 */
#include "reports/ledger/LedgerChart.h"

#include "db/Values.h"

namespace reports {

namespace {

// For months "03" and "06" the text reads "<year>年03月至06月". The two-argument arg() fills %2 and %3
// in a single pass.
QString periodOf(const LedgerPeriod &p)
{
    return QStringLiteral("%1年%2月至%3月").arg(p.year).arg(p.fromMonth, p.toMonth);
}

} // namespace

ReportChart ledgerChart(const ui::GridData &grid, const LedgerPeriod &period)
{
    ReportChart chart;
    chart.title = QStringLiteral("物业费收缴率（%1）").arg(periodOf(period));
    ChartPanel panel;
    panel.title = QStringLiteral("各项目物业费收缴率");
    panel.valueTitle = QStringLiteral("收缴率（%）");
    panel.percent = true;
    ChartSeries rates = chartCellSeries(QStringLiteral("物业费收缴率"), 0x4A7FB5);
    // This stays -1 when no row carries "合计", and then the company line is left out.
    int totals = -1;
    // The loop starts past the fixed header rows. It relies on the ledger's layout: data rows have
    // a serial number, and the totals row has an empty serial with "合计" in Categories.
    for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
        // data rows carry their number (their category may be empty); the totals row its "合计"
        if (!grid.text(r, LedgerCol::Serial).isEmpty()) {
            panel.categories.append(grid.text(r, LedgerCol::Name));
            panel.categoryCells.append({r, LedgerCol::Name});
            addChartCell(rates, grid, r, LedgerCol::Rate, true);   // a blank rate: nothing billed
        } else if (grid.text(r, LedgerCol::Categories) == QStringLiteral("合计")) {
            totals = r;
        }
    }
    // With no data rows the panel gets no series at all, not even the company line.
    if (!panel.categories.isEmpty()) {
        panel.series.append(rates);
        if (totals >= 0) {
            // the rows' rule applied to the totals row: received ÷ billed property fee
            ChartSeries company = chartCellSeries(QStringLiteral("公司物业费收缴率"), 0xD9534F);
            company.source = ChartSeries::Source::Ratio;
            company.line = true;
            company.numerator = {totals, LedgerCol::PropertyReceived};
            company.denominator = {totals, LedgerCol::PropertyBilled};
            const double billed = db::cellNumber(grid.text(totals, LedgerCol::PropertyBilled));
            // The same rule as the grid's per-row rates. For example, billed 2000 and received
            // 1500 give 75.
            const double rate =
                billed == 0 ? 0.0 : db::cellNumber(grid.text(totals, LedgerCol::PropertyReceived)) / billed * 100.0;
            // The value is repeated once per category, so the line stays level across every bar.
            // When billed is zero, each point is also marked missing rather than drawn at 0.
            company.values.fill(rate, panel.categories.size());
            if (billed == 0)
                company.missing.fill(true, panel.categories.size());
            panel.series.append(company);
        }
    }
    chooseChartOrientation(panel);
    chart.panels << panel;
    return chart;
}

} // namespace reports
