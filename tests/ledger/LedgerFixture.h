#pragma once
// Builders for the ledger tests: projects, operations rows, contracts, billing lines, receipts and
// expense claims in a fresh embedded database.
#include "TestDb.h"

#include "db/Schema.h"
#include "reports/LedgerEngine.h"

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
        db.exec(QStringLiteral("Insert Into 合同类型 (合同类型编号, 合同类型名称) Values ('01', '物业服务'), ('02', '租赁')"));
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

} // namespace ledger_tests
