/*
 * Shows a report chart in its own window with Qt Charts and saves it as a PNG. makeView builds one
 * chart view per panel: bar sets for ordinary series, lines placed over a hidden axis, and a
 * category axis labelled by chartCategoryLabels. Its value axis is sized from chartValueRange
 * through setNiceRange. The window places the views side by side, wrapping panels that lie across
 * in vertically scrolling areas, and keeps the views in m_views so that picture can grab each one
 * and join them. savePicture asks for a file name, checks replacement and writes through
 * writePicture, which turns failures into a false return with a reason. showReportChart opens a
 * window that deletes itself when closed.
 */
#include "reports/output/ReportChartWindow.h"

#include "spreadsheet/OutputFile.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace reports {

namespace {

// Bars across: the height each category gets, and what the title, legend and value axis take.
constexpr int kCategoryPitch = 22, kChartMargins = 170;

QFont chartFont(double points, bool bold = false)
{
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// A value axis over [low, high] (0 always inside) with about five round steps (whole ones for
// counts), so that its labels read well and negative figures show below the zero line.
void setNiceRange(QValueAxis *axis, double low, double high, bool whole)
{
    // Example: low 0 and high 105 give raw 21 and magnitude 10; 10 and 20 are below 21, so the
    // step is 50. bottom is 0 and top is ceil(2.1) × 50 = 150, giving 4 ticks.
    low = qMin(low, 0.0);
    high = qMax(high, 0.0);
    // When both ends are 0 the axis spans 0..1.
    if (high - low <= 0)
        high = 1;
    const double raw = (high - low) / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    // Used when raw is above 5 × magnitude: raw 7 has magnitude 1 and gets step 10.
    double step = 10 * magnitude;
    for (double m : {1.0, 2.0, 5.0})
        if (m * magnitude >= raw) {
            step = m * magnitude;
            break;
        }
    if (whole)
        step = std::max(1.0, std::round(step));
    // The 1e-9 keeps a value lying exactly on a step from being pushed one step further out by
    // rounding error.
    const double bottom = std::floor(low / step + 1e-9) * step;
    const double top = std::ceil(high / step - 1e-9) * step;
    axis->setRange(bottom, top);
    axis->setTickCount(int(std::lround((top - bottom) / step)) + 1);
}

QChartView *makeView(const ReportChart &report, int index)
{
    const ChartPanel &panel = report.panels.at(index);
    auto *chart = new QChart;
    // The first panel's title carries the report title on a line above it.
    chart->setTitle(index == 0 ? report.title + QLatin1Char('\n') + panel.title : panel.title);
    chart->setTitleFont(chartFont(11, true));
    chart->legend()->setAlignment(panel.horizontal ? Qt::AlignTop : Qt::AlignBottom);
    chart->legend()->setFont(chartFont(9));
    chart->setAnimationOptions(QChart::NoAnimation);

    auto *view = new QChartView(chart);
    view->setObjectName(QStringLiteral("chartView_%1").arg(index));
    view->setRenderHint(QPainter::Antialiasing);

    // Bars across list the categories from the top down: the axis puts its first one at the bottom.
    const int n = int(panel.categories.size());
    // When bars lie across, category i goes to axis slot n - 1 - i, so category 0 is drawn at the
    // top.
    const auto position = [&](int category) { return panel.horizontal ? n - 1 - category : category; };
    QAbstractBarSeries *bars = nullptr;
    if (panel.horizontal)
        bars = panel.stacked ? static_cast<QAbstractBarSeries *>(new QHorizontalStackedBarSeries)
                             : static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries);
    else
        bars = panel.stacked ? static_cast<QAbstractBarSeries *>(new QStackedBarSeries)
                             : static_cast<QAbstractBarSeries *>(new QBarSeries);
    QVector<QLineSeries *> lines;
    // Sets the view's tooltip and shows it at the pointer; an empty text clears the tooltip
    // without showing anything.
    const auto showTip = [view](const QString &text) {
        view->setToolTip(text);
        if (!text.isEmpty())
            QToolTip::showText(QCursor::pos(), text, view);
    };
    for (int j = 0; j < panel.series.size(); ++j) {
        const ChartSeries &s = panel.series.at(j);
        if (s.line) {
            auto *line = new QLineSeries;
            line->setName(s.name);
            QPen pen{QColor(QRgb(s.rgb))};
            pen.setWidthF(2.5);
            line->setPen(pen);
            for (int i = 0; i < s.values.size() && i < n; ++i) {
                if (s.isMissing(i))
                    continue;   // no figure: no point
                // Points lying across are (value, slot); upright points are (category index,
                // value).
                if (panel.horizontal)
                    line->append(s.values.at(i), position(i));
                else
                    line->append(i, s.values.at(i));
            }
            QObject::connect(line, &QLineSeries::hovered, view, [&panel, j, n, showTip](const QPointF &p, bool state) {
                // Turns the hovered point back into a category index by rounding its slot
                // coordinate, then undoing the reversal for bars across.
                const int category = panel.horizontal ? n - 1 - qRound(p.y()) : qRound(p.x());
                showTip(state ? chartValueText(panel, j, category) : QString());
            });
            // A line with no points, for example one where every value is missing, is deleted
            // instead of being added.
            if (line->count() > 0)
                lines.append(line);
            else
                delete line;
            continue;
        }
        auto *set = new QBarSet(s.name);
        set->setColor(QColor(QRgb(s.rgb)));
        set->setBorderColor(QColor(QRgb(s.rgb)).darker(130));
        QVector<double> atPosition(n, 0.0);
        // Categories past the end of the series' values keep 0.
        for (int i = 0; i < s.values.size() && i < n; ++i)
            atPosition[position(i)] = s.isMissing(i) ? 0.0 : s.values.at(i);   // a missing figure draws no bar
        for (double v : std::as_const(atPosition))
            *set << v;
        // A bar set reports the hovered slot, which is mapped back to the category index.
        QObject::connect(set, &QBarSet::hovered, view, [&panel, j, n, showTip](bool state, int i) {
            const int category = panel.horizontal ? n - 1 - i : i;
            showTip(state ? chartValueText(panel, j, category) : QString());
        });
        bars->append(set);
    }
    chart->addSeries(bars);

    auto *axisCategories = new QBarCategoryAxis;
    QStringList labels = chartCategoryLabels(panel);
    // Reversed to match the slot order, in which the first category takes the top slot.
    if (panel.horizontal)
        std::reverse(labels.begin(), labels.end());
    axisCategories->append(labels);
    axisCategories->setLabelsFont(chartFont(8));
    axisCategories->setTruncateLabels(false);   // a name is shown whole or not at all, never as "…"
    if (!panel.horizontal) {
        // long or many names are turned, so that none is cut short
        int longest = 0;
        for (const QString &l : std::as_const(labels))
            longest = qMax(longest, int(l.size()));
        // Labels are turned when there are more than 6 categories or when the count times the
        // longest label exceeds 24; for example, 4 names of 7 characters give 28.
        if (n > 6 || n * longest > 24)
            axisCategories->setLabelsAngle(-45);
    }
    chart->addAxis(axisCategories, panel.horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    bars->attachAxis(axisCategories);
    auto *axisValues = new QValueAxis;
    axisValues->setObjectName(QStringLiteral("valueAxis"));
    // Steps are whole only when every series is a count.
    bool whole = true;
    for (const ChartSeries &s : panel.series)
        whole = whole && s.source == ChartSeries::Source::Count;
    const ChartRange range = chartValueRange(panel);
    // Adds 5% headroom on each side that has values. For example, an extent of 0..200 asks for
    // 0..210, which setNiceRange rounds to 0..250 in steps of 50.
    const double margin = 0.05 * (range.high - range.low);
    setNiceRange(axisValues, range.low < 0 ? range.low - margin : 0.0, range.high > 0 ? range.high + margin : 0.0, whole);
    axisValues->setLabelFormat(panel.percent ? QStringLiteral("%.0f%%") : QStringLiteral("%.0f"));
    axisValues->setTitleText(panel.valueTitle);
    axisValues->setTitleFont(chartFont(9));
    axisValues->setLabelsFont(chartFont(8));
    chart->addAxis(axisValues, panel.horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    bars->attachAxis(axisValues);
    for (QLineSeries *line : lines) {
        chart->addSeries(line);
        // the line's points sit over the category centres 0, 1, 2...
        auto *axisLine = new QValueAxis;
        axisLine->setRange(-0.5, n - 0.5);
        axisLine->setVisible(false);
        chart->addAxis(axisLine, panel.horizontal ? Qt::AlignLeft : Qt::AlignBottom);
        line->attachAxis(axisLine);
        line->attachAxis(axisValues);
    }
    return view;
}

} // namespace

ReportChartWindow::ReportChartWindow(const ReportChart &chart, QWidget *parent) : QWidget(parent), m_chart(chart)
{
    setObjectName(QStringLiteral("frmReportChart"));
    setWindowTitle(QStringLiteral("图表 - ") + m_chart.title);
    setFont(chartFont(9));
    auto *layout = new QVBoxLayout(this);
    auto *charts = new QHBoxLayout;
    for (int i = 0; i < m_chart.panels.size(); ++i) {
        // Panels without categories or series get no view, so m_views holds only the views that
        // are shown.
        if (m_chart.panels.at(i).categories.isEmpty() || m_chart.panels.at(i).series.isEmpty())
            continue;
        QChartView *view = makeView(m_chart, i);
        view->setMinimumSize(360, 320);
        const ChartPanel &panel = m_chart.panels.at(i);
        QWidget *place = view;
        if (panel.horizontal) {
            // one line per category, each name whole: the chart grows downwards and scrolls
            view->setMinimumHeight(kChartMargins + kCategoryPitch * int(panel.categories.size()));
            auto *scroll = new QScrollArea(this);
            scroll->setObjectName(QStringLiteral("chartScroll_%1").arg(i));
            scroll->setWidgetResizable(true);
            // The view follows the window's width and scrolls only downwards.
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setWidget(view);
            place = scroll;
        }
        // the projects' chart gets the room; a company total beside it needs less
        charts->addWidget(place, i == 0 ? 3 : 2);
        m_views.append(view);
    }
    layout->addLayout(charts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *save = new QPushButton(QStringLiteral("保存图片"), this);
    save->setObjectName(QStringLiteral("cmdSavePicture"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    buttons->addWidget(save);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, ui::guarded([this] { savePicture(); }));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Opens wider when more than one chart is shown side by side.
    resize(m_views.size() > 1 ? 1300 : 1000, 560);
}

QImage ReportChartWindow::picture()
{
    // each chart whole, also the part of a tall one scrolled out of sight, side by side
    QVector<QImage> parts;
    int width = 0, height = 0;
    for (QWidget *v : std::as_const(m_views)) {
        QImage part = v->grab().toImage();
        part.setDevicePixelRatio(1);   // composed pixel for pixel
        if (part.isNull())
            continue;
        parts.append(part);
        width += part.width();
        height = qMax(height, part.height());
    }
    // Null when no view could be grabbed; writePicture reports this as an empty chart.
    if (parts.isEmpty() || width == 0 || height == 0)
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // The window colour fills the space below parts that are shorter than the tallest.
    image.fill(palette().color(QPalette::Window));
    QPainter p(&image);
    int x = 0;
    for (const QImage &part : std::as_const(parts)) {
        p.drawImage(QPoint(x, 0), part);
        x += part.width();
    }
    return image;
}

bool ReportChartWindow::writePicture(const QString &file, QString *error)
{
    const QImage image = picture();
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("图表为空");
        return false;
    }
    try {
        // The callback encodes the image as PNG into the device that writeOutputFile provides.
        // Failures that come out as output::OutputFailure are caught below and passed on as error.
        output::writeOutputFile(file, [&image](QIODevice &device, const QString &) {
            if (!image.save(&device, "PNG"))
                throw output::FileError{QStringLiteral("无法生成图片")};
        });
    } catch (const output::OutputFailure &e) {
        if (error)
            *error = e.reason;
        return false;
    }
    return true;
}

QString ReportChartWindow::savePicture()
{
    // The name offered is the chart title, an underscore, today's date as yyyyMMdd and ".png".
    const QString name = ui::dialogs().saveFileName(
        m_chart.title + QLatin1Char('_') + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
            QStringLiteral(".png"),
        QStringLiteral("PNG 图片|*.png"), QStringLiteral("保存图片"));
    // Cancelling the dialog or declining to replace a file returns an empty string without
    // writing.
    if (name.isEmpty())
        return QString();
    QString file = name;
    // The extension check ignores case, so "a.PNG" is kept as it is.
    if (!file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        file += QStringLiteral(".png");
    if (!ui::replaceAccepted(file))
        return QString();
    QString error;
    if (!writePicture(file, &error)) {
        ui::dialogs().message(QStringLiteral("图片保存失败：") + QDir::toNativeSeparators(file) + QStringLiteral("\n") + error,
                              QStringLiteral("系统提示"), ui::Icon::Warning);
        return QString();
    }
    ui::dialogs().message(QStringLiteral("图片已保存：") + QDir::toNativeSeparators(file), QStringLiteral("系统提示"),
                          ui::Icon::Information);
    return file;
}

ReportChartWindow *showReportChart(const ReportChart &chart, QWidget *owner)
{
    auto *w = new ReportChartWindow(chart, owner);
    // Qt::Window makes the widget a top-level window even though it has an owner, and
    // WA_DeleteOnClose frees it when it closes.
    w->setWindowFlag(Qt::Window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
}

} // namespace reports
