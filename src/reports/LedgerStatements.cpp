/*
 * Builds the ledger's statement texts by concatenation. Every value stays a "?" for the caller to
 * bind; only the placeholder count and the charge-item set's table name are written into the text.
 * billingSum nests contracts() and a set sub-query, and receiptSum nests a set sub-query.
 */
#include "reports/LedgerStatements.h"

#include "db/Schema.h"
#include "db/Sql.h"

namespace reports::ledger_sql {

namespace {
// A sub-query of the DH codes held in the charge-item set's table, as named by
// db::chargeItemSetTable; it binds nothing.
QString setQuery(const QString &setName)
{
    return QStringLiteral("Select DH") + QStringLiteral(" From ") + db::chargeItemSetTable(setName);
}
} // namespace

QString projectRows(int projectCount)
{
    // LEN(管理处代号) is selected as well as ordered on, because SQL Server requires the Order By items
    // of a Select Distinct to be in the select list. Sorting by length before code puts a shorter
    // code first, for example "9" before "10".
    return QStringLiteral("Select Distinct 管理处代号, 管理处名称 ,LEN(管理处代号), 运营状态, 管理处分类") +
           QStringLiteral(" From 运营_项目信息表") + QStringLiteral(" Where 管理处代号 In (") +
           db::placeholders(projectCount) + QStringLiteral(")") +
           QStringLiteral(" Order By 管理处分类 , LEN(管理处代号), 管理处代号  ");
}

QString operationsInfo()
{
    return QStringLiteral("Select *") + QStringLiteral(" From 运营_项目信息表") + QStringLiteral(" Where 管理处代号 = ?");
}

QString contracts()
{
    // The only "?" is the region code; inside billingSum it is therefore the first value bound.
    return QStringLiteral("Select 合同信息.合同编号") + QStringLiteral(" From 合同信息") +
           QStringLiteral(" Inner Join 合同类型 On 合同信息.合同类型 = 合同类型.合同类型编号") +
           QStringLiteral(" Where 合同信息.合同类型 = '01'") +
           QStringLiteral(" And (合同状态 = '履行中' Or 合同状态 = '已中止')") + QStringLiteral(" And 合同信息.区域代号 = ?");
}

QString billingSum(const QString &alias, const QString &setName, bool receivedOnly)
{
    // Binds three values in text order: the code from the nested contracts(), then the first and
    // last ZJ_CNY month keys.
    QString s = QStringLiteral("Select SUM(ZJ_JE) As ") + alias + QStringLiteral(" From WYZJ") +
                QStringLiteral(" Where 合同编号 in (") + contracts() + QStringLiteral(")") +
                QStringLiteral(" And ZJ_CNY Between ? And ?") + QStringLiteral(" And ZJ_LX In (") + setQuery(setName) +
                QStringLiteral(")");
    // With receivedOnly set, only lines that carry a receipt date count.
    if (receivedOnly)
        s += QStringLiteral(" And ZJ_SKRQ Is Not Null");
    return s;
}

QString receiptSum(const QString &alias, const QString &setName)
{
    // Convert(Char(6), date, 112) keeps the yyyymm part of the date, so the bound month keys are
    // compared as six-character text.
    return QStringLiteral("Select Sum(票据开票数据.金额) AS ") + alias + QStringLiteral(" From 票据 ") +
           QStringLiteral(" INNER JOIN 票据开票数据 ON 票据.ID = 票据开票数据.票据id") +
           QStringLiteral(" WHERE 票据.管理处  = ?") +
           QStringLiteral(" And Convert(Char(6), 票据.收款日期,112) Between ? And ?") +
           QStringLiteral(" AND 票据.作废日期 IS NULL ") +
           QStringLiteral(" AND (票据.合同编号 IS NULL Or (票据.合同编号 Is Not Null And 票据开票数据.非日常 =1))") +
           QStringLiteral(" And 票据开票数据.收费项目代号 In (") + setQuery(setName) + QStringLiteral(")");
}

QString projectDepartment()
{
    return QStringLiteral("Select *") + QStringLiteral(" From 设置管理处") + QStringLiteral(" Where gyd_dh = ?");
}

QString departmentCost()
{
    // Group By returns one row per department, here the single bound one; with no matching lines
    // there is no row at all.
    return QStringLiteral("Select  SUM(报销单明细.金额) AS 实际成本, 报销单表.部门代号") + QStringLiteral(" From 报销单明细") +
           QStringLiteral(" Inner Join 报销单表 ON 报销单明细.报销单ID = 报销单表.报销单ID") +
           QStringLiteral(" Where 报销单表.部门代号 = ?") +
           QStringLiteral(" And Convert(Char(6),报销单表.报批日期, 112) Between ? And ?") +
           QStringLiteral(" And ((报销单表.审批通过 = 1 And 报销单表.审批日期 Is Not Null) Or (报销单表.审批通过 = 0 And "
                          "报销单表.审批日期 IS NULL))") +
           QStringLiteral(" And 报销单表.作废日期 Is Null") + QStringLiteral(" And 报销类型<>'向公司借款'") +
           QStringLiteral(" And 报销类型<>'非预算'") + QStringLiteral(" And 报销单类型<>'分摊'") +
           QStringLiteral(" And 出纳退回=0") + QStringLiteral(" And 报销单表.报销单类型 <> '物资采购'") +
           QStringLiteral(" Group By 报销单表.部门代号");
}

} // namespace reports::ledger_sql
