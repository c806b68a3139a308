#include "reports/output/ReportChartWindow.h"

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
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

namespace reports {

namespace {

QFont chartFont(double points, bool bold = false)
{
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// A value axis from 0 with about five round steps (whole ones for counts), so its labels read well.
void setNiceRange(QValueAxis *axis, double top, bool whole)
{
    if (top <= 0)
        top = 1;
    const double raw = top / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * magnitude;
    for (double m : {1.0, 2.0, 5.0})
        if (m * magnitude >= raw) {
            step = m * magnitude;
            break;
        }
    if (whole)
        step = std::max(1.0, std::round(step));
    const int steps = int(std::ceil(top / step - 1e-9));
    axis->setRange(0, steps * step);
    axis->setTickCount(steps + 1);
}

// "青岚湾花园(在管)" -> "青岚湾花园": the axis has little room; the tooltip shows the whole text.
QString axisLabel(const QString &category)
{
    const int open = category.lastIndexOf(QLatin1Char('('));
    return open > 0 && category.endsWith(QLatin1Char(')')) ? category.left(open) : category;
}

QChartView *makeView(const ReportChart &report, int index)
{
    const ChartPanel &panel = report.panels.at(index);
    auto *chart = new QChart;
    chart->setTitle(index == 0 ? report.title + QLatin1Char('\n') + panel.title : panel.title);
    chart->setTitleFont(chartFont(11, true));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(chartFont(9));
    chart->setAnimationOptions(QChart::NoAnimation);

    auto *view = new QChartView(chart);
    view->setObjectName(QStringLiteral("chartView_%1").arg(index));
    view->setRenderHint(QPainter::Antialiasing);

    QAbstractBarSeries *bars = panel.stacked ? static_cast<QAbstractBarSeries *>(new QStackedBarSeries)
                                             : static_cast<QAbstractBarSeries *>(new QBarSeries);
    double top = 0;
    QVector<double> stackTop(panel.categories.size(), 0.0);
    QVector<QLineSeries *> lines;
    for (int j = 0; j < panel.series.size(); ++j) {
        const ChartSeries &s = panel.series.at(j);
        if (s.line) {
            auto *line = new QLineSeries;
            line->setName(s.name);
            QPen pen{QColor(QRgb(s.rgb))};
            pen.setWidthF(2.5);
            line->setPen(pen);
            for (int i = 0; i < s.values.size(); ++i) {
                line->append(i, s.values.at(i));
                top = qMax(top, s.values.at(i));
            }
            QObject::connect(line, &QLineSeries::hovered, view, [view, &panel, j](const QPointF &p, bool state) {
                const QString text = state ? chartValueText(panel, j, qRound(p.x())) : QString();
                view->setToolTip(text);
                if (state)
                    QToolTip::showText(QCursor::pos(), text, view);
            });
            lines.append(line);
            continue;
        }
        auto *set = new QBarSet(s.name);
        set->setColor(QColor(QRgb(s.rgb)));
        set->setBorderColor(QColor(QRgb(s.rgb)).darker(130));
        for (int i = 0; i < s.values.size(); ++i) {
            *set << s.values.at(i);
            if (panel.stacked)
                stackTop[i] += qMax(0.0, s.values.at(i));
            else
                top = qMax(top, s.values.at(i));
        }
        QObject::connect(set, &QBarSet::hovered, view, [view, &panel, j](bool state, int i) {
            const QString text = state ? chartValueText(panel, j, i) : QString();
            view->setToolTip(text);
            if (state)
                QToolTip::showText(QCursor::pos(), text, view);
        });
        bars->append(set);
    }
    for (double v : stackTop)
        top = qMax(top, v);
    chart->addSeries(bars);

    auto *axisX = new QBarCategoryAxis;
    QStringList labels;
    // the axis drops repeated names, which would shift every later label
    for (const QString &c : panel.categories) {
        QString label = labels.contains(axisLabel(c)) ? c : axisLabel(c);
        for (int n = 2; labels.contains(label); ++n)
            label = c + QStringLiteral(" (%1)").arg(n);
        labels << label;
    }
    axisX->append(labels);
    axisX->setLabelsFont(chartFont(8));
    // long or many names are turned, so that none is cut short
    int longest = 0;
    for (const QString &l : std::as_const(labels))
        longest = qMax(longest, int(l.size()));
    if (panel.categories.size() > 6 || panel.categories.size() * longest > 24)
        axisX->setLabelsAngle(-45);
    chart->addAxis(axisX, Qt::AlignBottom);
    bars->attachAxis(axisX);
    auto *axisY = new QValueAxis;
    bool whole = true;
    for (const ChartSeries &s : panel.series)
        whole = whole && s.source == ChartSeries::Source::Count;
    setNiceRange(axisY, top * 1.05, whole);
    axisY->setLabelFormat(panel.percent ? QStringLiteral("%.0f%%") : QStringLiteral("%.0f"));
    axisY->setTitleText(panel.valueTitle);
    axisY->setTitleFont(chartFont(9));
    axisY->setLabelsFont(chartFont(8));
    chart->addAxis(axisY, Qt::AlignLeft);
    bars->attachAxis(axisY);
    for (QLineSeries *line : lines) {
        chart->addSeries(line);
        // the line's points sit over the category centres 0, 1, 2...
        auto *axisLine = new QValueAxis;
        axisLine->setRange(-0.5, panel.categories.size() - 0.5);
        axisLine->setVisible(false);
        chart->addAxis(axisLine, Qt::AlignBottom);
        line->attachAxis(axisLine);
        line->attachAxis(axisY);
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
        if (m_chart.panels.at(i).categories.isEmpty() || m_chart.panels.at(i).series.isEmpty())
            continue;
        QChartView *view = makeView(m_chart, i);
        view->setMinimumSize(360, 320);
        // the projects' chart gets the room; a company total beside it needs less
        charts->addWidget(view, i == 0 ? 3 : 2);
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
    resize(m_views.size() > 1 ? 1300 : 1000, 560);
}

QImage ReportChartWindow::picture()
{
    QRect area;
    for (QWidget *v : std::as_const(m_views))
        area = area.united(v->geometry());
    if (area.isEmpty())
        return QImage();
    return grab(area).toImage();
}

bool ReportChartWindow::writePicture(const QString &file, QString *error)
{
    const QImage image = picture();
    QSaveFile out(file);
    bool ok = !image.isNull() && out.open(QIODevice::WriteOnly) && image.save(&out, "PNG") && out.commit();
    if (!ok && error)
        *error = image.isNull() ? QStringLiteral("图表为空") : out.errorString();
    return ok;
}

QString ReportChartWindow::savePicture()
{
    const QString name = ui::dialogs().saveFileName(
        m_chart.title + QLatin1Char('_') + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
            QStringLiteral(".png"),
        QStringLiteral("PNG 图片|*.png"), QStringLiteral("保存图片"));
    if (name.isEmpty())
        return QString();
    QString file = name;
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
    w->setWindowFlag(Qt::Window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
}

} // namespace reports
