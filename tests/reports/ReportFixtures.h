/*
 * Seeds the test database with management-project and operations rows and puts a fixed user into
 * the process-wide login state, so report tests start from known data. Rows go through
 * TestDb::exec with positional parameters. The export fixture copies an OpsRow, changes one or two
 * fields to get a second row, and calls logIn before building the report window.
 */
#pragma once
// Small database fixtures shared by the report tests.
#include "TestDb.h"

#include "login/LoginState.h"

#include <QVariant>

#include <ostream>

// Readable QString values in test failure messages.
inline std::ostream &operator<<(std::ostream &os, const QString &s) { return os << s.toStdString(); }
// PrintTo is the hook gtest uses to print values in assertion failures; it quotes the text so
// empty or space-only strings stay visible.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace report_tests {

// A management project row; an empty status is stored as NULL.
inline void addProject(const testing_support::TestDb &t, const QString &code, const QString &name,
                       const QString &dept, const QString &status, const QVariant &endDate = QVariant())
{
    // endDate defaults to a null QVariant, so a project has no termination date unless a test
    // passes one.
    t.exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH, GYD_Name, 对应部门代号, 运营状态, 终止日期) Values (?, ?, ?, ?, ?)"),
           {code, name, dept, status.isEmpty() ? QVariant() : QVariant(status), endDate});
}

// One operations row; a null QVariant stores NULL.
struct OpsRow {
    // Every field has a default, so a test sets only project and the fields it checks.
    QString project, projectName = QStringLiteral("项目"), contract = QStringLiteral("大合同"),
                     category = QStringLiteral("01 住宅"), status = QStringLiteral("在管"), manager = QStringLiteral("李四");
    QVariant address = QStringLiteral("青岚路1号"), owner = QStringLiteral("业主甲");
    QString ownerKind = QStringLiteral("1 政府"), service = QStringLiteral("2 全委"), park = QStringLiteral("3 住宅区"),
            region = QStringLiteral("4 东区");
    // Areas and money are QVariant so a test can null one of them; setting building to QVariant()
    // leaves that area empty in the export.
    QVariant building = 1000.5, lettable = 800.0, let = 600.25, vacant = 199.75;
    QString start = QStringLiteral("2023-01-01"), end = QStringLiteral("2025-12-31");
    QVariant unitPrice = QStringLiteral("2.5"), amount = 120000.0, customers = 35.0, profit = 5000.125;
};

inline void addOperations(const testing_support::TestDb &t, const OpsRow &o)
{
    // The 22 placeholders are bound by position, so the value list must keep the column list's
    // order; a new column needs a name, a ? and a value in step.
    t.exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 管理处名称, 大合同名称, 管理处分类, 运营状态, 项目经理, "
                          "项目地址, 业主姓名, 业主性质, 服务性质, 园区性质, 所属区域, 建筑面积, 可租面积, 已租面积, 空置面积, "
                          "合同开始日期, 合同截止日期, 物业费单价字符, 合同金额, 客户数量, 利润结余) "
                          "Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {o.project, o.projectName, o.contract, o.category, o.status, o.manager, o.address, o.owner, o.ownerKind,
            o.service, o.park, o.region, o.building, o.lettable, o.let, o.vacant, o.start, o.end, o.unitPrice,
            o.amount, o.customers, o.profit});
}

inline void logIn(const QString &dept, bool specialAudit)
{
    // This is process-wide state, so it applies to every window built afterwards in the test
    // process; call logIn before constructing the window.
    login::LoginState &s = login::loginState();
    s.clear();
    s.EmployeeNo = QStringLiteral("1001");
    s.EmployeeName = QStringLiteral("张三");
    s.DeptCode = dept;
    s.DeptName = QStringLiteral("运营部");
    s.PostCode = QStringLiteral("P1");
    s.PostName = QStringLiteral("主管");
    login::SpecialAuditAllowed() = specialAudit;
}

} // namespace report_tests
