/*
 * Builds chart data from grid figures and reads it back for drawing. A series is either made by
 * chartCellSeries and then filled one cell at a time with addChartCell, or counted in one call by
 * chartCountSeries. Panels gather the categories and series. chartValueRange, chartCategoryLabels
 * and chartValueText read a finished panel to give the value extent, distinct axis names and hover
 * text. A series' missing vector stays empty until its first blank, so isMissing reads false
 * everywhere for a series that has no blank.
 */
#include "reports/output/ReportChart.h"

#include "db/Values.h"

#include <QRegularExpression>

#include <QHash>
#include <QSet>

namespace reports {

namespace {

// "青岚湾花园(在管)" -> "青岚湾花园"
QString withoutState(const QString &category)
{
    // open > 0 keeps a text that starts with "(" whole: "A(在管)" has open 1 and becomes "A", while
    // "(在管)" has open 0 and stays as it is.
    const int open = int(category.lastIndexOf(QLatin1Char('(')));
    return open > 0 && category.endsWith(QLatin1Char(')')) ? category.left(open) : category;
}

bool matches(const QString &text, const QString &criterion)
{
    // A leading "*" is the only wildcard: "*楼" matches any text ending in "楼", and every other
    // criterion must equal the text exactly.
    return criterion.startsWith(QLatin1Char('*')) ? text.endsWith(criterion.mid(1)) : text == criterion;
}

QString figure(double v, bool percent)
{
    // Whole numbers drop their decimals, so 12.0 shows as "12" and 12.5 shows as "12.50"; a
    // percentage always keeps two places.
    return percent ? QString::number(v, 'f', 2) + QLatin1Char('%') : QString::number(v, 'f', v == qRound64(v) ? 0 : 2);
}

} // namespace

ChartSeries chartCellSeries(const QString &name, quint32 rgb)
{
    ChartSeries s;
    s.name = name;
    s.rgb = rgb;
    return s;
}

void addChartCell(ChartSeries &s, const ui::GridData &grid, int row, int col, bool blankIsMissing)
{
    s.cells.append({row, col});
    s.values.append(db::cellNumber(grid.text(row, col)));
    // missing is created only when needed. On the first blank it is padded with false for every
    // earlier value, and from then on each cell appends its own flag. For example, with values [3,
    // 5] and a blank third cell, missing becomes [false, false, true], the same length as values.
    const bool blank = blankIsMissing && grid.text(row, col).trimmed().isEmpty();
    if (blank || !s.missing.isEmpty()) {
        s.missing.resize(s.values.size() - 1, false);
        s.missing.append(blank);
    }
}

void chooseChartOrientation(ChartPanel &panel)
{
    // A panel with 16 or more categories (kHorizontalChartFrom) lies across; 15 or fewer stay
    // upright.
    panel.horizontal = panel.categories.size() >= kHorizontalChartFrom;
}

ChartSeries chartCountSeries(const QString &name, const ui::GridData &grid, int col, int first, int last,
                             const QStringList &criteria, quint32 rgb)
{
    ChartSeries s = chartCellSeries(name, rgb);
    s.source = ChartSeries::Source::Count;
    s.countColumn = col;
    s.countFirstRow = first;
    s.countLastRow = last;
    s.criteria = criteria;
    // One value per criterion, counting rows first..last inclusive. An empty criteria list gives
    // no values, and first > last gives a 0 for every criterion.
    for (const QString &c : criteria) {
        int n = 0;
        for (int r = first; r <= last; ++r)
            n += matches(grid.text(r, col), c) ? 1 : 0;
        s.values.append(n);
    }
    return s;
}

QString chartProjectState(const QString &projectText)
{
    // Captures the text inside a bracket pair that ends the string and holds no bracket itself;
    // when nothing matches, the result is an empty string.
    static const QRegularExpression re(QStringLiteral("\\(([^()]*)\\)$"));
    const QRegularExpressionMatch m = re.match(projectText);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool ReportChart::isEmpty() const
{
    // A chart counts as empty unless at least one panel has both categories and series.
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
    // A series shorter than the category list reads 0 for the categories it has no value for.
    const double v = category < s.values.size() ? s.values.at(category) : 0.0;
    // the project named as its axis names it
    return chartCategoryLabels(panel).at(category) + QLatin1Char('\n') + s.name + QStringLiteral("：") +
           figure(v, panel.percent);
}

ChartRange chartValueRange(const ChartPanel &panel)
{
    ChartRange r;
    const int n = int(panel.categories.size());
    // up and down collect each category's positive and negative stacked sums. Lines and unstacked
    // bars widen the range by their own value instead. For example, stacked values 3, -2 and 4 in
    // one category give up 7 and down -2, and r starts at 0, so 0 stays inside.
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
        // For upright bars, categories "A(在管)", "A(停管)" and "B(在管)" are labelled "A(在管)", "A(停管)"
        // and "B".
        const QString base = panel.horizontal || sameName.value(shortName) > 1 ? c : shortName;
        QString label = base;
        // Labels that are still equal get a counter, so two "B(在管)" lying across become "B(在管)"
        // and "B(在管) (2)".
        for (int n = 2; used.contains(label); ++n)
            label = base + QStringLiteral(" (%1)").arg(n);
        used.insert(label);
        labels << label;
    }
    return labels;
}

} // namespace reports
