#pragma once
// The chart window of a report (图表): one chart per panel of a ReportChart, figures shown on hover,
// and a button that saves the picture as PNG.
//
// Control names (objectName): frmReportChart; chartView_<panel index> (QChartView); cmdSavePicture
// "保存图片"; cmdClose "关闭".
#include "reports/output/ReportChart.h"

#include <QImage>
#include <QVector>
#include <QWidget>

namespace reports {

class ReportChartWindow final : public QWidget {
    Q_OBJECT
public:
    explicit ReportChartWindow(const ReportChart &chart, QWidget *parent = nullptr);

    const ReportChart &chart() const { return m_chart; }
    // The windows' charts as one picture.
    QImage picture();
    // Asks for a file name (ui::dialogs().saveFileName) and writes the picture there as PNG, whole or not
    // at all; reports a failure. Returns the file written, or empty.
    QString savePicture();
    // Writes the picture to `file` as PNG through a temporary file; false when it cannot.
    bool writePicture(const QString &file, QString *error = nullptr);

private:
    ReportChart m_chart;
    QVector<QWidget *> m_views;
};

// Opens a chart window for `chart` over `owner` (closed with it).
ReportChartWindow *showReportChart(const ReportChart &chart, QWidget *owner);

} // namespace reports
