/*
 * Edits the reminder settings in a modal dialog. The constructor fills the three fields from the
 * saved settings. 恢复默认 refills the fields from a default-constructed ReminderSettings without
 * saving anything. 确定 runs save(), which reads the fields back through values(), refuses an empty
 * company name and writes the section. The dialog is accepted only after a successful write, and
 * 取消 rejects it without touching the file.
 */
#include "reports/reminders/ReminderSettingsDialog.h"

#include "db/ConnectionString.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace reports {

ReminderSettingsDialog::ReminderSettingsDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm催缴通知设置"));
    setWindowTitle(QStringLiteral("催缴通知设置"));
    setModal(true);
    auto *form = new QFormLayout;
    m_company = new QLineEdit(this);
    m_company->setObjectName(QStringLiteral("txtCompany"));
    m_company->setMaxLength(60);
    m_contact = new QLineEdit(this);
    m_contact->setObjectName(QStringLiteral("txtContact"));
    m_contact->setMaxLength(200);
    m_contact->setMinimumWidth(420);
    m_days = new QSpinBox(this);
    m_days->setObjectName(QStringLiteral("txtPaymentDays"));
    // The range is the one readReminderSettings accepts, so a value saved from here is never
    // dropped back to the default on the next read.
    m_days->setRange(0, ReminderSettings::kMaxPaymentDays);
    m_days->setSuffix(QStringLiteral(" 天"));
    form->addRow(QStringLiteral("公司名称："), m_company);
    form->addRow(QStringLiteral("联系方式："), m_contact);
    auto *hint = new QLabel(QStringLiteral("“{项目}”打印为通知单所属项目的名称。"), this);
    hint->setObjectName(QStringLiteral("lblContactHint"));
    form->addRow(QString(), hint);
    form->addRow(QStringLiteral("缴费期限："), m_days);

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto *defaults = new QPushButton(QStringLiteral("恢复默认"), this);
    defaults->setObjectName(QStringLiteral("cmdDefaults"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, ui::guarded([this] { save(); }));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only the fields change here; nothing reaches the file until 确定 succeeds.
    connect(defaults, &QPushButton::clicked, this, [this] { setValues(ReminderSettings{}); });
    // The fields open with the saved values, or with the defaults for any value that is missing or
    // out of range.
    setValues(readReminderSettings());
}

ReminderSettings ReminderSettingsDialog::values() const
{
    ReminderSettings s;
    // Both texts are trimmed, so a company name made only of blanks counts as empty in save().
    s.companyName = m_company->text().trimmed();
    s.contactLine = m_contact->text().trimmed();
    s.paymentDays = m_days->value();
    return s;
}

void ReminderSettingsDialog::setValues(const ReminderSettings &s)
{
    m_company->setText(s.companyName);
    m_contact->setText(s.contactLine);
    m_days->setValue(s.paymentDays);
}

void ReminderSettingsDialog::save()
{
    const ReminderSettings s = values();
    // An empty name is refused and focus moves to its field; an empty contact line is allowed and
    // saved as it is.
    if (s.companyName.isEmpty()) {
        ui::dialogs().message(QStringLiteral("请输入公司名称！"), QStringLiteral("系统提示"), ui::Icon::Information);
        m_company->setFocus();
        return;
    }
    // On a failed write the dialog stays open with the entered values, and the message names the
    // settings file path.
    if (!writeReminderSettings(s)) {
        ui::dialogs().message(QStringLiteral("无法保存设置：") + db::settingsFilePath(), QStringLiteral("系统提示"),
                              ui::Icon::Warning);
        return;
    }
    accept();
}

} // namespace reports
