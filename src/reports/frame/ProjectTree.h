#pragma once
// Which management projects a login may report on, in the order the report trees list them.
// Knows no widget: the report windows build their trees from it and the command-line tool filters
// its --projects with it.
#include <QString>
#include <QVector>

namespace db { class Connection; }

namespace reports {

struct ProjectEntry {
    QString code;    // GYD_DH
    QString name;    // GYD_Name
    QString status;  // 运营状态; empty for NULL
};

// The department condition of the list window and of the two other report windows (they differ by
// the blanks around "="); the department code is bound to the "?".
inline QString listDepartmentClause() { return QStringLiteral(" And 对应部门代号=?"); }
inline QString periodDepartmentClause() { return QStringLiteral(" And 对应部门代号 = ?"); }

// Projects without an end date; all of them with the special-audit right, otherwise only those of
// deptCode. Ordered by the length of the code, then the code.
QVector<ProjectEntry> visibleProjects(db::Connection &c, bool specialAuditAllowed, const QString &deptCode,
                                      const QString &departmentClause = listDepartmentClause());

// The codes of `visible` that `requested` names (compared as the database compares them: letter
// case, width and trailing blanks do not count), in the tree's order and spelled as the tree spells
// them. Empty, with `unknown` set to the first requested code that is not visible, when there is one.
QStringList narrowToRequested(const QStringList &visible, const QStringList &requested, QString *unknown);

// Tree keys: "Z" (在管) and "C" (撤管) for the roots, "G" + code for a project.
inline QString underManagementKey() { return QStringLiteral("Z"); }
inline QString withdrawnKey() { return QStringLiteral("C"); }
inline QString projectKey(const QString &code) { return QStringLiteral("G") + code; }
// The root a project hangs under: "Z" only for the status "在管"; NULL and every other text go to "C".
QString parentKeyForStatus(const QString &status);
// The project code of a node key: the text after the key's first "G"; empty when there is no "G".
QString codeFromKey(const QString &key);

} // namespace reports
