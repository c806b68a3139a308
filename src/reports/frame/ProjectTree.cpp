/*
 * Lists the projects a user may see and maps between tree keys, statuses and codes.
 * visibleProjects reads the unterminated rows of 设置管理处 and narrows them by the caller's department
 * clause unless special audit is allowed. narrowToRequested checks requested codes against the
 * visible ones and returns them in visible order.
 */
#include "reports/frame/ProjectTree.h"

#include "db/ServerCollation.h"
#include "db/Sql.h"

#include <QSet>

namespace reports {

QVector<ProjectEntry> visibleProjects(db::Connection &c, bool specialAuditAllowed, const QString &deptCode,
                                      const QString &departmentClause)
{
    QString sql = QStringLiteral("Select *") + QStringLiteral(" From 设置管理处") + QStringLiteral(" Where 终止日期 Is Null ");
    QVariantList params;
    if (!specialAuditAllowed) {
        // The clause gets deptCode bound as its only parameter.
        sql += departmentClause;
        params << deptCode;
    }
    // Ordering by length first puts "9" before "10".
    sql += QStringLiteral(" Order By Len(gyd_dh), gyd_dh");
    db::Query q(c, sql, params);
    QVector<ProjectEntry> out;
    out.reserve(q.size());
    while (q.next())
        out.append({q.text(QStringLiteral("GYD_DH")), q.text(QStringLiteral("GYD_Name")), q.text(QStringLiteral("运营状态"))});
    return out;
}

QString parentKeyForStatus(const QString &status)
{
    // Any status other than "在管", the empty one included, goes under the withdrawn key.
    return status == QStringLiteral("在管") ? underManagementKey() : withdrawnKey();
}

QString codeFromKey(const QString &key)
{
    // The code is everything after the first 'G', so "xG0012" gives "0012"; a key without 'G'
    // gives an empty code.
    const int g = key.indexOf(QLatin1Char('G'));
    return g < 0 ? QString() : key.mid(g + 1);
}

QStringList narrowToRequested(const QStringList &visible, const QStringList &requested, QString *unknown)
{
    QSet<QString> known, wanted;
    // Codes are compared by their server text key, so they match as the server's collation would
    // match them.
    for (const QString &c : visible)
        known.insert(db::serverTextKey(c));
    for (const QString &c : requested) {
        const QString key = db::serverTextKey(c);
        if (!known.contains(key)) {
            *unknown = c;
            return {};
        }
        wanted.insert(key);
    }
    QStringList ordered;
    // The result follows visible order, and a code requested twice appears once.
    for (const QString &c : visible)
        if (wanted.contains(db::serverTextKey(c)))
            ordered << c;
    return ordered;
}

} // namespace reports
