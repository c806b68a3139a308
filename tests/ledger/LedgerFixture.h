#pragma once
// Builders for the ledger tests: projects, operations rows, contracts, billing lines, receipts and
// expense claims in a fresh embedded database.
#include "TestDb.h"

#include "db/Schema.h"
#include "reports/ledger/LedgerEngine.h"

#include <QHash>
#include <QVariant>

namespace ledger_tests {

// Charge items of the fixture, one per charge-item set (the vacancy set is left empty on purpose
// by tests that want an empty set).
inline QString itemOf(const QString &setName)
{
    static const QHash<QString, QString> items{
        {QStringLiteral("物业费"), QStringLiteral("WY")},     {QStringLiteral("水费"), QStringLiteral("SF")},
        {QStringLiteral("电费"), QStringLiteral("DF")},       {QStringLiteral("增值服务费"), QStringLiteral("ZZ")},
        {QStringLiteral("临停停车费"), QStringLiteral("LT")}, {QStringLiteral("月租停车费"), QStringLiteral("YZ")},
        {QStringLiteral("空置费"), QStringLiteral("KZ")}};
    return items.value(setName);
}

struct Claim {
    QString dept = QStringLiteral("D1");
    QString handedIn = QStringLiteral("2024-04-10");   // 报批日期
    QVariant approved = 1;
    QVariant approvedOn = QStringLiteral("2024-04-12");
    QVariant cancelledOn;
    QVariant kind = QStringLiteral("日常报销");          // 报销类型
    QVariant form = QStringLiteral("普通");              // 报销单类型
    QVariant returned = 0;                               // 出纳退回
};

class LedgerDb {
public:
    testing_support::TestDb db;

    LedgerDb()
    {
        db.exec(QStringLiteral("Insert Into 合同类型 (合同类型编号) Values ('01'), ('02')"));
    }

    // Every charge-item set holds its one item, except the sets named in `emptySets`.
    void fillChargeItemSets(const QStringList &emptySets = {}) const
    {
        for (const QString &set : db::chargeItemSetNames())
            if (!emptySets.contains(set))
                db.exec(QStringLiteral("Insert Into ") + db::chargeItemSetTable(set) + QStringLiteral(" (DH, XM) Values (?, ?)"),
                        {itemOf(set), set});
    }

    void project(const QString &code, const QString &dept) const
    {
        db.exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH, GYD_Name, 对应部门代号, 运营状态) Values (?, ?, ?, '在管')"),
                {code, QString(QStringLiteral("项目") + code), dept.isEmpty() ? QVariant() : QVariant(dept)});
    }

    void operations(const QString &code, const QString &name, const QString &category = QStringLiteral("01 住宅"),
                    const QString &manager = QStringLiteral("李四"), const QString &contract = QStringLiteral("大合同"),
                    const QString &status = QStringLiteral("在管")) const
    {
        db.exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 管理处名称, 大合同名称, 管理处分类, 运营状态, 项目经理) "
                               "Values (?, ?, ?, ?, ?, ?)"),
                {code, name, contract, category, status, manager});
    }

    void contract(const QString &number, const QString &project, const QString &state = QStringLiteral("履行中"),
                  const QString &type = QStringLiteral("01")) const
    {
        db.exec(QStringLiteral("Insert Into 合同信息 (合同编号, 合同类型, 合同状态, 区域代号) Values (?, ?, ?, ?)"),
                {number, type, state, project});
    }

    // A billing line; `received` empty for an unpaid line.
    void billing(const QString &contract, const QString &month, double amount, const QString &setName,
                 const QString &received = QString()) const
    {
        db.exec(QStringLiteral("Insert Into WYZJ (合同编号, ZJ_CNY, ZJ_JE, ZJ_LX, ZJ_SKRQ) Values (?, ?, ?, ?, ?)"),
                {contract, month, amount, itemOf(setName), received.isEmpty() ? QVariant() : QVariant(received)});
    }

    // A receipt with one line; `contract` empty for a receipt outside contracts.
    void receipt(const QString &project, const QString &date, const QString &setName, double amount,
                 const QString &contract = QString(), int occasional = 0, const QString &cancelledOn = QString()) const
    {
        db.exec(QStringLiteral("Insert Into 票据 (管理处, 收款日期, 作废日期, 合同编号) Values (?, ?, ?, ?)"),
                {project, date, cancelledOn.isEmpty() ? QVariant() : QVariant(cancelledOn),
                 contract.isEmpty() ? QVariant() : QVariant(contract)});
        const QVariant id = db::scalar(db::MainConnection(), QStringLiteral("Select Max(ID) From 票据"));
        db.exec(QStringLiteral("Insert Into 票据开票数据 (票据id, 收费项目代号, 金额, 非日常) Values (?, ?, ?, ?)"),
                {id, itemOf(setName), amount, occasional});
    }

    // A claim with its lines.
    void claim(const Claim &c, const QList<double> &lines) const
    {
        db.exec(QStringLiteral("Insert Into 报销单表 (部门代号, 报批日期, 审批通过, 审批日期, 作废日期, 报销类型, 报销单类型, 出纳退回) "
                               "Values (?, ?, ?, ?, ?, ?, ?, ?)"),
                {c.dept, c.handedIn, c.approved, c.approvedOn, c.cancelledOn, c.kind, c.form, c.returned});
        const QVariant id = db::scalar(db::MainConnection(), QStringLiteral("Select Max(报销单ID) From 报销单表"));
        for (double amount : lines)
            db.exec(QStringLiteral("Insert Into 报销单明细 (报销单ID, 金额) Values (?, ?)"), {id, amount});
    }
};

inline reports::LedgerPeriod period(const char *from, const char *to, int year = 2024)
{
    return {year, QString::fromLatin1(from), QString::fromLatin1(to)};
}

// One project P1 (department D1) over 2024-03..05 with every kind of line that must and must not
// count; P2 (D2) only carries a receipt and a claim that P1 must not see. Hand-computed figures of
// P1 for 03..05: rate 85.05%, billed 1000.00, received 850.50, water 135.25, electricity 12.30,
// value-added 0.00, temporary parking 20.00, monthly parking 0.00, vacancy 0.00, cost 350.00.
inline void buildHandComputedLedger(LedgerDb &f)
{
    f.fillChargeItemSets({QStringLiteral("空置费")});   // the vacancy set is empty
    f.project(QStringLiteral("P1"), QStringLiteral("D1"));
    f.project(QStringLiteral("P2"), QStringLiteral("D2"));
    f.operations(QStringLiteral("P1"), QStringLiteral("青岚苑"));
    f.contract(QStringLiteral("C1"), QStringLiteral("P1"));
    f.contract(QStringLiteral("C2"), QStringLiteral("P1"), QStringLiteral("已中止"));
    f.contract(QStringLiteral("C3"), QStringLiteral("P1"), QStringLiteral("已终止"));
    f.contract(QStringLiteral("C4"), QStringLiteral("P1"), QStringLiteral("履行中"), QStringLiteral("02"));

    // property fee: billed 1000.00, received 850.50
    f.billing(QStringLiteral("C1"), QStringLiteral("202403"), 600.00, QStringLiteral("物业费"), QStringLiteral("2024-03-20"));
    f.billing(QStringLiteral("C1"), QStringLiteral("202404"), 149.50, QStringLiteral("物业费"));
    f.billing(QStringLiteral("C2"), QStringLiteral("202405"), 250.50, QStringLiteral("物业费"), QStringLiteral("2024-06-02"));
    // outside the period, or of contracts that do not count
    f.billing(QStringLiteral("C1"), QStringLiteral("202402"), 9000, QStringLiteral("物业费"), QStringLiteral("2024-02-20"));
    f.billing(QStringLiteral("C1"), QStringLiteral("202406"), 9000, QStringLiteral("物业费"), QStringLiteral("2024-06-20"));
    f.billing(QStringLiteral("C3"), QStringLiteral("202404"), 9000, QStringLiteral("物业费"), QStringLiteral("2024-04-20"));
    f.billing(QStringLiteral("C4"), QStringLiteral("202404"), 9000, QStringLiteral("物业费"), QStringLiteral("2024-04-20"));
    // water: 100 received + unpaid 50 (not counted) + receipts 30.25 and 5
    f.billing(QStringLiteral("C1"), QStringLiteral("202404"), 100, QStringLiteral("水费"), QStringLiteral("2024-04-21"));
    f.billing(QStringLiteral("C1"), QStringLiteral("202404"), 50, QStringLiteral("水费"));
    f.receipt(QStringLiteral("P1"), QStringLiteral("2024-04-10"), QStringLiteral("水费"), 30.25);
    f.receipt(QStringLiteral("P1"), QStringLiteral("2024-04-11"), QStringLiteral("水费"), 40, QStringLiteral("C1"), 0);
    f.receipt(QStringLiteral("P1"), QStringLiteral("2024-04-12 15:30:00"), QStringLiteral("水费"), 5, QStringLiteral("C1"), 1);
    f.receipt(QStringLiteral("P1"), QStringLiteral("2024-04-13"), QStringLiteral("水费"), 1000, QString(), 0,
              QStringLiteral("2024-04-14"));
    f.receipt(QStringLiteral("P1"), QStringLiteral("2024-06-01"), QStringLiteral("水费"), 2000);
    f.receipt(QStringLiteral("P2"), QStringLiteral("2024-04-01"), QStringLiteral("水费"), 3000);
    // electricity only from a receipt; parking and vacancy from billing lines
    f.receipt(QStringLiteral("P1"), QStringLiteral("2024-05-31"), QStringLiteral("电费"), 12.3);
    f.billing(QStringLiteral("C1"), QStringLiteral("202405"), 20, QStringLiteral("临停停车费"), QStringLiteral("2024-05-02"));
    f.billing(QStringLiteral("C1"), QStringLiteral("202405"), 300, QStringLiteral("月租停车费"));
    f.billing(QStringLiteral("C1"), QStringLiteral("202405"), 70, QStringLiteral("空置费"), QStringLiteral("2024-05-02"));
    // cost of D1: 300 approved + 50 pending; out of period, rejected and other departments are not
    f.claim({}, {100, 200});
    Claim pending;
    pending.approved = 0;
    pending.approvedOn = QVariant();
    f.claim(pending, {50});
    Claim rejected;
    rejected.approved = 0;
    f.claim(rejected, {1000});
    Claim late;
    late.handedIn = QStringLiteral("2024-06-01");
    f.claim(late, {1000});
    Claim other;
    other.dept = QStringLiteral("D2");
    f.claim(other, {1000});
}

} // namespace ledger_tests
