// Two operators adding the same charge items to one set at the same moment, each on a connection of
// its own, as two clients on one database do.
#include "editors/ChargeItemSetStore.h"

#include "TestDb.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "login/LoginState.h"

#include <QHash>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace editors;
using testing_support::TestDb;

namespace {

// Every statement waits as a network round trip would, so that the other operator's statements fall
// between one operator's check and its insert.
class RoundTrip {
public:
    explicit RoundTrip(std::chrono::microseconds d) : m_old(db::roundTripDelay()) { db::setRoundTripDelay(d); }
    ~RoundTrip() { db::setRoundTripDelay(m_old); }

private:
    std::chrono::microseconds m_old;
};

TEST(ChargeItemSetRace, TwoOperatorsAddingTheSameItemsAtOnceAddEachOnce)
{
    login::loginState().clear();
    login::loginState().EmployeeNo = QStringLiteral("E01");
    TestDb db;
    const QString set = QStringLiteral("水费");
    constexpr int kItems = 40;
    const RoundTrip delay(std::chrono::microseconds(1500));

    int addedByOther = 0;
    QString otherFailure;
    std::thread other([&] {
        try {
            db::Connection c;
            c.open(db.connectionString());
            ChargeItemSetStore store(&c);
            for (int i = 0; i < kItems; ++i)
                addedByOther += store.addMember(set, QStringLiteral("C%1").arg(i), QStringLiteral("项目%1").arg(i)) ? 1 : 0;
        } catch (const std::exception &e) {
            otherFailure = QString::fromUtf8(e.what());
        }
    });
    int added = 0;
    QString failure;
    try {
        ChargeItemSetStore store;
        for (int i = 0; i < kItems; ++i)
            added += store.addMember(set, QStringLiteral("C%1").arg(i), QStringLiteral("项目%1").arg(i)) ? 1 : 0;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    other.join();
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(otherFailure, QString());

    db::Query q(QStringLiteral("Select DH, count(*) From ") + db::chargeItemSetTable(set) + QStringLiteral(" Group By DH"));
    QHash<QString, int> copies;
    while (q.next())
        copies.insert(q.text(0), q.value(1).toInt());
    EXPECT_EQ(copies.size(), kItems);
    for (auto it = copies.cbegin(); it != copies.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString() << " is in the set more than once";
    // each add says truly whether it wrote
    EXPECT_EQ(added + addedByOther, kItems);
}

} // namespace
