/*
 * Answers whether a department and post hold the special-audit right for operations management, by
 * looking for any matching row in the special-audit rights table.
 */
#include "reports/frame/ReportAccess.h"

#include "db/Sql.h"

namespace reports {

bool readSpecialAuditRight(db::Connection &c, const QString &deptCode, const QString &postCode)
{
    const db::Query q(c,
                      QStringLiteral("SELECT ID, 类型, 部门代号, 岗位代号") + QStringLiteral(" From 专项审核权限表") +
                          QStringLiteral(" WHERE (部门代号 = ?) AND (岗位代号 = ?) AND (类型 = N'运营管理')"),
                      {deptCode, postCode});
    return !q.isEmpty();
}

} // namespace reports
