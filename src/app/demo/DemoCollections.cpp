// Customers that show what the collections reports are for: one who pays every month, but only after
// the month has ended (the arrears trend moves with him), and customers owing the last 1, 3 and 14
// months (payment reminders with the default three months or more reach two of them).
#include "demo/DemoGenerator.h"

#include <algorithm>

namespace demo {

void Generator::collectionExamples()
{
    const Project *home = nullptr;
    for (const Project &p : m_projects)
        if (!home && p.status == QStringLiteral("在管") && p.hasOperations && !p.ended)
            home = &p;
    if (!home)
        return;
    struct Example {
        const char *name;
        double monthly;
        int unpaidMonths;   // the latest months left unpaid
        bool late;          // the months before are paid on the 10th of the following month
    };
    const Example examples[] = {
        {"林晓燕", 268.50, 0, true},
        {"陈立新", 356.40, 1, false},
        {"王海燕", 412.75, 3, false},
        {"刘建国", 298.00, 14, false},
    };
    int serial = 9000;
    for (const Example &e : examples) {
        const QString name = QString::fromUtf8(e.name);
        const QString number = QStringLiteral("HT%1-%2").arg(home->number, 3, 10, QLatin1Char('0')).arg(++serial);
        const QDate start = m_lastMonth.addMonths(-17);
        insert(QStringLiteral("合同信息"),
               {number, QStringLiteral("01"), QStringLiteral("履行中"), home->code, name,
                QString(name + QStringLiteral("物业服务合同")), QStringLiteral("8栋%1室").arg(serial - 8900),
                e.monthly / 2.5, date(start), date(m_lastMonth.addYears(2).addDays(-1))});
        // 18 months billed, the current one included
        for (QDate m = std::max(start, m_firstMonth); m <= m_lastMonth; m = m.addMonths(1)) {
            const int age = int((m_lastMonth.year() - m.year()) * 12 + m_lastMonth.month() - m.month());
            QVariant received;
            if (age >= e.unpaidMonths) {
                QDate paid = e.late ? m.addMonths(1).addDays(9) : m.addDays(4);
                if (paid > m_today)
                    paid = e.late && m_today >= m.addMonths(1) ? m_today : QDate();
                if (paid.isValid())
                    received = date(paid);
            }
            insert(QStringLiteral("WYZJ"), {number, m.toString(QStringLiteral("yyyyMM")), e.monthly, item::PropertyFee, received});
        }
    }
}

} // namespace demo
