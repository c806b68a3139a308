/*
 * Splits a launch command line on "【】" into at least three fields, then splits the first field on
 * "{}" into at least ten login values, copied in order into LoginState. Extra fields or values are
 * ignored. With too few, valid stays false and error gives the count found.
 */
#include "login/LaunchHandoff.h"

#include <QStringList>

namespace login {

HandoffParse parseLaunchHandoff(const QString &commandLine)
{
    HandoffParse r;
    const QStringList fields = commandLine.split(QStringLiteral("【】"));
    // A text without any separator splits into one field, so an empty command line reports 1.
    if (fields.size() < 3) {
        r.error = QStringLiteral("启动参数应有三段（以“【】”分隔），实际只有%1段。").arg(fields.size());
        return r;
    }
    const QStringList v = fields.at(0).split(QStringLiteral("{}"));
    if (v.size() < 10) {
        r.error = QStringLiteral("启动参数的登录信息应有十项（以“{}”分隔），实际只有%1项。").arg(v.size());
        return r;
    }
    LoginState &s = r.handoff.state;
    s.EmployeeNo = v.at(0);
    s.EmployeeName = v.at(1);
    s.DeptCode = v.at(2);
    s.DeptName = v.at(3);
    s.PostCode = v.at(4);
    s.PostName = v.at(5);
    s.DeptCategoryCode = v.at(6);
    s.DeptCategoryName = v.at(7);
    s.PostCategoryCode = v.at(8);
    s.PostCategoryName = v.at(9);
    r.handoff.connectionString = fields.at(1);
    r.handoff.thirdField = fields.at(2);
    r.valid = true;
    return r;
}

} // namespace login
