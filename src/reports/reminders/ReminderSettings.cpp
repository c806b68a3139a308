/*
 * Reads and writes the reminder settings as one section of the settings file, through the db
 * section reader and writer. Reading starts from a default-constructed ReminderSettings and
 * replaces only the values it finds, so a missing key keeps its default. Writing hands over all
 * three keys of the section in one call.
 */
#include "reports/reminders/ReminderSettings.h"

#include "db/ConnectionString.h"

namespace reports {

namespace {
const QString kSection = QStringLiteral("催缴通知");
const QString kCompany = QStringLiteral("CompanyName");
const QString kContact = QStringLiteral("ContactLine");
const QString kDays = QStringLiteral("PaymentDays");
} // namespace

QString ReminderSettings::defaultCompanyName()
{
    return QStringLiteral("青岚湾物业");
}

QString ReminderSettings::defaultContactLine()
{
    return QStringLiteral("如有疑问，请到{项目}物业服务中心查询。");
}

QString ReminderSettings::contactLineFor(const QString &projectName) const
{
    // Works on a copy because the method is const and QString::replace changes the string it is
    // called on; every occurrence of the placeholder is replaced.
    QString line = contactLine;
    return line.replace(QStringLiteral("{项目}"), projectName);
}

ReminderSettings readReminderSettings()
{
    ReminderSettings s;
    // the reader of every other section: the user's file over the system-wide one, in any of the
    // encodings a settings file may have
    const QMap<QString, QString> v = db::readSettingsSection(kSection).values;
    // The values map is searched with lower-cased keys, so these lookups go by the lower-case form
    // of CompanyName and the other keys.
    if (v.contains(kCompany.toLower()))
        s.companyName = v.value(kCompany.toLower());
    if (v.contains(kContact.toLower()))
        s.contactLine = v.value(kContact.toLower());
    // A day count that does not parse, is negative or is over kMaxPaymentDays is ignored and the
    // default of 15 stays: "400" and "-1" both leave 15, while "0" is taken.
    bool ok = false;
    const int days = v.value(kDays.toLower()).toInt(&ok);
    if (ok && days >= 0 && days <= ReminderSettings::kMaxPaymentDays)
        s.paymentDays = days;
    return s;
}

bool writeReminderSettings(const ReminderSettings &s)
{
    return db::writeSettingsSection(
        db::settingsFilePath(), kSection,
        {{kCompany, s.companyName}, {kContact, s.contactLine}, {kDays, QString::number(s.paymentDays)}},
        {kCompany, kContact, kDays});
}

} // namespace reports
