#pragma once
// 项目欠费趋势表: the property fee owed at the end of each of a run of months, per ticked project and
// for the company, on the report frame; the chart draws it as lines, the export adds a line chart.
#include "reports/arrears/ArrearsEngine.h"
#include "reports/frame/ReportFrame.h"
#include "reports/receivables/CutOffPickers.h"

#include <QDate>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;

namespace reports {

class ArrearsWindow final : public ReportFrame {
    Q_OBJECT
public:
    explicit ArrearsWindow(QWidget *parent = nullptr);

    // The months as the pickers show them now.
    ArrearsPeriod period() const;
    // The grid of the last run as the engine gave it (the code column shown).
    const ui::GridData &runGrid() const { return m_runGrid; }
    // cmdCsv "导出CSV": the run's grid with its code column, UTF-8 with the byte-order mark.
    void exportCsv();
    void setTodayProvider(std::function<QDate()> today) { m_today = std::move(today); }

protected:
    void setUpGrid() override;
    void runReport(const QStringList &projectCodes) override;
    QString defaultExportName() const override;
    void exportReport(const QString &fileName) override;
    PrintHeading printHeading() const override;
    ReportChart reportChart() const override;

private:
    void showGrid(const ui::GridData &g);

    CutOffPickers m_cutOff;
    QSpinBox *m_months = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_csv = nullptr;
    ArrearsPeriod m_runPeriod;
    ui::GridData m_runGrid;
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };
};

} // namespace reports
