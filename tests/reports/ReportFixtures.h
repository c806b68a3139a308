#pragma once
// Small database fixtures shared by the report tests.
#include "TestDb.h"

#include "login/LoginState.h"

#include <QVariant>

namespace report_tests {

// A management project row; an empty status is stored as NULL.
inline void addProject(const testing_support::TestDb &t, const QString &code, const QString &name,
                       const QString &dept, const QString &status, const QVariant &endDate = QVariant())
{
    t.exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH, GYD_Name, 对应部门代号, 运营状态, 终止日期) Values (?, ?, ?, ?, ?)"),
           {code, name, dept, status.isEmpty() ? QVariant() : QVariant(status), endDate});
}

inline void logIn(const QString &dept, bool specialAudit)
{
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
