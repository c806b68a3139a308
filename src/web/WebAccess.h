#pragma once
// Logins and rights for the browser, checked as the login window and the report windows check them,
// each on the connection of the thread that serves the request.
#include "reports/frame/ProjectTree.h"
#include "web/SessionCookie.h"

#include <QStringList>
#include <QVector>

namespace db { class Connection; }

namespace web {

struct PostOffer {
    QString code;   // trimmed
    QString text;   // "部门名称 岗位名称(主要)"
};

struct LoginResult {
    enum Outcome { Refused, NoPost, ChoosePost, LoggedIn } outcome = Refused;
    QString message;
    QVector<PostOffer> posts;   // ChoosePost
    WebUser user;               // LoggedIn (session times not yet set)
};

// The employee number and password as the login window takes them; `post` chooses among several
// posts (empty: none chosen yet). Throws db::DbError.
LoginResult checkLogin(db::Connection &c, const QString &user, const QString &password);
// The post `postCode` of an employee whose password was checked: logged in, or refused when the
// employee no longer holds it.
LoginResult choosePost(db::Connection &c, const QString &employeeNo, const QString &postCode);

// The projects a report's tree would offer the login, in tree order; none when the login no longer
// holds its post (an employee who left). Throws db::DbError.
std::optional<QVector<reports::ProjectEntry>> visibleProjects(db::Connection &c, const WebUser &user,
                                                              const QString &departmentClause);

// The codes of `requested` (compared as the database compares them) in tree order; every code must
// be visible. Empty `requested`: all visible. `error` says which code is refused.
QStringList chosenProjects(const QVector<reports::ProjectEntry> &visible, const QStringList &requested, QString *error);

} // namespace web
