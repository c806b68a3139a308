/*
 * Builds the SQL texts of the ledger; nothing here runs a statement. The one-project statements
 * bind a single code with "= ?". The grouped ones bind a whole list through boundList() as a
 * derived table named 参数, or through projectContracts() as 合同, and group the results by code.
 * setQuery() gives a charge-item set's code list. setMemberships() and perSetSums() expand one
 * column per set, so a single grouped statement returns every set's sum for each project.
 */
#include "reports/ledger/LedgerStatements.h"

#include "db/Schema.h"
#include "db/Sql.h"

namespace reports::ledger_sql {

namespace {
// The charge-item codes of one set, used as the In (...) list of the billing and receipt filters.
QString setQuery(const QString &setName)
{
    return QStringLiteral("Select DH") + QStringLiteral(" From ") + db::chargeItemSetTable(setName);
}
// (Select ? Collate Database_Default As column Union All Select ? ...) alias: the bound codes compare
// as the database's texts do (on the server they would anyway), in joins and in Group By.
QString boundList(int count, const QString &column, const QString &alias)
{
    QStringList selects;
    selects.reserve(count);
    // Only the first branch names the column and sets its collation; a Union All takes its column
    // names from its first branch. With count 3 the result is "(Select ? Collate Database_Default
    // As 代号 Union All Select ? Union All Select ?) 参数". A count below 1 still gives one
    // placeholder.
    selects << QStringLiteral("Select ? Collate Database_Default As ") + column;
    for (int i = 1; i < count; ++i)
        selects << QStringLiteral("Select ?");
    return QStringLiteral("(") + selects.join(QStringLiteral(" Union All ")) + QStringLiteral(") ") + alias;
}

// The running or suspended property-service contracts of the listed projects, each once per project.
QString projectContracts(int codeCount)
{
    // Distinct keeps each (code, contract) pair once, so a contract is never joined twice to its
    // billing lines in groupedBillingSums. The closing alias 合同 is the name the grouped statements
    // use.
    return QStringLiteral("(Select Distinct 参数.代号, 合同信息.合同编号") + QStringLiteral(" From ") +
           boundList(codeCount, QStringLiteral("代号"), QStringLiteral("参数")) +
           QStringLiteral(" Inner Join 合同信息 On 合同信息.区域代号 = 参数.代号") +
           QStringLiteral(" Inner Join 合同类型 On 合同信息.合同类型 = 合同类型.合同类型编号") +
           QStringLiteral(" Where 合同信息.合同类型 = '01'") +
           QStringLiteral(" And (合同状态 = '履行中' Or 合同状态 = '已中止')) 合同");
}

// ", Case When <item> In (Select DH From 运营_物业费集合) Then 1 Else 0 End As 在集合0, ...": every set's
// membership of a charge item, tested as In (...) tests it. The statements test it once per project and
// item, on the lines summed per item: the item is grouped and tested under the column's own rules
// (Collate Database_Default), under which the spellings of one group ('x1 ', 'x1', 'X1') are equal,
// so the group is in a set exactly when each of its lines is. SQL Server takes no sub-query inside an
// aggregate, hence the membership columns between the sums per item and the sums per set.
QString setMemberships(const QString &itemColumn)
{
    // For set i this appends "Case When <item> In (Select DH From <set i table>) Then 1 Else 0 End
    // As 在集合i". The flags are later read by perSetSums() under the same index.
    QString s;
    const QStringList names = db::chargeItemSetNames();
    for (int i = 0; i < names.size(); ++i)
        s += QStringLiteral(", Case When ") + itemColumn + QStringLiteral(" In (") + setQuery(names.at(i)) +
             QStringLiteral(") Then 1 Else 0 End As 在集合%1").arg(i);
    return s;
}

// ", SUM(Case When 明细.在集合0 = 1<condition> Then 明细.<amount> End) As <prefix>0, ..." for every set.
QString perSetSums(const QString &amount, const QString &condition, const QString &prefix)
{
    // A line outside the set gives NULL from the Case, and SUM ignores it. A project with no line
    // in a set therefore gets NULL, which sumText() shows as an empty cell. A non-empty condition
    // is pasted right after "= 1", so it must begin with " And ".
    QString s;
    for (int i = 0; i < int(db::chargeItemSetNames().size()); ++i)
        s += QStringLiteral(", SUM(Case When 明细.在集合%1 = 1").arg(i) + condition + QStringLiteral(" Then 明细.") +
             amount + QStringLiteral(" End) As ") + prefix + QString::number(i);
    return s;
}

} // namespace

// LEN(管理处代号) is in the select list because Select Distinct needs its Order By columns there.
// Ordering by length before code puts "A2" ahead of "A10" within a category.
QString projectRows(int projectCount)
{
    return QStringLiteral("Select Distinct 管理处代号, 管理处名称 ,LEN(管理处代号), 运营状态, 管理处分类") +
           QStringLiteral(" From 运营_项目信息表") + QStringLiteral(" Where 管理处代号 In (") +
           db::placeholders(projectCount) + QStringLiteral(")") +
           QStringLiteral(" Order By 管理处分类 , LEN(管理处代号), 管理处代号  ");
}

// Same columns and ordering as projectRows(), so filtering these rows by a list gives the rows
// that projectRows() would return.
QString allProjectRows()
{
    return QStringLiteral("Select Distinct 管理处代号, 管理处名称 ,LEN(管理处代号), 运营状态, 管理处分类") +
           QStringLiteral(" From 运营_项目信息表") +
           QStringLiteral(" Order By 管理处分类 , LEN(管理处代号), 管理处代号  ");
}

QString operationsInfo()
{
    return QStringLiteral("Select *") + QStringLiteral(" From 运营_项目信息表") + QStringLiteral(" Where 管理处代号 = ?");
}

// Same contract filter as projectContracts(), for one code; its "?" is the first one bound
// wherever it is nested.
QString contracts()
{
    return QStringLiteral("Select 合同信息.合同编号") + QStringLiteral(" From 合同信息") +
           QStringLiteral(" Inner Join 合同类型 On 合同信息.合同类型 = 合同类型.合同类型编号") +
           QStringLiteral(" Where 合同信息.合同类型 = '01'") +
           QStringLiteral(" And (合同状态 = '履行中' Or 合同状态 = '已中止')") + QStringLiteral(" And 合同信息.区域代号 = ?");
}

// The nested contracts() "?" (the code) comes before the two month keys. receivedOnly keeps only
// lines with a ZJ_SKRQ, which are the received ones.
QString billingSum(const QString &alias, const QString &setName, bool receivedOnly)
{
    QString s = QStringLiteral("Select SUM(ZJ_JE) As ") + alias + QStringLiteral(" From WYZJ") +
                QStringLiteral(" Where 合同编号 in (") + contracts() + QStringLiteral(")") +
                QStringLiteral(" And ZJ_CNY Between ? And ?") + QStringLiteral(" And ZJ_LX In (") + setQuery(setName) +
                QStringLiteral(")");
    if (receivedOnly)
        s += QStringLiteral(" And ZJ_SKRQ Is Not Null");
    return s;
}

// Convert(Char(6), date, 112) cuts the yyyymmdd form to its year and month, which is compared as
// text with the two bound month keys.
QString receiptSum(const QString &alias, const QString &setName)
{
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

// The Group By returns one row for the department, or no row when no claim line matches.
QString departmentCost()
{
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

// Ordering by ID returns each project's rows in table order, so rows appended per code keep that
// order.
QString groupedOperationsInfo(int codeCount)
{
    return QStringLiteral("Select 参数.代号, 运营_项目信息表.管理处分类, 运营_项目信息表.项目经理, 运营_项目信息表.大合同名称") +
           QStringLiteral(" From ") + boundList(codeCount, QStringLiteral("代号"), QStringLiteral("参数")) +
           QStringLiteral(" Inner Join 运营_项目信息表 On 运营_项目信息表.管理处代号 = 参数.代号") +
           QStringLiteral(" Order By 运营_项目信息表.ID");
}

QString groupedContractProjects(int codeCount)
{
    return QStringLiteral("Select Distinct 合同.代号 From ") + projectContracts(codeCount);
}

// There are three levels. The innermost sums billing lines per project and charge item, both all
// lines (应收) and those with a received date (实收). The middle level adds the set flags per item.
// The outer level folds the items into per-set sums per project. The codes bound inside
// projectContracts() come first, then the months of the Where, matching the header's order.
QString groupedBillingSums(int codeCount)
{
    return QStringLiteral("Select 明细.代号") + perSetSums(QStringLiteral("应收"), QString(), QStringLiteral("应收")) +
           perSetSums(QStringLiteral("实收"), QString(), QStringLiteral("实收")) +
           QStringLiteral(" From (Select 分项.代号, 分项.应收, 分项.实收") +
           setMemberships(QStringLiteral("分项.收费项目 Collate Database_Default")) +
           QStringLiteral(" From (Select 合同.代号, WYZJ.ZJ_LX As 收费项目, SUM(WYZJ.ZJ_JE) As 应收,") +
           QStringLiteral(" SUM(Case When WYZJ.ZJ_SKRQ Is Not Null Then WYZJ.ZJ_JE End) As 实收") +
           QStringLiteral(" From ") + projectContracts(codeCount) +
           QStringLiteral(" Inner Join WYZJ On WYZJ.合同编号 = 合同.合同编号") +
           QStringLiteral(" Where WYZJ.ZJ_CNY Between ? And ?") + QStringLiteral(" Group By 合同.代号, WYZJ.ZJ_LX) 分项) 明细") +
           QStringLiteral(" Group By 明细.代号");
}

// Same three levels as groupedBillingSums() over receipt lines. The bound list comes first in the
// text, so the codes bind before the two month keys.
QString groupedReceiptSums(int codeCount)
{
    return QStringLiteral("Select 明细.代号") + perSetSums(QStringLiteral("金额"), QString(), QStringLiteral("金额")) +
           QStringLiteral(" From (Select 分项.代号, 分项.金额") +
           setMemberships(QStringLiteral("分项.收费项目 Collate Database_Default")) +
           QStringLiteral(" From (Select 参数.代号, 票据开票数据.收费项目代号 As 收费项目, Sum(票据开票数据.金额) As 金额") +
           QStringLiteral(" From ") + boundList(codeCount, QStringLiteral("代号"), QStringLiteral("参数")) +
           QStringLiteral(" Inner Join 票据 On 票据.管理处 = 参数.代号") +
           QStringLiteral(" INNER JOIN 票据开票数据 ON 票据.ID = 票据开票数据.票据id") +
           QStringLiteral(" WHERE Convert(Char(6), 票据.收款日期,112) Between ? And ?") +
           QStringLiteral(" AND 票据.作废日期 IS NULL ") +
           QStringLiteral(" AND (票据.合同编号 IS NULL Or (票据.合同编号 Is Not Null And 票据开票数据.非日常 =1))") +
           QStringLiteral(" Group By 参数.代号, 票据开票数据.收费项目代号) 分项) 明细") + QStringLiteral(" Group By 明细.代号");
}

// Ordering by GYD_ID lets a caller that keeps the first row per code take the same row as the
// per-project statement.
QString groupedProjectDepartments(int codeCount)
{
    return QStringLiteral("Select 参数.代号, 设置管理处.对应部门代号") + QStringLiteral(" From ") +
           boundList(codeCount, QStringLiteral("代号"), QStringLiteral("参数")) +
           QStringLiteral(" Inner Join 设置管理处 On 设置管理处.gyd_dh = 参数.代号") +
           QStringLiteral(" Order By 设置管理处.GYD_ID");
}

// Same filters as departmentCost(), but grouped by the bound code, so each result row carries the
// department code as it was bound.
QString groupedDepartmentCosts(int departmentCount)
{
    return QStringLiteral("Select 参数.部门代号, SUM(报销单明细.金额) AS 实际成本") + QStringLiteral(" From ") +
           boundList(departmentCount, QStringLiteral("部门代号"), QStringLiteral("参数")) +
           QStringLiteral(" Inner Join 报销单表 On 报销单表.部门代号 = 参数.部门代号") +
           QStringLiteral(" Inner Join 报销单明细 ON 报销单明细.报销单ID = 报销单表.报销单ID") +
           QStringLiteral(" Where Convert(Char(6),报销单表.报批日期, 112) Between ? And ?") +
           QStringLiteral(" And ((报销单表.审批通过 = 1 And 报销单表.审批日期 Is Not Null) Or (报销单表.审批通过 = 0 And "
                          "报销单表.审批日期 IS NULL))") +
           QStringLiteral(" And 报销单表.作废日期 Is Null") + QStringLiteral(" And 报销类型<>'向公司借款'") +
           QStringLiteral(" And 报销类型<>'非预算'") + QStringLiteral(" And 报销单类型<>'分摊'") +
           QStringLiteral(" And 出纳退回=0") + QStringLiteral(" And 报销单表.报销单类型 <> '物资采购'") +
           QStringLiteral(" Group By 参数.部门代号");
}

} // namespace reports::ledger_sql
