#pragma once
// 项目经营分析台账: the operations analysis ledger of the ticked projects over a range of months.
#include "reports/ledger/LedgerEngine.h"
#include "reports/frame/ReportFrame.h"

#include <QDate>
#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;

namespace reports {

class LedgerWindow final : public ReportFrame {
    Q_OBJECT
public:
    explicit LedgerWindow(QWidget *parent = nullptr);

    // The period the controls show now (year of DTPicker1, Combo1, Combo2).
    LedgerPeriod period() const;
    // Computes the ledger of the given projects into the grid (what 统计 runs after its checks).
    void FillLedger(const QStringList &projectCodes);
    // Writes the grid to a workbook and shows the success message; throws when writing fails.
    void ExportLedgerSheet(const QString &fileName);

    // The date the sheet and the export name use; today unless set (tests fix it).
    void setTodayProvider(std::function<QDate()> today) { m_today = std::move(today); }
    // How the figures are computed; a few grouped statements unless set.
    void setFigures(std::shared_ptr<LedgerFigures> figures) { m_figures = std::move(figures); }

protected:
    void setUpGrid() override;
    bool runInputsAccepted() override;
    void runReport(const QStringList &projectCodes) override { FillLedger(projectCodes); }
    QString defaultExportName() const override;
    PrintHeading printHeading() const override;
    void exportReport(const QString &fileName) override { ExportLedgerSheet(fileName); }
    ReportChart reportChart() const override;

private:
    void buildPeriodControls();
    void refuseEndBeforeStart();

    QDateEdit *m_year = nullptr;     // DTPicker1
    QComboBox *m_from = nullptr;     // Combo1
    QComboBox *m_to = nullptr;       // Combo2
    LedgerPeriod m_runPeriod;   // the period of the figures in the grid
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };
    std::shared_ptr<LedgerFigures> m_figures = makeLedgerFigures(LedgerMethod::SetBased);
};

} // namespace reports
