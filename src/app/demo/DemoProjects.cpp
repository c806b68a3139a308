// Management projects, their operations rows and editing locks.
#include "demo/DemoGenerator.h"

#include <cmath>

namespace demo {

namespace {
// Rounds to four decimals, for example 12345.678912 → round(123456789.12) / 10000 = 12345.6789.
double area4(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

// The result indexes m_codeEntries[0] in operationsRows; a value outside the listed kinds falls
// through to 0.
int kindIndex(ProjectKind k)
{
    switch (k) {
    case ProjectKind::Residential: return 0;
    case ProjectKind::Commercial: return 1;
    case ProjectKind::Office: return 2;
    case ProjectKind::Park: return 3;
    case ProjectKind::Apartment: return 4;
    }
    return 0;
}

// The validity class the operations entry stores when it saves a row.
QString validityText(const QDate &end, const QDate &today)
{
    // Any end date before today is expired, whatever the day difference.
    if (today > end)
        return QStringLiteral("已到期");
    // Counts calendar months and ignores the day: for an end of 2025-03-01 and today 2024-12-31
    // this gives 12 + 3 − 12 = 3, so the row counts as not due soon even though under three months
    // remain.
    const int months = (end.year() - today.year()) * 12 + end.month() - today.month();
    return months >= 3 ? QStringLiteral("未到期") : QStringLiteral("3个月内到期");
}

QString englishName(int number)
{
    static const char *names[] = {"Qinglan Bay Garden", "Cuihu Tiandi", "Financial Center Tower", "Binjiang Science Park",
                                  "Jinxiu Huating", "West Lake Commercial Plaza", "Yunqi Industrial Park",
                                  "Nanshan Apartments", "Donghu Mingyuan", "Bauhinia International Center"};
    // Only projects 1 to 10 have an English name; later numbers get an empty text, which
    // projects() writes as NULL.
    return number <= 10 ? QString::fromLatin1(names[number - 1]) : QString();
}
} // namespace

Project Generator::makeProject(int number)
{
    // Each project draws from its own stream (1000 + number), so its values stay the same whatever
    // other projects are generated.
    Rng rng(m_spec.seed, 1000 + quint64(number));
    const ProjectName pn = projectName(number - 1);
    Project p;
    p.number = number;
    p.code = QString::number(number);
    p.name = pn.name;
    p.kind = pn.kind;
    // every tenth project from the 8th on is run by the department of the project before it
    const int deptOf = number % 10 == 8 ? number - 1 : number;
    // Zero-padded to three digits: project 7 gives "02007", and project 18 takes project 17's
    // department, "02017".
    p.deptCode = QStringLiteral("02%1").arg(deptOf, 3, 10, QLatin1Char('0'));
    // The last digit picks the status: 5 and 6 get "撤管" (6 also ends), 9 is left with an empty
    // status, and every other digit gets "在管".
    switch (number % 10) {
    case 5: p.status = QStringLiteral("撤管"); break;
    case 6: p.status = QStringLiteral("撤管"); p.ended = true; break;
    case 9: p.hasOperations = false; break;   // just set up: no status, no operations data yet
    default: p.status = QStringLiteral("在管"); break;
    }
    // Starts on the first day of a random month, 3 to 10 years before this year.
    p.start = QDate(m_today.year() - rng.range(3, 10), rng.range(1, 12), 1);
    // A withdrawn project's last month is 6 to 18 months earlier than everyone else's.
    p.lastMonth = p.status == QStringLiteral("撤管") ? m_lastMonth.addMonths(-rng.range(6, 18)) : m_lastMonth;
    return p;
}

void Generator::projects()
{
    static const QStringList banks = {QStringLiteral("中国工商银行杭州分行"), QStringLiteral("招商银行杭州分行"),
                                      QStringLiteral("中国建设银行上海分行"), QStringLiteral("交通银行苏州分行")};
    for (Project &p : m_projects) {
        p.managerName = m_deptManagers[p.deptCode];
        // A second stream (2000 + number) is kept apart from makeProject's; operationsRows goes on
        // drawing from this same rng, so adding a draw here shifts every operations value.
        Rng rng(m_spec.seed, 2000 + quint64(p.number));
        QString account;
        for (int i = 0; i < 19; ++i)
            account += QChar(u'0' + rng.range(0, 9));
        const QString bank = rng.pick(banks);
        const QString address = streetAddress(rng);
        const QString phone = QStringLiteral("0571-8%1").arg(rng.range(1000000, 9999999));
        const QString repairPhone = QStringLiteral("0571-8%1").arg(rng.range(1000000, 9999999));
        const double buildingArea = rng.uniform(3, 30);
        const QString description = QStringLiteral("总建筑面积约%1万平方米。\r\n").arg(buildingArea, 0, 'f', 1)
                                    + QStringLiteral("%1年%2月起由本公司提供物业服务。").arg(p.start.year()).arg(p.start.month());
        // 0 for residential, 2 for apartments, 1 for every other kind.
        const int commercial = p.kind == ProjectKind::Residential ? 0 : p.kind == ProjectKind::Apartment ? 2 : 1;
        // The remainder by 3 gives 1, 0 or NULL for numbers like 3, 4 and 5 in turn.
        const QVariant interfaceCalls = p.number % 3 == 0 ? QVariant(1) : p.number % 3 == 1 ? QVariant(0) : QVariant();
        insert(QStringLiteral("设置管理处"),
               {p.code, p.name, englishName(p.number).isEmpty() ? QVariant() : QVariant(englishName(p.number)),
                p.managerName, phone, repairPhone, p.deptCode, phone, phone, QVariant(), description, date(p.start),
                p.ended ? QVariant(date(p.lastMonth.addMonths(1).addDays(-1))) : QVariant(), address, QVariant(),
                p.number % 2 ? 1.0 : 0.5, QStringLiteral("青岚湾物业有限公司"), QString(bank + QLatin1Char(' ') + account), account,
                address, QString(address + p.name), p.status.isEmpty() ? QVariant() : QVariant(p.status), commercial,
                interfaceCalls, QStringLiteral("1001"), stamp()});
        // Projects ending in 9 get no operations rows.
        if (p.hasOperations)
            operationsRows(p, rng);
        // Lock rows go only to projects ending in 1 (locked, 1) or 3 (unlocked, 0).
        if (p.number % 10 == 1 || p.number % 10 == 3)
            insert(QStringLiteral("房产信息编辑设定"), {p.code, p.number % 10 == 1 ? 1 : 0, stamp(),
                                                        QStringLiteral("张伟"), QStringLiteral("1001"), stamp()});
    }
}

void Generator::operationsRows(const Project &p, Rng &rng)
{
    // Only projects ending in 2 get a second contract, and its category is always 1.
    const int rows = p.number % 10 == 2 ? 2 : 1;   // a second master contract of another category
    for (int r = 0; r < rows; ++r) {
        const int category = r == 0 ? kindIndex(p.kind) : 1;
        QVariant building, lettable, let, vacant;
        if (p.number % 10 != 4) {   // one project without areas
            // Nested shares keep the areas ordered: lettable is 85–95% of building and let is
            // 70–98% of lettable, so vacant never goes below zero.
            const double b = area4(rng.uniform(30000, 300000));
            const double l = area4(b * rng.uniform(0.85, 0.95));
            const double t = area4(l * rng.uniform(0.70, 0.98));
            building = b;
            lettable = l;
            let = t;
            vacant = area4(l - t);
        }
        QDate end;
        const QDate thisMonth(m_today.year(), m_today.month(), 1);
        // An "在"-less status or a number divisible by 3 ends 1–300 days ago. A number leaving 1
        // ends on the last day of the second or third month ahead: in May, a draw of 1 gives 07-01
        // − 1 day = 06-30, which validityText reports as due within three months.
        if (!p.status.startsWith(QStringLiteral("在")) || p.number % 3 == 0)
            end = m_today.addDays(-rng.range(1, 300));
        else if (p.number % 3 == 1)
            end = thisMonth.addMonths(rng.range(1, 2) + 1).addDays(-1);   // ends within three months
        else
            end = m_today.addYears(rng.range(1, 4));
        // The second contract starts 18 months after the project's start.
        const QDate start = p.start.addMonths(r * 18);
        QStringList prices;
        for (int k = 0, n = rng.range(1, 2); k < n; ++k) {
            const bool homes = p.kind == ProjectKind::Residential || p.kind == ProjectKind::Apartment;
            // Homes get 2.00–4.20 and other kinds 6.00–15.00, in steps of 0.10.
            const int tenths = homes ? rng.range(0, 22) : rng.range(0, 90);
            prices << QString::number((homes ? 2.0 : 6.0) + tenths * 0.1, 'f', 2);
        }
        const double amount = rng.money(800000, 12000000);
        const double margin = rng.uniform(-0.05, 0.18);
        const QString owner = companyName(rng);
        const QString ownerNature = rng.pick(m_codeEntries[2]);
        // Only the first three service entries and the first four region entries are ever drawn,
        // so those lists must have at least that many.
        const QString service = m_codeEntries[1].at(rng.range(0, 2));
        const QString region = m_codeEntries[3].at(rng.range(0, 3));
        const QString address = streetAddress(rng);
        // Categories 0 and 4 give index 0, category 3 gives 2, and the rest give 1.
        const int park = category == 0 || category == 4 ? 0 : category == 3 ? 2 : 1;
        insert(QStringLiteral("运营_项目信息表"),
               {p.code, p.name,
                QString(p.name + (r == 0 ? QStringLiteral("物业服务合同") : QStringLiteral("二期商业物业服务合同"))),
                m_codeEntries[0].at(category), p.status, p.managerName, address, owner, ownerNature, service,
                m_codeEntries[4].at(park), region, building, let, lettable, vacant, date(start), date(end),
                validityText(end, m_today), prices.join(QLatin1Char(',')), amount,
                double(m_spec.customersPerProject), std::round(amount * margin * 100.0) / 100.0,
                QStringLiteral("1001"), stamp()});
    }
}

} // namespace demo
