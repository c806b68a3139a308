#pragma once
// Billing data for the arrears trend and the payment reminders, with the figures worked out by hand.
// Cut-off 2024-06; charge items 01..07 as in the receivable tests (01 = 物业费).
//
// "P1" 东园 (operations data):
//   甲公司 HT-A1: 202312 200.00 received 2024-02-15; 202401 100.00 unpaid; 202402 100.00 received
//          2024-03-01 (the day after February); 202403 100.00 received 2024-03-31 (March's last day)
//          and 50.00 received "2024-03-31 23:59:59"; 202404 100.00 received 2024-05-01; 202405 −30.00
//          unpaid (a credit); water 202401 999.00 unpaid (not property fee).
//   NULL customer HT-A2: 202402 10.00 unpaid; '' customer HT-A3: 202403 5.00 unpaid (one nameless customer).
//   乙公司 HT-A4 (已中止): 202401..202406 20.00 each unpaid; HT-A5 (type 02) 202401 500.00 unpaid.
//   丙公司 HT-A6 (已终止): 202401 300.00 unpaid.
// "P2" 西园: 设置管理处 "P2", operations data as "p2", contracts as "p2 " (padded, other case):
//   乙公司 HT-B1: 202404 40.00, 202406 60.00 unpaid (a customer of two projects).
//   "ACME" HT-B2: 202405 11.00 unpaid; "acme " HT-B3: 202406 22.00, 202407 33.00 unpaid (one customer).
// "P3" 无运营: no operations data; 丁公司 HT-C1 202401 70.00 unpaid.
//
// Owed at each month's end, 2023-12 .. 2024-06:
//   P1: 200, 320, 250, 175, 295, 185, 205 (增减 5);  P2: 0, 0, 0, 0, 40, 51, 133 (增减 133);
//   合计: 200, 320, 250, 175, 335, 236, 338 (增减 138).
// Unpaid property fee at 2024-06 (the receivable report's 未收物业费):
//   P1: '' 15.00 (months 202402, 202403), 甲公司 70.00 (one month owed: 202401; 202405 is a credit),
//       乙公司 120.00 (202401..202406); P2: ACME 33.00 (202405, 202406), 乙公司 100.00 (202404, 202406).
#include "../unreceived/UnreceivedFixture.h"

namespace collections_tests {

using testing_support::TestDb;
using unreceived_tests::addChargeItems;
using unreceived_tests::addContract;
using unreceived_tests::addLine;

inline void addTrapData(const TestDb &t)
{
    addChargeItems(t);
    t.exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH, GYD_Name, 对应部门代号, 运营状态) Values "
                          "('P1', '东园', 'D1', '在管'), ('P2', '西园', 'D1', '在管'), ('P3', '无运营', 'D1', '在管')"));
    t.exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 管理处名称, 管理处分类, 运营状态) Values "
                          "('P1', '东园', '01 住宅', '在管'), ('p2', '西园', '01 住宅', '在管')"));
    const QString p1 = QStringLiteral("P1"), p2 = QStringLiteral("p2 ");
    addContract(t, QStringLiteral("HT-A1"), p1, QStringLiteral("甲公司"));
    addContract(t, QStringLiteral("HT-A2"), p1, QVariant());
    addContract(t, QStringLiteral("HT-A3"), p1, QStringLiteral(""));
    addContract(t, QStringLiteral("HT-A4"), p1, QStringLiteral("乙公司"), QStringLiteral("01"), QStringLiteral("已中止"));
    addContract(t, QStringLiteral("HT-A5"), p1, QStringLiteral("乙公司"), QStringLiteral("02"));
    addContract(t, QStringLiteral("HT-A6"), p1, QStringLiteral("丙公司"), QStringLiteral("01"), QStringLiteral("已终止"));
    addContract(t, QStringLiteral("HT-B1"), p2, QStringLiteral("乙公司"));
    addContract(t, QStringLiteral("HT-B2"), p2, QStringLiteral("ACME"));
    addContract(t, QStringLiteral("HT-B3"), p2, QStringLiteral("acme "));
    addContract(t, QStringLiteral("HT-C1"), QStringLiteral("P3"), QStringLiteral("丁公司"));

    const QString fee = QStringLiteral("01");
    addLine(t, QStringLiteral("HT-A1"), QStringLiteral("202312"), 200, fee, QStringLiteral("2024-02-15"));
    addLine(t, QStringLiteral("HT-A1"), QStringLiteral("202401"), 100);
    addLine(t, QStringLiteral("HT-A1"), QStringLiteral("202402"), 100, fee, QStringLiteral("2024-03-01"));
    addLine(t, QStringLiteral("HT-A1"), QStringLiteral("202403"), 100, fee, QStringLiteral("2024-03-31"));
    addLine(t, QStringLiteral("HT-A1"), QStringLiteral("202403"), 50, fee, QStringLiteral("2024-03-31 23:59:59"));
    addLine(t, QStringLiteral("HT-A1"), QStringLiteral("202404"), 100, fee, QStringLiteral("2024-05-01"));
    addLine(t, QStringLiteral("HT-A1"), QStringLiteral("202405"), -30);
    addLine(t, QStringLiteral("HT-A1"), QStringLiteral("202401"), 999, QStringLiteral("02"));
    addLine(t, QStringLiteral("HT-A2"), QStringLiteral("202402"), 10);
    addLine(t, QStringLiteral("HT-A3"), QStringLiteral("202403"), 5);
    for (int m = 1; m <= 6; ++m)
        addLine(t, QStringLiteral("HT-A4"), QStringLiteral("20240%1").arg(m), 20);
    addLine(t, QStringLiteral("HT-A5"), QStringLiteral("202401"), 500);
    addLine(t, QStringLiteral("HT-A6"), QStringLiteral("202401"), 300);
    addLine(t, QStringLiteral("HT-B1"), QStringLiteral("202404"), 40);
    addLine(t, QStringLiteral("HT-B1"), QStringLiteral("202406"), 60);
    addLine(t, QStringLiteral("HT-B2"), QStringLiteral("202405"), 11);
    addLine(t, QStringLiteral("HT-B3"), QStringLiteral("202406"), 22);
    addLine(t, QStringLiteral("HT-B3"), QStringLiteral("202407"), 33);
    addLine(t, QStringLiteral("HT-C1"), QStringLiteral("202401"), 70);
}

inline const QStringList &trapProjects()
{
    static const QStringList codes{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")};
    return codes;
}

} // namespace collections_tests
