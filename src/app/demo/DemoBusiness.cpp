// What the company's other programs write: contracts, billing lines, receipts and expense claims.
#include "demo/DemoGenerator.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace demo {

namespace {
// How a customer pays; paidChance turns this and a line's age into the chance that the line has
// been received.
enum Payer { Good, Slow, Defaulter };

QString monthKey(const QDate &firstOfMonth)
{
    return firstOfMonth.toString(QStringLiteral("yyyyMM"));
}

QDate firstOf(const QDate &d)
{
    return QDate(d.year(), d.month(), 1);
}

int monthsBetween(const QDate &from, const QDate &to)
{
    // Counts whole calendar months and ignores days: November 2023 to February 2024 gives 12 + 2 −
    // 11 = 3.
    return (to.year() - from.year()) * 12 + to.month() - from.month();
}

double area4(double v)
{
    // Rounds to four decimals, e.g. 123.456789 becomes 123.4568.
    return std::round(v * 10000.0) / 10000.0;
}

// Chance that a line of a given age in months has been paid by now.
double paidChance(int payer, int age)
{
    // Older lines are more likely to be paid: a Good payer's line of the current month (age 0) is
    // paid with chance 0.35, last month's with 0.85 and older ones with 0.985; a defaulter's
    // chance never passes 0.5.
    switch (payer) {
    case Good: return age >= 2 ? 0.985 : age == 1 ? 0.85 : 0.35;
    case Slow: return age >= 6 ? 0.9 : age >= 2 ? 0.6 : age == 1 ? 0.3 : 0.05;
    default: return age >= 24 ? 0.5 : 0.15;
    }
}
} // namespace

void Generator::contractTypes()
{
    insert(QStringLiteral("合同类型"), {QStringLiteral("01")}); // 物业服务合同
    insert(QStringLiteral("合同类型"), {QStringLiteral("02")}); // 车位租赁合同
    insert(QStringLiteral("合同类型"), {QStringLiteral("03")}); // 广告位租赁合同
}

void Generator::business(const Project &p)
{
    // Each project gets its own stream, seeded from the spec's seed and 3000 plus the project
    // number. m_contracts is cleared because receipts picks only from the contracts that customers
    // has just made for this project, so customers must run before receipts.
    Rng rng(m_spec.seed, 3000 + quint64(p.number));
    m_contracts.clear();
    customers(p, rng);
    receipts(p, rng);
}

void Generator::customers(const Project &p, Rng &rng)
{
    const bool homes = p.kind == ProjectKind::Residential || p.kind == ProjectKind::Apartment;
    const bool withdrawn = p.status == QStringLiteral("撤管");
    // Counts both end months: a window from January to December of one year gives 12.
    const int windowMonths = monthsBetween(m_firstMonth, m_lastMonth) + 1;
    QSet<QString> names;
    int serial = 0;
    for (int c = 0; c < m_spec.customersPerProject; ++c) {
        QString name;
        // Projects whose number ends in 2 reuse the previous project's first customer, so one
        // customer appears in two projects; projects ending in 3 get a fixed name that contains an
        // apostrophe.
        if (c == 0 && p.number % 10 == 2 && !m_previousFirstCustomer.isEmpty())
            name = m_previousFirstCustomer;   // a customer of two projects
        else if (c == 0 && p.number % 10 == 3)
            name = QStringLiteral("Joe's咖啡馆");
        // Draws again until the name is new within this project; after nine clashing tries, the
        // customer's serial (c + 1) is appended to each new draw.
        for (int tries = 0; name.isEmpty() || names.contains(name); ++tries) {
            name = homes && rng.chance(0.8) ? personName(rng) : companyName(rng);
            if (tries > 8)
                name += QString::number(c + 1);
        }
        names.insert(name);
        if (c == 0)
            m_previousFirstCustomer = name;
        // The second customer of a project whose number ends in 1 is always a defaulter; the
        // others draw 70% good, 25% slow and 5% defaulter.
        const int payer = c == 1 && p.number % 10 == 1 ? Defaulter : [&] {
            const double u = rng.unit();
            return u < 0.70 ? Good : u < 0.95 ? Slow : Defaulter;
        }();

        const double extra = m_spec.contractsPerCustomer - 1.0;
        // The fraction of contractsPerCustomer becomes the chance of one more contract: with 1.4,
        // extra is 0.4, so a customer gets one contract, or two with chance 0.4, averaging 1.4.
        const int contracts = 1 + int(extra) + (rng.chance(extra - std::floor(extra)) ? 1 : 0);
        for (int k = 0; k < contracts; ++k) {
            // The project number is padded to three digits and the per-project serial to four:
            // project 7 with serial 12 gives HT007-0012.
            const QString number = QStringLiteral("HT%1-%2").arg(p.number, 3, 10, QLatin1Char('0')).arg(++serial, 4, 10, QLatin1Char('0'));
            const bool parking = k == 1 && homes;   // a second contract at home is a parking space
            QString type = parking ? QStringLiteral("02") : QStringLiteral("01");
            // The first contract of the last customer in projects ending in 1 gets type 09, which
            // contractTypes does not insert.
            if (p.number % 10 == 1 && c == m_spec.customersPerProject - 1 && k == 0)
                type = QStringLiteral("09");   // an old contract type the type table no longer has

            double area = 0;
            switch (p.kind) {
            case ProjectKind::Residential: area = rng.uniform(60, 180); break;
            case ProjectKind::Apartment: area = rng.uniform(35, 90); break;
            case ProjectKind::Office: area = rng.uniform(80, 1500); break;
            case ProjectKind::Commercial: area = rng.uniform(30, 800); break;
            case ProjectKind::Park: area = rng.uniform(300, 5000); break;
            }
            // A parking space is 12 to 18 square metres whatever the project kind; the area drawn
            // by kind above is then dropped.
            area = area4(parking ? rng.uniform(12, 18) : area);

            // Three in four contracts start 1 to 36 months before the data window; the rest start
            // inside it, from its second month on.
            const QDate start = rng.chance(0.75) ? m_firstMonth.addMonths(-rng.range(1, 36)).addDays(rng.range(0, 27))
                                                 : m_firstMonth.addMonths(rng.range(1, windowMonths - 2)).addDays(rng.range(0, 27));
            QDate end = start.addYears(rng.range(1, 5)).addDays(-1);
            // A withdrawn project stops billing at its own last month; other projects bill up to
            // the window's last month unless suspended below.
            QDate lastBilled = withdrawn ? p.lastMonth : m_lastMonth;
            QString state = QStringLiteral("履行中");
            const double u = rng.unit();
            // Only projects with a status get suspended (8%) or terminated (the next 8%)
            // contracts; every contract of a withdrawn project is one or the other, 60% of them
            // suspended.
            if (withdrawn) {
                state = u < 0.6 ? QStringLiteral("已中止") : QStringLiteral("已终止");
            } else if (!p.status.isEmpty() && u < 0.08) {
                state = QStringLiteral("已中止");
                lastBilled = m_lastMonth.addMonths(-rng.range(2, 12));
            } else if (!p.status.isEmpty() && u < 0.16) {
                state = QStringLiteral("已终止");
            }
            // A terminated contract must have ended before today: its end is first redrawn 6 to 30
            // months after its start month, then, if still not past, set 20 to 200 days before
            // today, and billing stops at its end month. Other contracts whose term has run out
            // count as renewed and end 1 to 24 months ahead.
            if (state == QStringLiteral("已终止")) {
                if (end >= m_today)
                    end = firstOf(start).addMonths(rng.range(6, 30)).addDays(-1);
                if (end >= m_today)
                    end = m_today.addDays(-rng.range(20, 200));
                lastBilled = std::min(lastBilled, firstOf(end));
            } else if (end < m_today) {
                end = m_today.addMonths(rng.range(1, 24));   // renewed
            }
            insert(QStringLiteral("合同信息"),
                   {number, type, state, p.code, name,
                    QString(name + (parking ? QStringLiteral("车位租赁合同") : QStringLiteral("物业服务合同"))),
                    unitLocation(rng, p.kind), area, date(start), date(end)});
            // Kept for receipts, which ties routine and occasional receipts to a contract of this
            // project.
            m_contracts.push_back({number, name});
            billing(number, start, lastBilled, area, p.kind, parking, payer, rng);
        }
    }
}

void Generator::billing(const QString &contract, const QDate &start, const QDate &lastBilled, double area,
                        ProjectKind kind, bool parkingOnly, int payer, Rng &rng)
{
    const bool homes = kind == ProjectKind::Residential || kind == ProjectKind::Apartment;
    // what the contract bills, fixed for its life
    double unitPrice = 0;
    switch (kind) {
    case ProjectKind::Residential: unitPrice = rng.uniform(1.8, 3.5); break;
    case ProjectKind::Apartment: unitPrice = rng.uniform(2.5, 4.0); break;
    case ProjectKind::Office: unitPrice = rng.uniform(6, 15); break;
    case ProjectKind::Commercial: unitPrice = rng.uniform(5, 12); break;
    case ProjectKind::Park: unitPrice = rng.uniform(3, 8); break;
    }
    unitPrice = std::round(unitPrice * 100) / 100;
    const bool shared = rng.chance(0.4);
    const bool parking = parkingOnly || rng.chance(0.35);
    // A multiple of 25, drawn as 6 to 24 steps.
    const double parkingFee = rng.range(6, 24) * 25.0;
    const bool vacant = !parkingOnly && rng.chance(0.1);
    // Homes bill the garbage and secondary water items only for months before this date.
    const QDate itemsEnded = m_today.addYears(-2);   // garbage and secondary water items ended then

    // Billing covers only the months the contract and the data window share: from the contract's
    // start month to its last billed month, both clamped to the window.
    const QDate first = std::max(m_firstMonth, firstOf(start));
    const QDate last = std::min(m_lastMonth, firstOf(lastBilled));
    for (QDate m = first; m <= last; m = m.addMonths(1)) {
        const QString key = monthKey(m);
        const int age = monthsBetween(m, m_lastMonth);
        const auto line = [&](const QString &item, double amount, bool alwaysPaid = false) {
            QVariant received;
            if (alwaysPaid || rng.chance(paidChance(payer, age))) {
                // A line of the current month is received on a day up to today; an older line up
                // to 40 days after its month's first day, and never after today.
                const int spread = age == 0 ? std::max(0, m_today.day() - 1) : 40;
                received = date(std::min(m.addDays(rng.range(0, spread)), m_today));
            }
            insert(QStringLiteral("WYZJ"), {contract, key, std::round(amount * 100) / 100, item, received});
        };
        // The deposit is billed in the contract's first month and is always paid; a parking-only
        // contract has none.
        if (m == firstOf(start) && !parkingOnly)
            line(item::Deposit, rng.money(1000, 5000), true);
        if (parking)
            line(item::MonthlyParking, parkingFee);
        // A parking-only contract bills just the monthly parking line.
        if (parkingOnly)
            continue;
        line(item::PropertyFee, area * unitPrice);
        if (shared)
            line(item::SharedAreaFee, area * rng.uniform(0.3, 0.6));
        line(item::Water, homes ? rng.uniform(20, 180) : area * rng.uniform(0.2, 1.0));
        line(item::Electricity, homes ? rng.uniform(50, 400) : area * rng.uniform(1, 4));
        if (rng.chance(0.1))
            line(item::Repairs, rng.uniform(50, 800));
        if (rng.chance(0.02))
            line(item::Renovation, rng.uniform(200, 3000));
        if (!homes && rng.chance(0.1))
            line(item::TemporaryParking, rng.uniform(100, 2000));
        if (vacant)
            line(item::Vacancy, area * unitPrice * 0.5);
        if (homes && m < itemsEnded) {
            line(item::Garbage, rng.uniform(10, 30));
            if (rng.chance(0.3))
                line(item::OldWater, rng.uniform(5, 40));
        }
    }
}

void Generator::receipts(const Project &p, Rng &rng)
{
    const auto receipt = [&](const QDate &month, const QVariant &contract) {
        // In the current month receipts fall only up to today: with today the 15th, the day offset
        // is 0 to 14, so days 1 to 15.
        const int lastDay = month.addMonths(1) > m_today ? m_today.day() : month.daysInMonth();
        // draws one after the other: function arguments have no fixed order of evaluation
        const QDate day = month.addDays(rng.range(0, lastDay - 1));
        const int hour = rng.range(8, 19);
        const int minute = rng.range(0, 59);
        const QDateTime when(day, QTime(hour, minute, rng.range(0, 59)));
        // One receipt in twenty is cancelled, dated the next day but no later than today.
        const QVariant cancelled = rng.chance(0.05) ? QVariant(date(std::min(when.date().addDays(1), m_today))) : QVariant();
        insert(QStringLiteral("票据"), {++m_receiptId, p.code, when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                        cancelled, contract});
        return m_receiptId;
    };
    const auto receiptLine = [&](qint64 id, const QString &item, double amount, bool occasional) {
        insert(QStringLiteral("票据开票数据"), {id, item, std::round(amount * 100) / 100, occasional ? 1 : 0});
    };

    // Receipts run up to the project's own last month, so a withdrawn project's receipts stop
    // together with its billing.
    for (QDate m = m_firstMonth; m <= p.lastMonth; m = m.addMonths(1)) {
        // income outside contracts: the car park gate, paid repairs, public water, renovations
        for (int k = 0, n = rng.range(1, 3); k < n; ++k) {
            const qint64 id = receipt(m, QVariant());
            for (int l = 0, lines = rng.range(1, 2); l < lines; ++l) {
                const double u = rng.unit();
                if (u < 0.5)
                    receiptLine(id, item::TemporaryParking, rng.uniform(500, 8000), false);
                else if (u < 0.75)
                    receiptLine(id, item::Repairs, rng.uniform(50, 600), false);
                else if (u < 0.85)
                    receiptLine(id, item::Water, rng.uniform(20, 200), false);
                else if (u < 0.95)
                    receiptLine(id, item::Renovation, rng.uniform(200, 2000), true);
                else
                    receiptLine(id, item::Deposit, rng.uniform(1000, 3000), false);
            }
        }
        // A project without contracts gets only the receipts outside contracts.
        if (m_contracts.empty())
            continue;
        // a routine receipt of a contract (its amount is in the billing lines) ...
        const qint64 routine = receipt(m, rng.pick(m_contracts).number);
        receiptLine(routine, item::PropertyFee, rng.uniform(300, 3000), false);
        // ... and an occasional charge on a contract
        if (rng.chance(0.3)) {
            const qint64 occasional = receipt(m, rng.pick(m_contracts).number);
            const bool renovation = rng.chance(0.5);
            receiptLine(occasional, renovation ? item::Renovation : item::Repairs, rng.uniform(100, 1500), true);
        }
    }
}

void Generator::claims(const QString &dept, Rng &rng, int perMonth)
{
    static const QStringList kinds = {QStringLiteral("日常费用"), QStringLiteral("差旅费"), QStringLiteral("向公司借款"),
                                      QStringLiteral("非预算")};
    static const QStringList forms = {QStringLiteral("普通"), QStringLiteral("分摊"), QStringLiteral("物资采购")};
    for (QDate m = m_firstMonth; m <= m_lastMonth; m = m.addMonths(1)) {
        const int lastDay = m == m_lastMonth ? m_today.day() : m.daysInMonth();
        // Each month gets perMonth − 1 to perMonth + 1 claims, and at least one: with perMonth 1,
        // one or two.
        for (int k = 0, n = rng.range(std::max(1, perMonth - 1), perMonth + 1); k < n; ++k) {
            const QDate submitted = m.addDays(rng.range(0, lastDay - 1));
            const QDate decided = submitted.addDays(rng.range(1, 10));
            QVariant approved = 0, decisionDate, cancelled;
            int returned = 0;
            const double u = rng.unit();
            // The draw splits into bands: below 0.65 approved, 0.65 to 0.80 waiting, 0.80 to 0.88
            // rejected, 0.88 to 0.93 cancelled, and 0.93 and up approved and marked returned. An
            // approval whose decision date would fall after today stays unapproved and has no
            // decision date.
            if (u < 0.65 || u >= 0.93) {        // approved (some of them returned by the cashier)
                if (decided <= m_today) {
                    approved = 1;
                    decisionDate = date(decided);
                }
                returned = u >= 0.93 ? 1 : 0;
            } else if (u < 0.80) {              // waiting for a decision
            } else if (u < 0.88) {              // rejected
                decisionDate = date(std::min(decided, m_today));
            } else {                            // cancelled
                cancelled = date(std::min(decided, m_today));
            }
            const double kind = rng.unit(), form = rng.unit();
            // Claim kinds split 70, 15, 8 and 7 percent; forms split 80, 10 and 10.
            const QString kindText = kinds.at(kind < 0.70 ? 0 : kind < 0.85 ? 1 : kind < 0.93 ? 2 : 3);
            const QString formText = forms.at(form < 0.8 ? 0 : form < 0.9 ? 1 : 2);
            insert(QStringLiteral("报销单表"), {++m_claimId, dept, date(submitted), approved, decisionDate, cancelled,
                                              kindText, formText, returned});
            // Each claim gets one to three detail lines, keyed by the id just assigned.
            for (int l = 0, lines = rng.range(1, 3); l < lines; ++l)
                insert(QStringLiteral("报销单明细"), {m_claimId, rng.money(80, 6000)});
        }
    }
}

} // namespace demo
