/*
 * Builds the arrears trend chart from the grid alone. arrearsChartRows picks the project rows to
 * draw, and arrearsChart turns each picked row and the total row into a line over the month
 * columns, with one category per month.
 */
#include "reports/arrears/ArrearsChart.h"

#include "db/Values.h"

#include <algorithm>

namespace reports {

namespace {
// Project lines take these colours in turn; the ninth project would reuse the first colour.
const quint32 kColours[] = {0x4472C4, 0xED7D31, 0x70AD47, 0xFFC000, 0x5B9BD5, 0x9E480E, 0x7030A0, 0x264478};
constexpr quint32 kCompanyColour = 0xC00000;
} // namespace

QVector<int> arrearsChartRows(const ui::GridData &grid, const ArrearsPeriod &period)
{
    // The column just before the change column is the last month's.
    const int last = period.changeColumn() - 1;
    QVector<int> rows;
    for (int r = grid.fixedRows(); r < grid.rows(); ++r)
        if (!isArrearsTotalRow(grid, r))
            rows << r;
    // The sort is stable and descending by the last month's figure, so ties keep grid order. The
    // cut then keeps the largest eight, and the final sort restores grid order; with twelve
    // projects, the eight owing most are drawn, top to bottom as in the grid.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        return db::cellNumber(grid.text(a, last)) > db::cellNumber(grid.text(b, last));
    });
    rows.resize(qMin<qsizetype>(rows.size(), kArrearsChartProjects));
    std::sort(rows.begin(), rows.end());
    return rows;
}

ReportChart arrearsChart(const ui::GridData &grid, const ArrearsPeriod &period)
{
    ReportChart chart;
    chart.title = QStringLiteral("项目欠费趋势");
    // If several rows qualify, the last 合计 row in the grid is the one used.
    int total = -1;
    for (int r = grid.fixedRows(); r < grid.rows(); ++r)
        if (isArrearsTotalRow(grid, r))
            total = r;
    // An empty chart comes back when there is no total row or when the grid's column count does
    // not match this period's.
    if (total < 0 || grid.cols() != period.columnCount())
        return chart;
    ChartPanel panel;
    panel.title = QStringLiteral("各月末欠费（%1 至 %2）").arg(period.monthTitle(0), period.monthTitle(period.months - 1));
    panel.valueTitle = QStringLiteral("元");
    for (int i = 0; i < period.months; ++i) {
        panel.categories << period.monthTitle(i);
        panel.categoryCells.append({0, ArrearsCol::FirstMonth + i});
    }
    const auto series = [&](int row, const QString &name, quint32 rgb) {
        ChartSeries s;
        s.name = name;
        s.rgb = rgb;
        s.line = true;
        for (int i = 0; i < period.months; ++i) {
            s.cells.append({row, ArrearsCol::FirstMonth + i});
            s.values << db::cellNumber(grid.text(row, ArrearsCol::FirstMonth + i));
        }
        panel.series << s;
    };
    int colour = 0;
    for (int r : arrearsChartRows(grid, period))
        series(r, grid.text(r, ArrearsCol::Project), kColours[colour++ % std::size(kColours)]);
    // The company line is always added last, after the project lines.
    series(total, QStringLiteral("公司合计"), kCompanyColour);
    chart.panels << panel;
    return chart;
}

} // namespace reports
