#pragma once
// 催缴通知单: the customers of the ticked projects who owe property fee up to a cut-off, narrowed by
// months owed and amount, listed as the register of the batch (the grid); their notices are shown in a
// print preview (and printed from it), written as one PDF, and the register exported as .xlsx or CSV.
// The receivable window hands its run over (takeRun).
#include "reports/frame/ReportFrame.h"
#include "reports/receivables/CutOffPickers.h"
#include "reports/reminders/ReminderEngine.h"
#include "reports/reminders/ReminderPrint.h"

#include <QDate>
#include <functional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPrintPreviewDialog;
class QSpinBox;

namespace reports {

class RemindersWindow final : public ReportFrame {
    Q_OBJECT
public:
    explicit RemindersWindow(QWidget *parent = nullptr);

    CutOff cutOff() const;
    // Ticks exactly the given projects, sets the cut-off and runs (the receivable window's 催缴通知).
    void takeRun(const QStringList &projectCodes, const CutOff &cut);

    // The buttons of the window's own.
    void previewNotices();   // cmdNoticePreview: print preview of the notices, printed from there
    void exportNoticesPdf(); // cmdNoticePdf
    void exportRegisterCsv();// cmdRegisterCsv
    void editSettings();     // cmdSettings

    // What the run the grid holds prints on its notices.
    NoticeIssue runIssue() const;
    void setTodayProvider(std::function<QDate()> today) { m_today = std::move(today); }

protected:
    void setUpGrid() override;
    bool runInputsAccepted() override;
    void runReport(const QStringList &projectCodes) override;
    QString defaultExportName() const override;
    void exportReport(const QString &fileName) override;
    PrintHeading printHeading() const override;

private:
    void updateButtons();
    bool hasNotices() const;

    CutOffPickers m_cutOff;
    QSpinBox *m_minMonths = nullptr;
    QLineEdit *m_minAmount = nullptr;
    QPushButton *m_preview = nullptr, *m_pdf = nullptr, *m_csv = nullptr, *m_settings = nullptr;
    CutOff m_runCut;
    ReminderFilter m_runFilter;
    ReminderFilter m_inputFilter;
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };
};

} // namespace reports
