/*
 * Turns a finished receivables grid into a chart of two panels. One panel has a stacked bar per
 * project, read from its 小计 row; the other shows the company's ages, read from the 合计 row.
 * unreceivedAgeColumns and unreceivedAgeTitles are parallel lists, and the same index also picks
 * each series' colour.
 */
#include "reports/receivables/UnreceivedChart.h"

namespace reports {

namespace {

QString periodOf(const CutOff &cut)
{
    // E.g. year 2024 with month "05" gives 截止2024年05月.
    return QStringLiteral("截止%1年%2月").arg(cut.year).arg(cut.month);
}

} // namespace

const QVector<int> &unreceivedAgeColumns()
{
    static const QVector<int> cols{UnrecCol::Month1, UnrecCol::Month2, UnrecCol::Month3Plus,
                                   UnrecCol::Year1,  UnrecCol::Year2,  UnrecCol::Year3Plus};
    return cols;
}

const QStringList &unreceivedAgeTitles()
{
    static const QStringList titles{QStringLiteral("1个月"),   QStringLiteral("2个月"),   QStringLiteral("3个月以上"),
                                    QStringLiteral("账龄1年"), QStringLiteral("账龄2年"), QStringLiteral("账龄3年以上")};
    return titles;
}

ReportChart unreceivedChart(const ui::GridData &grid, const CutOff &cut)
{
    // from young to old debts: green to dark red
    static const quint32 colours[] = {0x7CC46A, 0xE8C547, 0xF39C4A, 0xE0584B, 0xB02E3C, 0x5E1F2B};
    ReportChart chart;
    chart.title = QStringLiteral("物业费欠费账龄（%1）").arg(periodOf(cut));

    ChartPanel projects;
    projects.title = QStringLiteral("各项目未收物业费账龄");
    projects.valueTitle = QStringLiteral("金额（元）");
    projects.stacked = true;
    ChartPanel company;
    company.title = QStringLiteral("公司合计未收物业费账龄");
    company.valueTitle = projects.valueTitle;
    ChartSeries companyAges = chartCellSeries(QStringLiteral("公司合计"), 0x4A7FB5);
    for (int i = 0; i < unreceivedAgeColumns().size(); ++i)
        projects.series.append(chartCellSeries(unreceivedAgeTitles().at(i), colours[i]));

    GridCell projectName;   // the first customer row of the project being read names it
    // Rows are read top down. A project's customer rows come before its 小计 row, so the name found
    // first belongs to that subtotal.
    for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
        if (isGrandTotalRow(grid, r)) {
            for (int i = 0; i < unreceivedAgeColumns().size(); ++i) {
                // One company category per age column, each fed from the 合计 row's cell in that
                // column.
                company.categories.append(unreceivedAgeTitles().at(i));
                addChartCell(companyAges, grid, r, unreceivedAgeColumns().at(i));
            }
        } else if (isSubtotalRow(grid, r)) {
            // A 小计 row with no named customer row above it since the last subtotal gets no bar.
            if (projectName.row < 0)
                continue;
            projects.categories.append(grid.text(projectName.row, projectName.col));
            projects.categoryCells.append(projectName);
            for (int i = 0; i < unreceivedAgeColumns().size(); ++i)
                addChartCell(projects.series[i], grid, r, unreceivedAgeColumns().at(i));
            // Cleared so that the next project's first named row names it.
            projectName = GridCell();
        } else if (projectName.row < 0 && !grid.text(r, UnrecCol::Project).isEmpty()) {
            projectName = {r, UnrecCol::Project};
        }
    }
    // Without a 合计 row, the company panel keeps no series.
    if (!company.categories.isEmpty())
        company.series.append(companyAges);
    chooseChartOrientation(projects);
    chart.panels << projects << company;
    return chart;
}

} // namespace reports
