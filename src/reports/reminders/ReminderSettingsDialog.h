#pragma once
// 催缴通知设置: the company's name, the contact line and the days given to pay, as the notices print
// them; saved to the per-user settings on 确定.
#include "reports/reminders/ReminderSettings.h"

#include <QDialog>

class QLineEdit;
class QSpinBox;

namespace reports {

class ReminderSettingsDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ReminderSettingsDialog(QWidget *parent = nullptr);

    ReminderSettings values() const;
    void setValues(const ReminderSettings &s);
    // 确定: checks and saves; the dialog closes only when the settings were written.
    void save();

private:
    QLineEdit *m_company = nullptr;
    QLineEdit *m_contact = nullptr;
    QSpinBox *m_days = nullptr;
};

} // namespace reports
