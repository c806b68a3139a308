/*
 * Builds the projects list's chart from a computed grid. It scans the data rows once to find their
 * span and the distinct operating states, then fills two panels: one counts rows by validity
 * category, the other by state. Both panels are always appended; when the grid has no data rows
 * they carry only their titles.
 */
#include "reports/list/ProjectListChart.h"
#include "reports/list/ProjectListEngine.h"

namespace reports {

ReportChart projectListChart(const ui::GridData &grid, const QDate &runDate)
{
    ReportChart chart;
    chart.title = QStringLiteral("在管项目统计（截至%1）").arg(runDate.toString(QStringLiteral("yyyy-MM-dd")));
    // first and last bound the data rows passed to chartCountSeries; both stay -1 when there are
    // none, e.g. data rows 1..3 and totals row 4 give first 1, last 3.
    int first = -1, last = -1;
    QStringList states;
    for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
        // data rows carry their number; the totals row has none
        if (grid.text(r, ListCol::Serial).isEmpty())
            continue;
        const QString name = grid.text(r, ListCol::Name);
        if (first < 0)
            first = r;
        last = r;
        const QString state = chartProjectState(name);
        // States keep the order they first appear in, each once; an empty state adds no category.
        if (!state.isEmpty() && !states.contains(state))
            states << state;
    }

    ChartPanel validity;
    validity.title = QStringLiteral("按合同有效期");
    validity.valueTitle = QStringLiteral("项目（大合同）数");
    ChartPanel running;
    running.title = QStringLiteral("按运营状态");
    // Both panels count the same thing, so they share the value title.
    running.valueTitle = validity.valueTitle;
    if (first >= 0) {
        validity.categories = QStringList{QStringLiteral("已到期"), QStringLiteral("3个月内到期"), QStringLiteral("未到期")};
        validity.series.append(chartCountSeries(QStringLiteral("合同有效期"), grid, ListCol::Validity, first, last, validity.categories, 0x4A7FB5));
        running.categories = states;
        QStringList criteria;
        // The engine writes names as name(state), so each criterion is the bracketed state behind
        // a leading *.
        for (const QString &s : states)
            criteria << QStringLiteral("*(") + s + QLatin1Char(')');
        // With no states the running panel keeps no categories and gets no series.
        if (!states.isEmpty())
            running.series.append(chartCountSeries(QStringLiteral("运营状态"), grid, ListCol::Name, first, last, criteria, 0x5CB85C));
    }
    chart.panels << validity << running;
    return chart;
}

} // namespace reports
