#include "reports/reminders/ReminderSettings.h"

#include "db/ConnectionString.h"
#include "db/IniSection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    QString line = contactLine;
    return line.replace(QStringLiteral("{项目}"), projectName);
}

ReminderSettings readReminderSettings()
{
    ReminderSettings s;
    QFile f(db::settingsFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return s;
    const QMap<QString, QString> v = db::ini::readSection(QString::fromUtf8(f.readAll()), kSection);
    if (v.contains(kCompany.toLower()))
        s.companyName = v.value(kCompany.toLower());
    if (v.contains(kContact.toLower()))
        s.contactLine = v.value(kContact.toLower());
    bool ok = false;
    const int days = v.value(kDays.toLower()).toInt(&ok);
    if (ok && days >= 0 && days <= ReminderSettings::kMaxPaymentDays)
        s.paymentDays = days;
    return s;
}

bool writeReminderSettings(const ReminderSettings &s)
{
    const QString path = db::settingsFilePath();
    QString old;
    QFile f(path);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            return false;
        old = QString::fromUtf8(f.readAll());
        f.close();
    }
    const QString text = db::ini::replaceInSection(
        old, kSection, {{kCompany, s.companyName}, {kContact, s.contactLine}, {kDays, QString::number(s.paymentDays)}},
        {kCompany, kContact, kDays});
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace reports
