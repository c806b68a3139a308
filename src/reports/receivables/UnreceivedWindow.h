#pragma once
// 项目应收未收款明细表: unpaid receivables per customer of the ticked projects up to a cut-off month,
// with their ageing; a figure drills down to the billing lines behind it in a floating panel.
#include "reports/frame/ReportFrame.h"
#include "reports/receivables/CutOffPickers.h"
#include "reports/receivables/UnreceivedDetail.h"
#include "reports/receivables/UnreceivedEngine.h"

#include <QDate>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

namespace reports {

class UnreceivedWindow final : public ReportFrame {
    Q_OBJECT
public:
    explicit UnreceivedWindow(QWidget *parent = nullptr);

    // The header rows of the report grid (at load).
    void SetUpUnreceivedGrid();
    // The run of 统计 for the ticked projects, in tree order.
    void FillUnreceivedGrid(const QStringList &projectCodes);
    // Writes the grid to a workbook and shows the success message; throws when writing fails.
    void ExportUnreceivedSheet(const QString &fileName);

    // The drill-down: a click on the report grid's current cell, and on the button over it.
    void gridClicked();
    void drillDownClicked();
    // Fill the detail panel's list.
    void ShowItemDetail(const QString &projectCode, const QString &customer, const QString &setQuery);
    void ShowAgeingDetail(const QString &projectCode, const QString &customer, const QString &setQuery,
                          const QString &groupTitle);
    void closeDetailPanel();
    // 催缴通知: the payment reminders of the run the grid holds (its ticked projects and cut-off) in
    // the reminders window, opened beside this one.
    void remindersClicked();

    // The cut-off as the year picker and the month list show it now.
    CutOff cutOff() const;
    // The cut-off of the figures the grid holds (export, drill-down, print and chart follow it).
    const CutOff &runCutOff() const { return m_runCutOff; }
    // The row last highlighted by a click (0 before the first).
    int highlightedRow() const { return m_highlightedRow; }

    // The date of the export's name and sheet; today unless set (tests fix it).
    void setTodayProvider(std::function<QDate()> today) { m_today = std::move(today); }

protected:
    void setUpGrid() override { SetUpUnreceivedGrid(); }
    void runReport(const QStringList &projectCodes) override { FillUnreceivedGrid(projectCodes); }
    QString defaultExportName() const override;
    PrintHeading printHeading() const override;
    void exportReport(const QString &fileName) override { ExportUnreceivedSheet(fileName); }
    ReportChart reportChart() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildPeriodControls();
    void buildDrillDown();
    void placeDetailPanel();
    void placeDrillButton();
    void hideDrillButton();
    void showDetail(const std::function<void(ui::GridData &)> &fill);
    void selectDetailLine(int row);
    UnreceivedEngine engine() const;
    UnreceivedDetail detail() const;

    CutOffPickers m_cutOff;
    QPushButton *m_command10 = nullptr;
    QPushButton *m_reminders = nullptr;
    QFrame *m_picture6 = nullptr;
    QLabel *m_panelTitle = nullptr;   // Label1(4)
    QLabel *m_closeImage = nullptr;   // Image1(0)
    ui::FlexGrid *m_detailGrid = nullptr;

    int m_highlightedRow = 0;
    int m_buttonRow = -1, m_buttonCol = -1;   // the cell Command10 stands over
    bool m_panelDragging = false;
    int m_panelDragX = 0, m_panelDragY = 0;   // twips

    CutOff m_runCutOff;   // the cut-off of the figures in the grid
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };
};

} // namespace reports
