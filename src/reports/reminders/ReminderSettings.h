#pragma once
// What the payment reminders print besides the figures: the company's name, the contact line of the
// project (with "{项目}" standing for the project's name) and the days given to pay. Kept in the
// per-user settings file, section "催缴通知", beside the connection settings; a missing or unreadable
// value is its default.
#include <QString>

namespace reports {

struct ReminderSettings {
    QString companyName = defaultCompanyName();
    QString contactLine = defaultContactLine();
    int paymentDays = kDefaultPaymentDays;

    static constexpr int kDefaultPaymentDays = 15;
    static constexpr int kMaxPaymentDays = 365;
    static QString defaultCompanyName();
    static QString defaultContactLine();

    // The contact line of a project: "{项目}" replaced by its name.
    QString contactLineFor(const QString &projectName) const;
};

ReminderSettings readReminderSettings();
// Writes the section whole (the other sections of the file are kept); false when the file cannot be
// written, the old file then stays as it was.
bool writeReminderSettings(const ReminderSettings &s);

} // namespace reports
