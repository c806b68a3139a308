// The reminders' selection, register and notices against hand-computed figures, and their totals
// against the receivable report's 未收物业费 on the trap fixture and on the demo data.
#include "CollectionsFixture.h"

#include "db/Dialect.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "db/Values.h"
#include "demo/DemoData.h"
#include "reports/frame/ProjectTree.h"
#include "reports/output/GridCsv.h"
#include "reports/receivables/UnreceivedEngine.h"
#include "reports/reminders/ReminderEngine.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace collections_tests;
using reports::CutOff;
using reports::ReminderEntry;
using reports::ReminderFilter;

namespace {

const reports::TextWidth kWidth = [](const QString &t) { return int(t.size()) * 100; };
const CutOff kJune{2024, QStringLiteral("06")};

QString describe(const ReminderEntry &e)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6").arg(e.projectCode, db::serverTextKey(e.customer)).arg(e.monthsOwed)
        .arg(db::format2(e.amount()), e.firstMonth, e.lastMonth);
}

QStringList describeAll(const QVector<ReminderEntry> &entries)
{
    QStringList out;
    for (const ReminderEntry &e : entries)
        out << describe(e);
    return out;
}

// Customer rows of the receivable report with their 未收物业费 of at least 0.01, as "code|customer|amount".
QStringList receivableDebtors(const ui::GridData &g)
{
    QStringList out;
    for (int r = reports::kUnreceivedHeaderRows; r < g.rows(); ++r) {
        const QString code = g.text(r, reports::UnrecCol::ProjectCode);
        const QString fee = g.text(r, reports::UnrecCol::PropertyFee);
        if (code.isEmpty() || fee.isEmpty() || db::cellNumber(fee) < 0.005)
            continue;
        // the spelling of a name the server finds equal to another is either of them
        out << code + QLatin1Char('|') + db::serverTextKey(g.text(r, reports::UnrecCol::Customer)) + QLatin1Char('|') + fee;
    }
    return out;
}

QStringList entryDebts(const QVector<ReminderEntry> &entries)
{
    QStringList out;
    for (const ReminderEntry &e : entries)
        out << e.projectCode + QLatin1Char('|') + db::serverTextKey(e.customer) + QLatin1Char('|') + db::format2(e.amount());
    return out;
}

struct ReminderTrap : ::testing::Test {
    TestDb db;
    void SetUp() override { addTrapData(db); }
    QVector<ReminderEntry> select(int months, double amount, const CutOff &cut = kJune)
    {
        return reports::selectReminders(db::MainConnection(), trapProjects(), cut, ReminderFilter{months, amount});
    }
};

} // namespace

TEST_F(ReminderTrap, SelectionAsWorkedOutByHand)
{
    // nameless (NULL and '') is one customer; the credit month is not owed; ACME and "acme " are one
    // (and sort before Chinese names, as on the server); 乙公司 is listed under both projects; the lease, the ended contract, water and July count nowhere
    EXPECT_EQ(describeAll(select(1, 0.01)),
              QStringList({QStringLiteral("P1||2|15.00|202402|202403"), QStringLiteral("P1|甲公司|1|70.00|202401|202401"),
                           QStringLiteral("P1|乙公司|6|120.00|202401|202406"), QStringLiteral("P2|acme|2|33.00|202405|202406"),
                           QStringLiteral("P2|乙公司|2|100.00|202404|202406")}));
    // the default filter: three months or more
    EXPECT_EQ(describeAll(select(ReminderFilter::kDefaultMinMonths, ReminderFilter::kDefaultMinAmount)),
              QStringList{QStringLiteral("P1|乙公司|6|120.00|202401|202406")});
    // an amount limit is reached by an equal amount
    EXPECT_EQ(describeAll(select(1, 100)),
              QStringList({QStringLiteral("P1|乙公司|6|120.00|202401|202406"), QStringLiteral("P2|乙公司|2|100.00|202404|202406")}));
    EXPECT_TRUE(select(7, 0.01).isEmpty());
    // an earlier cut-off: March
    EXPECT_EQ(describeAll(select(1, 0.01, CutOff{2024, QStringLiteral("03")})),
              QStringList({QStringLiteral("P1||2|15.00|202402|202403"), QStringLiteral("P1|甲公司|1|100.00|202401|202401"),
                           QStringLiteral("P1|乙公司|3|60.00|202401|202403")}));
}

TEST_F(ReminderTrap, TotalsEqualTheReceivableFigure)
{
    const ui::GridData unrec = reports::UnreceivedEngine(kWidth).run(db::MainConnection(), trapProjects(), kJune);
    const QVector<ReminderEntry> entries = select(1, 0.01);
    EXPECT_EQ(entryDebts(entries), receivableDebtors(unrec));
}

TEST_F(ReminderTrap, NoticesListTheUnpaidLinesInMonthOrder)
{
    const QVector<reports::ReminderNotice> notices = reports::reminderNotices(db::MainConnection(), select(1, 0.01), kJune);
    ASSERT_EQ(notices.size(), 5);
    const reports::ReminderNotice &jia = notices.at(1);
    EXPECT_EQ(jia.entry.customer, QStringLiteral("甲公司"));
    EXPECT_EQ(jia.contracts, QStringList{QStringLiteral("HT-A1")});
    ASSERT_EQ(jia.lines.size(), 2);
    EXPECT_EQ(jia.lines.at(0).month, QStringLiteral("202401"));
    EXPECT_EQ(jia.lines.at(0).cents, 10000);
    EXPECT_EQ(jia.lines.at(0).itemName, QStringLiteral("物业费项目"));
    EXPECT_EQ(jia.lines.at(1).month, QStringLiteral("202405"));
    EXPECT_EQ(jia.lines.at(1).cents, -3000);
    const reports::ReminderNotice &nameless = notices.at(0);
    EXPECT_EQ(nameless.contracts, QStringList({QStringLiteral("HT-A2"), QStringLiteral("HT-A3")}));
    const reports::ReminderNotice &acme = notices.at(3);   // Latin before Chinese, as the server orders
    EXPECT_EQ(db::serverTextKey(acme.entry.customer), QStringLiteral("acme"));
    EXPECT_EQ(acme.contracts, QStringList({QStringLiteral("HT-B2"), QStringLiteral("HT-B3")}));
    ASSERT_EQ(acme.lines.size(), 2);   // July is after the cut-off
    // every notice's lines add up to its total, in billing-month order
    for (const reports::ReminderNotice &n : notices) {
        qint64 sum = 0;
        for (int i = 0; i < n.lines.size(); ++i) {
            sum += n.lines.at(i).cents;
            if (i > 0) {
                EXPECT_LE(n.lines.at(i - 1).month, n.lines.at(i).month);
            }
        }
        EXPECT_EQ(sum, n.entry.cents) << n.entry.customer.toStdString();
    }
    // a statement per project: the same notices
    int i = 0;
    reports::forEachNotice(db::MainConnection(), select(1, 0.01), kJune, [&](const reports::ReminderNotice &n) {
        ASSERT_LT(i, notices.size());
        EXPECT_EQ(n.entry.customer, notices.at(i).entry.customer);
        EXPECT_EQ(n.lines.size(), notices.at(i).lines.size());
        ++i;
    }, 1);
    EXPECT_EQ(i, notices.size());
}

TEST_F(ReminderTrap, NoticesShowTheLinesAsTheyAreWhenPrinted)
{
    const QVector<ReminderEntry> entries = select(1, 0.01);
    // paid after the register was made: the nameless customer's February, and 甲公司's January
    db.exec(QStringLiteral("Update WYZJ Set ZJ_SKRQ = '2024-07-03' Where 合同编号 = 'HT-A2' Or (合同编号 = 'HT-A1' And ZJ_CNY = '202401')"));
    const QVector<reports::ReminderNotice> notices = reports::reminderNotices(db::MainConnection(), entries, kJune);
    ASSERT_EQ(notices.size(), 4);   // 甲公司 is left with a credit: no notice
    EXPECT_EQ(notices.at(0).entry.customer, QString());
    EXPECT_EQ(notices.at(0).entry.cents, 500);
    EXPECT_EQ(notices.at(0).entry.monthsOwed, 1);
    EXPECT_EQ(notices.at(0).entry.firstMonth, QStringLiteral("202403"));
    EXPECT_EQ(notices.at(0).contracts, QStringList{QStringLiteral("HT-A3")});
    EXPECT_EQ(notices.at(1).entry.customer, QStringLiteral("乙公司"));
}

TEST_F(ReminderTrap, ANoticeRoundsItsSumOnceAsTheRegisterDoes)
{
    // amounts of four decimals, as the server's money keeps them: 85.37 m² × 2.35 = 200.6195 a month
    addContract(db, QStringLiteral("HT-A7"), QStringLiteral("P1"), QStringLiteral("戊公司"));
    for (int m = 1; m <= 6; ++m)
        for (int twice = 0; twice < 2; ++twice)
            addLine(db, QStringLiteral("HT-A7"), QStringLiteral("20240%1").arg(m), 200.6195);
    // two lines under a cent each make one cent
    addContract(db, QStringLiteral("HT-A8"), QStringLiteral("P1"), QStringLiteral("己公司"));
    addLine(db, QStringLiteral("HT-A8"), QStringLiteral("202403"), 0.004);
    addLine(db, QStringLiteral("HT-A8"), QStringLiteral("202403"), 0.004);

    const QVector<ReminderEntry> entries = select(1, 0.01);
    const ui::GridData unrec = reports::UnreceivedEngine(kWidth).run(db::MainConnection(), trapProjects(), kJune);
    EXPECT_EQ(entryDebts(entries), receivableDebtors(unrec));
    const auto key = [](const ReminderEntry &e) { return QString(e.projectCode + QLatin1Char('|') + e.customer); };
    QHash<QString, ReminderEntry> registered;
    for (const ReminderEntry &e : entries)
        registered.insert(key(e), e);
    ASSERT_EQ(db::format2(registered.value(QStringLiteral("P1|戊公司")).amount()), QStringLiteral("2407.43"));
    ASSERT_EQ(registered.value(QStringLiteral("P1|己公司")).cents, 1);

    QHash<QString, reports::ReminderNotice> notices;
    for (const reports::ReminderNotice &n : reports::reminderNotices(db::MainConnection(), entries, kJune))
        notices.insert(key(n.entry), n);
    EXPECT_EQ(notices.size(), entries.size());   // every customer of the register gets a notice
    for (const ReminderEntry &e : entries) {
        SCOPED_TRACE(key(e).toStdString());
        ASSERT_TRUE(notices.contains(key(e)));
        EXPECT_EQ(notices.value(key(e)).entry.cents, e.cents);
        EXPECT_EQ(notices.value(key(e)).entry.monthsOwed, e.monthsOwed);
    }
    EXPECT_EQ(notices.value(QStringLiteral("P1|戊公司")).lines.size(), 12);
    EXPECT_EQ(notices.value(QStringLiteral("P1|戊公司")).lines.at(0).cents, 20062);   // each line shown to the cent
}

TEST_F(ReminderTrap, ANoticeNamesTheMonthsItListsButDoesNotCount)
{
    QHash<QString, reports::ReminderNotice> notices;
    for (const reports::ReminderNotice &n : reports::reminderNotices(db::MainConnection(), select(1, 0.01), kJune))
        notices.insert(n.entry.projectCode + QLatin1Char('|') + n.entry.customer, n);
    // 甲公司: 202401 owed, 202405 only a credit
    EXPECT_EQ(notices.value(QStringLiteral("P1|甲公司")).settledMonths, QStringList{QStringLiteral("202405")});
    EXPECT_EQ(notices.value(QStringLiteral("P1|甲公司")).entry.monthsOwed, 1);
    EXPECT_EQ(notices.value(QStringLiteral("P1|乙公司")).settledMonths, QStringList());
}

TEST_F(ReminderTrap, RegisterHasTheIssuedColumnsAndRoundTrips)
{
    const QVector<ReminderEntry> entries = select(1, 0.01);
    const ui::GridData g = reports::reminderRegister(entries);
    const QStringList lines = QString::fromUtf8(reports::gridToCsv(g)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.at(0), QStringLiteral("管理处代号,项目名称,客户名称,欠费月数,欠费金额,最早欠费年月,最近欠费年月"));
    EXPECT_EQ(lines.at(2), QStringLiteral("P1,东园,甲公司,1,70.00,2024-01,2024-01"));
    EXPECT_EQ(lines.at(1), QStringLiteral("P1,东园,,2,15.00,2024-02,2024-03"));
    EXPECT_EQ(lines.size(), 1 + 5 + 1);   // the last line ends with CRLF
    EXPECT_EQ(describeAll(reports::entriesOfRegister(g)), describeAll(entries));
}

TEST(ReminderFilterText, TypedFiltersAreCheckedWhole)
{
    struct Case {
        const char *months, *amount;
        bool ok;
    };
    const Case cases[] = {{"3", "0.01", true},  {"1", "100", true},   {"0", "1", false},   {"3", "0", false},
                          {"3", "0.001", false}, {"3", "-5", false}, {"x", "1", false},   {"3", "1e3", false},
                          {"999", "12.5", true}, {"1000", "1", false}};
    for (const Case &c : cases) {
        QString error;
        EXPECT_EQ(reports::parseReminderFilter(QString::fromUtf8(c.months), QString::fromUtf8(c.amount), &error).has_value(), c.ok)
            << c.months << " " << c.amount;
        EXPECT_EQ(error.isEmpty(), c.ok);
    }
}

TEST(ReminderDemo, EveryDebtorOfTheReceivableReportGetsANoticeOfItsFigure)
{
    testing_support::TempSettings settings;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("demo.db"));
    demo::DemoSpec sizes = demo::DemoSpec::demo();
    sizes.today = QDate(2026, 12, 13);
    demo::createDemoDatabase(file, sizes);
    db::MainConnection().close();
    db::MainConnection().open(db::embeddedConnectionString(file));
    QStringList codes;
    for (const reports::ProjectEntry &p : reports::visibleProjects(db::MainConnection(), true, QString()))
        codes << p.code;
    for (const CutOff &cut : {CutOff{2026, QStringLiteral("12")}, CutOff{2025, QStringLiteral("03")}}) {
        const ui::GridData unrec = reports::UnreceivedEngine(kWidth).run(db::MainConnection(), codes, cut);
        const QVector<ReminderEntry> all = reports::selectReminders(db::MainConnection(), codes, cut, ReminderFilter{1, 0.01});
        EXPECT_EQ(entryDebts(all), receivableDebtors(unrec));
        EXPECT_GT(all.size(), 10);
        // the notices carry the register's figures
        const QVector<reports::ReminderNotice> notices = reports::reminderNotices(db::MainConnection(), all, cut);
        ASSERT_EQ(notices.size(), all.size());
        for (int i = 0; i < notices.size(); ++i) {
            EXPECT_EQ(notices.at(i).entry.cents, all.at(i).cents);
            EXPECT_EQ(notices.at(i).entry.monthsOwed, all.at(i).monthsOwed);
        }
        // the filters only narrow
        const QVector<ReminderEntry> three = reports::selectReminders(db::MainConnection(), codes, cut, ReminderFilter{});
        for (const ReminderEntry &e : three)
            EXPECT_GE(e.monthsOwed, 3);
        EXPECT_LT(three.size(), all.size());
    }
    // the demo's own examples at the month it was made for: 1, 3 and 14 months owed, and the late payer
    // owing only the month not yet ended
    const QVector<ReminderEntry> now =
        reports::selectReminders(db::MainConnection(), codes, CutOff{2026, QStringLiteral("12")}, ReminderFilter{1, 0.01});
    QHash<QString, int> months;
    for (const ReminderEntry &e : now)
        months.insert(e.customer, e.monthsOwed);
    EXPECT_EQ(months.value(QStringLiteral("陈立新")), 1);
    EXPECT_EQ(months.value(QStringLiteral("王海燕")), 3);
    EXPECT_EQ(months.value(QStringLiteral("刘建国")), 14);
    EXPECT_EQ(months.value(QStringLiteral("林晓燕")), 1);
    db::MainConnection().close();
}
