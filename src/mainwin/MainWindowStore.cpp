/*
 * Runs the main window's two parameterised lookups: whether the logged-in department and post hold
 * the special-audit right, and which menu items a post may use for a program.
 * ReadSpecialAuditPermission stores the first result in the login state's flag. menuPermissions
 * turns each granted row into a form name with its Popedom value.
 */
#include "mainwin/MainWindowStore.h"

#include "db/Sql.h"
#include "login/LoginState.h"

namespace mainwin {

namespace {
// An empty code is compared as the empty text (the super user's codes), never as NULL.
QString text(const QString &s)
{
    // Only a default-constructed QString is null; an empty but non-null one passes through
    // unchanged.
    return s.isNull() ? QStringLiteral("") : s;
}
} // namespace

bool hasSpecialAuditRight(const QString &deptCode, const QString &postCode)
{
    const QString sql = QStringLiteral("SELECT ID, 类型, 部门代号, 岗位代号") + QStringLiteral(" From 专项审核权限表")
        + QStringLiteral(" WHERE (部门代号 = ?) AND (岗位代号 = ?) AND (类型 = N'运营管理')");
    // Any matching row grants the right; its columns are not read.
    return !db::Query(sql, {text(deptCode), text(postCode)}).isEmpty();
}

void ReadSpecialAuditPermission()
{
    // Cleared first, so a query that throws leaves it false rather than holding an earlier login's
    // value.
    login::SpecialAuditAllowed() = false;
    const login::LoginState &s = login::loginState();
    login::SpecialAuditAllowed() = hasSpecialAuditRight(s.DeptCode, s.PostCode);
}

QVector<QPair<QString, bool>> menuPermissions(const QString &postCode, const QString &memo)
{
    const QString sql =
        QStringLiteral("SELECT DISTINCT 岗位权限设置.id , 岗位权限设置.组代号, 岗位权限设置.岗位代号, 岗位权限设置.授权, "
                       "GroupPrivilege.FormName, GroupPrivilege.Popedom")
        + QStringLiteral(" FROM  岗位权限设置 INNER JOIN GroupPrivilege ON 岗位权限设置.组代号 = GroupPrivilege.GroupID")
        + QStringLiteral(" Where 授权 = 1 AND 岗位代号=?") + QStringLiteral(" AND Memo=?")
        + QStringLiteral(" ORDER BY GroupPrivilege.Popedom");
    db::Query q(sql, {text(postCode), text(memo)});
    QVector<QPair<QString, bool>> out;
    while (q.next()) {
        const QVariant pop = q.value(QStringLiteral("Popedom"));
        // A NULL Popedom counts as not allowed.
        out.append({q.text(QStringLiteral("FormName")), !pop.isNull() && pop.toBool()});
    }
    return out;
}

} // namespace mainwin
