#pragma once
// Billing data for the receivable report tests, with the figures worked out by hand.
//
// Charge items 01..07, one per set: 物业费 水费 电费 增值服务费 临停停车费 月租停车费 空置费.
// Projects (tree order "9", "10", "11", "12"):
//   "9"  青岚苑, 在管, operations data;
//   "10" 海景园, 运营状态 NULL, operations data;
//   "11" 无运营, no operations data;
//   "12" 无合同, operations data, only a lease contract (type 02).
// Customers and contracts (type 01 unless said):
//   "9":  旭日公司 HT-01 (履行中); 八方公司 HT-02 (履行中), HT-03 (已中止), HT-04 (type 02), HT-05 (已终止)
//   "10": 八方公司 HT-11; O'Brien 商贸 HT-12
// Unpaid billing lines:
//   HT-02 property fee every month of 2020..2024, amount = month × 10^(2024 − year):
//         year sums 2024: 78, 2023: 780, 2022: 7800, 2021: 78000, 2020: 780000;
//         plus a received 5000.00 in 202403 (counted nowhere).
//   HT-03 water 202406 33.30, electricity 202312 44.40, value-added 202407 5.55, parking 202401 6.60,
//         monthly parking 202202 7.70, vacancy 202407 8.80 and 202408 1000.00 (after a July cut-off).
//   HT-04 property 202401 999.00, HT-05 property 202401 777.00 (not property contracts in force).
//   HT-01 property 201906 0.50 (Y−5 for 2024), water 202405 22.25.
//   HT-11 property 202407 1.25, 202301 2.50.
//   HT-12 property 202402 10.00.
#include "TestDb.h"

#include "db/Schema.h"
#include "login/LoginState.h"

#include <QColor>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <ostream>

// Readable failure output.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QColor &c, std::ostream *os)
{
    *os << "rgb(" << c.red() << ", " << c.green() << ", " << c.blue() << ")";
}

namespace unreceived_tests {

using testing_support::TestDb;

inline void addContract(const TestDb &t, const QString &no, const QString &project, const QVariant &customer,
                        const QString &type = QStringLiteral("01"), const QString &state = QStringLiteral("履行中"))
{
    t.exec(QStringLiteral("Insert Into 合同信息 (合同编号, 合同类型, 合同状态, 区域代号, 对方单位, 合同名称, 座落, 面积, "
                          "起租日期, 终止日期) Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {no, type, state, project, customer, QString(no + QStringLiteral("合同")), QString(QStringLiteral("A座") + no), 120.5,
            QStringLiteral("2019-01-01"), QStringLiteral("2026-12-31")});
}

// One billing line; item "01".."07".
inline void addLine(const TestDb &t, const QString &contract, const QString &month, double amount,
                    const QString &item = QStringLiteral("01"), const QVariant &received = QVariant())
{
    t.exec(QStringLiteral("Insert Into WYZJ (合同编号, ZJ_CNY, ZJ_JE, ZJ_LX, ZJ_SKRQ) Values (?, ?, ?, ?, ?)"),
           {contract, month, amount, item, received});
}

inline void addProject(const TestDb &t, const QString &code, const QString &name, const QVariant &status, bool ops)
{
    t.exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH, GYD_Name, 对应部门代号, 运营状态) Values (?, ?, 'D1', ?)"),
           {code, name, status});
    if (ops)
        t.exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 管理处名称, 管理处分类, 运营状态) Values (?, ?, '01 住宅', '在管')"),
               {code, name});
}

inline void addChargeItems(const TestDb &t)
{
    const QStringList sets = db::chargeItemSetNames();
    for (int i = 0; i < sets.size(); ++i) {
        const QString dh = QStringLiteral("0%1").arg(i + 1);
        t.exec(QStringLiteral("Insert Into setupsfxm (DH, XM) Values (?, ?)"), {dh, QString(sets.at(i) + QStringLiteral("项目"))});
        t.exec(QStringLiteral("Insert Into %1 (DH, XM) Values (?, ?)").arg(db::chargeItemSetTable(sets.at(i))),
               {dh, sets.at(i)});
    }
    t.exec(QStringLiteral("Insert Into 合同类型 (合同类型编号) Values ('01'), ('02')"));
}

inline void addStandardData(const TestDb &t)
{
    addChargeItems(t);
    addProject(t, QStringLiteral("9"), QStringLiteral("青岚苑"), QStringLiteral("在管"), true);
    addProject(t, QStringLiteral("10"), QStringLiteral("海景园"), QVariant(), true);
    addProject(t, QStringLiteral("11"), QStringLiteral("无运营"), QStringLiteral("在管"), false);
    addProject(t, QStringLiteral("12"), QStringLiteral("无合同"), QStringLiteral("在管"), true);

    addContract(t, QStringLiteral("HT-01"), QStringLiteral("9"), QStringLiteral("旭日公司"));
    addContract(t, QStringLiteral("HT-02"), QStringLiteral("9"), QStringLiteral("八方公司"));
    addContract(t, QStringLiteral("HT-03"), QStringLiteral("9"), QStringLiteral("八方公司"), QStringLiteral("01"),
                QStringLiteral("已中止"));
    addContract(t, QStringLiteral("HT-04"), QStringLiteral("9"), QStringLiteral("八方公司"), QStringLiteral("02"));
    addContract(t, QStringLiteral("HT-05"), QStringLiteral("9"), QStringLiteral("八方公司"), QStringLiteral("01"),
                QStringLiteral("已终止"));
    addContract(t, QStringLiteral("HT-11"), QStringLiteral("10"), QStringLiteral("八方公司"));
    addContract(t, QStringLiteral("HT-12"), QStringLiteral("10"), QStringLiteral("O'Brien 商贸"));
    addContract(t, QStringLiteral("HT-21"), QStringLiteral("12"), QStringLiteral("租户"), QStringLiteral("02"));

    for (int year = 2020; year <= 2024; ++year)
        for (int month = 1; month <= 12; ++month)
            addLine(t, QStringLiteral("HT-02"), QStringLiteral("%1%2").arg(year).arg(month, 2, 10, QLatin1Char('0')),
                    month * std::pow(10.0, 2024 - year));
    addLine(t, QStringLiteral("HT-02"), QStringLiteral("202403"), 5000, QStringLiteral("01"), QStringLiteral("2024-04-10"));
    addLine(t, QStringLiteral("HT-03"), QStringLiteral("202406"), 33.30, QStringLiteral("02"));
    addLine(t, QStringLiteral("HT-03"), QStringLiteral("202312"), 44.40, QStringLiteral("03"));
    addLine(t, QStringLiteral("HT-03"), QStringLiteral("202407"), 5.55, QStringLiteral("04"));
    addLine(t, QStringLiteral("HT-03"), QStringLiteral("202401"), 6.60, QStringLiteral("05"));
    addLine(t, QStringLiteral("HT-03"), QStringLiteral("202202"), 7.70, QStringLiteral("06"));
    addLine(t, QStringLiteral("HT-03"), QStringLiteral("202407"), 8.80, QStringLiteral("07"));
    addLine(t, QStringLiteral("HT-03"), QStringLiteral("202408"), 1000, QStringLiteral("07"));
    addLine(t, QStringLiteral("HT-04"), QStringLiteral("202401"), 999);
    addLine(t, QStringLiteral("HT-05"), QStringLiteral("202401"), 777);
    addLine(t, QStringLiteral("HT-01"), QStringLiteral("201906"), 0.50);
    addLine(t, QStringLiteral("HT-01"), QStringLiteral("202405"), 22.25, QStringLiteral("02"));
    addLine(t, QStringLiteral("HT-11"), QStringLiteral("202407"), 1.25);
    addLine(t, QStringLiteral("HT-11"), QStringLiteral("202301"), 2.50);
    addLine(t, QStringLiteral("HT-12"), QStringLiteral("202402"), 10.00);
}

inline void logIn()
{
    login::LoginState &s = login::loginState();
    s.clear();
    s.EmployeeNo = QStringLiteral("1001");
    s.EmployeeName = QStringLiteral("张三");
    s.DeptCode = QStringLiteral("D1");
    s.DeptName = QStringLiteral("运营部");
    s.PostName = QStringLiteral("主管");
    login::SpecialAuditAllowed() = false;
}

} // namespace unreceived_tests
