// The charts read back: negative figures drawn, blank rates left out, and a chart of 300 projects
// that keeps every name whole (the widget-free chart functions, then the window that draws them).
#include "reports/ledger/LedgerEngine.h"
#include "reports/output/ReportChart.h"
#include "reports/output/ReportChartWindow.h"
#include "reports/receivables/UnreceivedEngine.h"
#include "reports/receivables/UnreceivedChart.h"
#include "reports/ledger/LedgerChart.h"

#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QHorizontalStackedBarSeries>
#include <QLineSeries>
#include <QScrollArea>
#include <QValueAxis>

#include <gtest/gtest.h>

namespace {

void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("OPS_SCREENSHOT_DIR");
    if (dir.isEmpty() || !w)
        return;
    QDir().mkpath(dir);
    w->resize(1300, 700);
    w->show();
    QApplication::processEvents();
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

namespace LCol = reports::LedgerCol;
namespace UCol = reports::UnrecCol;

// A ledger grid of `rates` (empty text: nothing billed), one project per rate, and its totals row.
ui::GridData ledgerGrid(const QStringList &rates, const QString &billed = QStringLiteral("1000.00"),
                        const QString &received = QStringLiteral("850.50"))
{
    ui::GridData g = reports::ledgerHeaderGrid();
    for (int i = 0; i < rates.size(); ++i) {
        const int r = g.addRow();
        g.setText(r, LCol::Serial, QString::number(r));
        g.setText(r, LCol::Name, QStringLiteral("项目%1号青岚湾花园物业服务中心(在管)").arg(i + 1, 3, 10, QLatin1Char('0')));
        g.setText(r, LCol::Rate, rates.at(i));
    }
    const int t = g.addRow();
    g.setText(t, LCol::Categories, QStringLiteral("合计"));
    g.setText(t, LCol::PropertyBilled, billed);
    g.setText(t, LCol::PropertyReceived, received);
    return g;
}

// A receivables grid of one customer per project with the given property fee by age, then each
// project's subtotal and the grand total.
ui::GridData receivablesGrid(const QVector<QVector<double>> &ages)
{
    ui::GridData g(2, UCol::Count);
    g.setFixedRows(2);
    const QVector<int> &cols = reports::unreceivedAgeColumns();
    QVector<double> total(cols.size(), 0.0);
    for (int p = 0; p < ages.size(); ++p) {
        const int r = g.addRow();
        g.setText(r, UCol::Project, QStringLiteral("第%1号管理处很长的项目名称(在管)").arg(p + 1));
        g.setText(r, UCol::Customer, QStringLiteral("客户%1").arg(p + 1));
        g.setText(r, UCol::ProjectCode, QString::number(p + 1));
        const int s = g.addRow();
        g.setText(s, UCol::Customer, QStringLiteral("小计"));
        for (int i = 0; i < cols.size(); ++i) {
            g.setText(r, cols.at(i), QString::number(ages.at(p).at(i), 'f', 2));
            g.setText(s, cols.at(i), QString::number(ages.at(p).at(i), 'f', 2));
            total[i] += ages.at(p).at(i);
        }
    }
    const int t = g.addRow();
    g.setText(t, UCol::Project, QStringLiteral("合计"));
    for (int i = 0; i < cols.size(); ++i)
        g.setText(t, cols.at(i), QString::number(total.at(i), 'f', 2));
    return g;
}

const reports::CutOff kCut{2026, QStringLiteral("07")};
const reports::LedgerPeriod kPeriod{2026, QStringLiteral("01"), QStringLiteral("06")};

template <class T>
QList<T *> seriesOf(QChart *chart)
{
    QList<T *> out;
    for (QAbstractSeries *s : chart->series())
        if (auto *t = qobject_cast<T *>(s))
            out << t;
    return out;
}

QValueAxis *valueAxis(QChart *chart)
{
    for (QAbstractAxis *a : chart->axes())
        if (a->objectName() == QStringLiteral("valueAxis"))
            return qobject_cast<QValueAxis *>(a);
    return nullptr;
}

} // namespace

TEST(Charts, NegativeFiguresAreDrawnBelowTheZeroLine)
{
    // a credit line makes one project's 1个月 negative; a rate can be negative too
    const reports::ReportChart ageing = reports::unreceivedChart(
        receivablesGrid({{-120.50, 30, 0, 0, 0, 0}, {50, 0, 0, 0, 0, 0}}), kCut);
    const reports::ChartRange range = reports::chartValueRange(ageing.panels.at(0));
    EXPECT_DOUBLE_EQ(range.low, -120.50);
    EXPECT_DOUBLE_EQ(range.high, 50);
    EXPECT_DOUBLE_EQ(ageing.panels.at(0).series.at(0).values.at(0), -120.50);

    const reports::ReportChart rates =
        reports::ledgerChart(ledgerGrid({QStringLiteral("-12.50%"), QStringLiteral("80.00%")}), kPeriod);
    EXPECT_DOUBLE_EQ(reports::chartValueRange(rates.panels.at(0)).low, -12.5);

    // the window: the value axis reaches below zero and the bar keeps its negative value
    for (const reports::ReportChart &chart : {ageing, rates}) {
        reports::ReportChartWindow w(chart);
        shot(&w, QStringLiteral("chart-negative-") + QString::number(chart.panels.size()));
        auto *view = w.findChild<QChartView *>(QStringLiteral("chartView_0"));
        ASSERT_NE(view, nullptr);
        QValueAxis *axis = valueAxis(view->chart());
        ASSERT_NE(axis, nullptr);
        const double low = reports::chartValueRange(chart.panels.at(0)).low;
        EXPECT_LE(axis->min(), low);
        EXPECT_GE(axis->max(), reports::chartValueRange(chart.panels.at(0)).high);
        const auto bars = seriesOf<QAbstractBarSeries>(view->chart());
        ASSERT_EQ(bars.size(), 1);
        double lowest = 0;
        for (QBarSet *set : bars.first()->barSets())
            for (int i = 0; i < set->count(); ++i)
                lowest = qMin(lowest, set->at(i));
        EXPECT_DOUBLE_EQ(lowest, low);
    }
}

TEST(Charts, ABlankRateIsLeftOutNotDrawnAsZero)
{
    const reports::ReportChart chart = reports::ledgerChart(
        ledgerGrid({QStringLiteral("85.05%"), QString(), QStringLiteral("0.00%")}), kPeriod);
    const reports::ChartPanel &panel = chart.panels.at(0);
    const reports::ChartSeries &rates = panel.series.at(0);
    ASSERT_EQ(rates.values.size(), 3);
    EXPECT_FALSE(rates.isMissing(0));
    EXPECT_TRUE(rates.isMissing(1));
    EXPECT_FALSE(rates.isMissing(2));   // a real 0.00% stays a figure
    EXPECT_EQ(reports::chartValueText(panel, 0, 1), QString());
    EXPECT_TRUE(reports::chartValueText(panel, 0, 2).endsWith(QStringLiteral("0.00%")));

    // nothing billed by the company: its rate line is left out as well
    const reports::ReportChart none = reports::ledgerChart(ledgerGrid({QString()}, QString(), QString()), kPeriod);
    ASSERT_EQ(none.panels.at(0).series.size(), 2);
    EXPECT_TRUE(none.panels.at(0).series.at(1).isMissing(0));
    reports::ReportChartWindow w(none);
    auto *view = w.findChild<QChartView *>(QStringLiteral("chartView_0"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(seriesOf<QLineSeries>(view->chart()).isEmpty());
}

TEST(Charts, ThreeHundredProjectsKeepEveryNameWholeAndScroll)
{
    QStringList rates;
    QVector<QVector<double>> ages;
    for (int i = 0; i < 300; ++i) {
        rates << QStringLiteral("%1%").arg(double(50 + i % 50), 0, 'f', 2);
        ages.append({double(i), 1, 2, 3, 4, 5});
    }
    const ui::GridData ledger = ledgerGrid(rates);
    const reports::ReportChart ledgerChart = reports::ledgerChart(ledger, kPeriod);
    const reports::ReportChart ageing = reports::unreceivedChart(receivablesGrid(ages), kCut);
    for (const reports::ChartPanel *panel : {&ledgerChart.panels.at(0), &ageing.panels.at(0)}) {
        EXPECT_TRUE(panel->horizontal);
        const QStringList labels = reports::chartCategoryLabels(*panel);
        ASSERT_EQ(labels.size(), 300);
        // every name whole, every one different, none shortened
        EXPECT_EQ(labels, panel->categories);
        EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), 300);
        for (const QString &l : labels)
            EXPECT_FALSE(l.contains(QStringLiteral("…")));
        for (const reports::ChartSeries &s : panel->series)
            EXPECT_EQ(s.values.size(), 300);
    }
    EXPECT_EQ(ledgerChart.panels.at(0).categories.first(), ledger.text(1, LCol::Name));
    // a few projects keep the upright bars with short names
    const reports::ReportChart few = reports::ledgerChart(ledgerGrid({QStringLiteral("85.05%")}), kPeriod);
    EXPECT_FALSE(few.panels.at(0).horizontal);
    EXPECT_EQ(reports::chartCategoryLabels(few.panels.at(0)), QStringList{QStringLiteral("项目001号青岚湾花园物业服务中心")});

    // the window: bars across, the first project at the top, a chart tall enough for a line per
    // project inside a scrolling area, and the company's age chart beside it upright
    reports::ReportChartWindow w(ageing);
    w.show();
    QApplication::processEvents();
    shot(&w, QStringLiteral("chart-300-ageing"));
    {
        reports::ReportChartWindow rates(ledgerChart);
        shot(&rates, QStringLiteral("chart-300-rates"));
    }
    auto *scroll = w.findChild<QScrollArea *>(QStringLiteral("chartScroll_0"));
    ASSERT_NE(scroll, nullptr);
    auto *view = w.findChild<QChartView *>(QStringLiteral("chartView_0"));
    ASSERT_NE(view, nullptr);
    EXPECT_GE(view->height(), 300 * 20);
    EXPECT_LT(scroll->viewport()->height(), view->height());
    const auto bars = seriesOf<QHorizontalStackedBarSeries>(view->chart());
    ASSERT_EQ(bars.size(), 1);
    QBarCategoryAxis *categories = nullptr;
    for (QAbstractAxis *a : view->chart()->axes(Qt::Vertical))
        if (auto *c = qobject_cast<QBarCategoryAxis *>(a))
            categories = c;
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(categories->count(), 300);
    EXPECT_FALSE(categories->truncateLabels());
    EXPECT_EQ(categories->categories().last(), ageing.panels.at(0).categories.first());   // drawn at the top
    EXPECT_EQ(bars.first()->barSets().at(0)->at(299), 0.0);    // project 1's 1个月
    EXPECT_EQ(bars.first()->barSets().at(0)->at(0), 299.0);    // project 300's
    EXPECT_EQ(w.findChild<QScrollArea *>(QStringLiteral("chartScroll_1")), nullptr);
    // the saved picture holds the whole tall chart
    EXPECT_GE(w.picture().height(), view->height());
}
