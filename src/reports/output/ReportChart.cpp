#include "reports/output/ReportChart.h"

#include "db/Values.h"
#include "reports/list/ProjectListEngine.h"

#include <QHash>
#include <QSet>

namespace reports {

namespace {

QString periodOf(const CutOff &cut)
{
    return QStringLiteral("截止%1年%2月").arg(cut.year).arg(cut.month);
}

QString periodOf(const LedgerPeriod &p)
{
    return QStringLiteral("%1年%2月至%3月").arg(p.year).arg(p.fromMonth, p.toMonth);
}

ChartSeries cellSeries(const QString &name, quint32 rgb)
{
    ChartSeries s;
    s.name = name;
    s.rgb = rgb;
    return s;
}

void addCell(ChartSeries &s, const ui::GridData &grid, int row, int col, bool blankIsMissing = false)
{
    s.cells.append({row, col});
    s.values.append(db::cellNumber(grid.text(row, col)));
    const bool blank = blankIsMissing && grid.text(row, col).trimmed().isEmpty();
    if (blank || !s.missing.isEmpty()) {
        s.missing.resize(s.values.size() - 1, false);
        s.missing.append(blank);
    }
}

// Long lists of categories lie across so that every name shows whole.
void chooseOrientation(ChartPanel &panel)
{
    panel.horizontal = panel.categories.size() >= kHorizontalChartFrom;
}

// "青岚湾花园(在管)" -> "青岚湾花园"
QString withoutState(const QString &category)
{
    const int open = int(category.lastIndexOf(QLatin1Char('(')));
    return open > 0 && category.endsWith(QLatin1Char(')')) ? category.left(open) : category;
}

bool matches(const QString &text, const QString &criterion)
{
    return criterion.startsWith(QLatin1Char('*')) ? text.endsWith(criterion.mid(1)) : text == criterion;
}

ChartSeries countSeries(const QString &name, const ui::GridData &grid, int col, int first, int last,
                        const QStringList &criteria, quint32 rgb)
{
    ChartSeries s = cellSeries(name, rgb);
    s.source = ChartSeries::Source::Count;
    s.countColumn = col;
    s.countFirstRow = first;
    s.countLastRow = last;
    s.criteria = criteria;
    for (const QString &c : criteria) {
        int n = 0;
        for (int r = first; r <= last; ++r)
            n += matches(grid.text(r, col), c) ? 1 : 0;
        s.values.append(n);
    }
    return s;
}

// "青岚湾花园(在管)" -> "在管"
QString stateOf(const QString &projectText)
{
    static const QRegularExpression re(QStringLiteral("\\(([^()]*)\\)$"));
    const QRegularExpressionMatch m = re.match(projectText);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString figure(double v, bool percent)
{
    return percent ? QString::number(v, 'f', 2) + QLatin1Char('%') : QString::number(v, 'f', v == qRound64(v) ? 0 : 2);
}

} // namespace

bool ReportChart::isEmpty() const
{
    for (const ChartPanel &p : panels)
        if (!p.categories.isEmpty() && !p.series.isEmpty())
            return false;
    return true;
}

QString chartValueText(const ChartPanel &panel, int series, int category)
{
    if (series < 0 || series >= panel.series.size() || category < 0 || category >= panel.categories.size())
        return QString();
    const ChartSeries &s = panel.series.at(series);
    if (s.isMissing(category))
        return QString();   // no figure: nothing to show
    const double v = category < s.values.size() ? s.values.at(category) : 0.0;
    // the project named as its axis names it
    return chartCategoryLabels(panel).at(category) + QLatin1Char('\n') + s.name + QStringLiteral("：") +
           figure(v, panel.percent);
}

ChartRange chartValueRange(const ChartPanel &panel)
{
    ChartRange r;
    const int n = int(panel.categories.size());
    QVector<double> up(n, 0.0), down(n, 0.0);
    for (const ChartSeries &s : panel.series) {
        for (int i = 0; i < n && i < s.values.size(); ++i) {
            if (s.isMissing(i))
                continue;
            const double v = s.values.at(i);
            if (panel.stacked && !s.line) {
                (v < 0 ? down[i] : up[i]) += v;
            } else {
                r.low = qMin(r.low, v);
                r.high = qMax(r.high, v);
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        r.low = qMin(r.low, down.at(i));
        r.high = qMax(r.high, up.at(i));
    }
    return r;
}

QStringList chartCategoryLabels(const ChartPanel &panel)
{
    // One form for every project of a chart: the name alone, or its name with its state when bars lie
    // across or when another category has the same name (then each of them shows its state).
    QHash<QString, int> sameName;
    for (const QString &c : panel.categories)
        ++sameName[withoutState(c)];
    QStringList labels;
    QSet<QString> used;
    for (const QString &c : panel.categories) {
        const QString shortName = withoutState(c);
        const QString base = panel.horizontal || sameName.value(shortName) > 1 ? c : shortName;
        QString label = base;
        for (int n = 2; used.contains(label); ++n)
            label = base + QStringLiteral(" (%1)").arg(n);
        used.insert(label);
        labels << label;
    }
    return labels;
}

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
    ChartSeries companyAges = cellSeries(QStringLiteral("公司合计"), 0x4A7FB5);
    for (int i = 0; i < unreceivedAgeColumns().size(); ++i)
        projects.series.append(cellSeries(unreceivedAgeTitles().at(i), colours[i]));

    GridCell projectName;   // the first customer row of the project being read names it
    for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
        if (isGrandTotalRow(grid, r)) {
            for (int i = 0; i < unreceivedAgeColumns().size(); ++i) {
                company.categories.append(unreceivedAgeTitles().at(i));
                addCell(companyAges, grid, r, unreceivedAgeColumns().at(i));
            }
        } else if (isSubtotalRow(grid, r)) {
            if (projectName.row < 0)
                continue;
            projects.categories.append(grid.text(projectName.row, projectName.col));
            projects.categoryCells.append(projectName);
            for (int i = 0; i < unreceivedAgeColumns().size(); ++i)
                addCell(projects.series[i], grid, r, unreceivedAgeColumns().at(i));
            projectName = GridCell();
        } else if (projectName.row < 0 && !grid.text(r, UnrecCol::Project).isEmpty()) {
            projectName = {r, UnrecCol::Project};
        }
    }
    if (!company.categories.isEmpty())
        company.series.append(companyAges);
    chooseOrientation(projects);
    chart.panels << projects << company;
    return chart;
}

ReportChart ledgerChart(const ui::GridData &grid, const LedgerPeriod &period)
{
    ReportChart chart;
    chart.title = QStringLiteral("物业费收缴率（%1）").arg(periodOf(period));
    ChartPanel panel;
    panel.title = QStringLiteral("各项目物业费收缴率");
    panel.valueTitle = QStringLiteral("收缴率（%）");
    panel.percent = true;
    ChartSeries rates = cellSeries(QStringLiteral("物业费收缴率"), 0x4A7FB5);
    int totals = -1;
    for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
        // data rows carry their number (their category may be empty); the totals row its "合计"
        if (!grid.text(r, LedgerCol::Serial).isEmpty()) {
            panel.categories.append(grid.text(r, LedgerCol::Name));
            panel.categoryCells.append({r, LedgerCol::Name});
            addCell(rates, grid, r, LedgerCol::Rate, true);   // a blank rate: nothing billed
        } else if (grid.text(r, LedgerCol::Categories) == QStringLiteral("合计")) {
            totals = r;
        }
    }
    if (!panel.categories.isEmpty()) {
        panel.series.append(rates);
        if (totals >= 0) {
            // the rows' rule applied to the totals row: received ÷ billed property fee
            ChartSeries company = cellSeries(QStringLiteral("公司物业费收缴率"), 0xD9534F);
            company.source = ChartSeries::Source::Ratio;
            company.line = true;
            company.numerator = {totals, LedgerCol::PropertyReceived};
            company.denominator = {totals, LedgerCol::PropertyBilled};
            const double billed = db::cellNumber(grid.text(totals, LedgerCol::PropertyBilled));
            const double rate =
                billed == 0 ? 0.0 : db::cellNumber(grid.text(totals, LedgerCol::PropertyReceived)) / billed * 100.0;
            company.values.fill(rate, panel.categories.size());
            if (billed == 0)
                company.missing.fill(true, panel.categories.size());
            panel.series.append(company);
        }
    }
    chooseOrientation(panel);
    chart.panels << panel;
    return chart;
}

ReportChart projectListChart(const ui::GridData &grid, const QDate &runDate)
{
    ReportChart chart;
    chart.title = QStringLiteral("在管项目统计（截至%1）").arg(runDate.toString(QStringLiteral("yyyy-MM-dd")));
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
        const QString state = stateOf(name);
        if (!state.isEmpty() && !states.contains(state))
            states << state;
    }

    ChartPanel validity;
    validity.title = QStringLiteral("按合同有效期");
    validity.valueTitle = QStringLiteral("项目（大合同）数");
    ChartPanel running;
    running.title = QStringLiteral("按运营状态");
    running.valueTitle = validity.valueTitle;
    if (first >= 0) {
        validity.categories = QStringList{QStringLiteral("已到期"), QStringLiteral("3个月内到期"), QStringLiteral("未到期")};
        validity.series.append(countSeries(QStringLiteral("合同有效期"), grid, ListCol::Validity, first, last, validity.categories, 0x4A7FB5));
        running.categories = states;
        QStringList criteria;
        for (const QString &s : states)
            criteria << QStringLiteral("*(") + s + QLatin1Char(')');
        if (!states.isEmpty())
            running.series.append(countSeries(QStringLiteral("运营状态"), grid, ListCol::Name, first, last, criteria, 0x5CB85C));
    }
    chart.panels << validity << running;
    return chart;
}

} // namespace reports
