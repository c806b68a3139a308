/*
 * Turns the login service's credential check into the browser's login outcomes, and decides which
 * projects a web session may see. checkLogin maps each credential outcome to a message or a user.
 * When there are several posts it returns them as choices and keeps the employee number, so that
 * choosePost can read the posts again. visibleProjects checks again on every call that a non-super
 * user still holds the post, and reads the special audit right afresh. chosenProjects then narrows
 * that list to what the request asks for.
 */
#include "web/WebAccess.h"

#include "db/Connection.h"
#include "db/ServerCollation.h"
#include "login/Credentials.h"
#include "login/LoginService.h"
#include "reports/frame/ReportAccess.h"

#include <QSet>


namespace web {

namespace {

// Copies only the identity and post fields. superUser, sessionId and the times keep their defaults
// for the caller to set.
WebUser userOf(const login::LoginState &s)
{
    WebUser u;
    u.employeeNo = s.EmployeeNo;
    u.employeeName = s.EmployeeName;
    u.deptCode = s.DeptCode;
    u.deptName = s.DeptName;
    u.postCode = s.PostCode;
    u.postName = s.PostName;
    return u;
}
} // namespace

LoginResult checkLogin(db::Connection &c, const QString &user, const QString &password)
{
    LoginResult r;
    const login::CredentialResult check = login::LoginService::check(c, user, password);
    switch (check.outcome) {
    // The outcome stays at its default, Refused. The server counts only this outcome against the
    // address.
    case login::CredentialCheck::WrongPassword:
        r.message = QStringLiteral("用户名或密码不正确。");
        return r;
    case login::CredentialCheck::NoPost:
        r.outcome = LoginResult::NoPost;
        r.message = QStringLiteral("对不起，您没有岗位，请选择系统管理员");
        return r;
    case login::CredentialCheck::SuperUser:
        r.outcome = LoginResult::LoggedIn;
        // A super user gets the marker as employee number and no post, and visibleProjects skips
        // the post check for it.
        r.user.employeeNo = login::superUserMarker();
        r.user.employeeName = user;
        r.user.superUser = true;
        return r;
    case login::CredentialCheck::Posts:
        break;
    }
    // With exactly one post the login completes at once. With more than one, the user must choose.
    if (check.posts.size() == 1) {
        r.outcome = LoginResult::LoggedIn;
        r.user = userOf(login::takePostValues(check.posts.first()));
        return r;
    }
    r.outcome = LoginResult::ChoosePost;
    for (const login::PostChoice &p : check.posts)
        r.posts << PostOffer{login::trimBlanks(p.values.PostCode), p.entryText()};
    r.user.employeeNo = login::trimBlanks(user);
    return r;
}

LoginResult choosePost(db::Connection &c, const QString &employeeNo, const QString &postCode)
{
    LoginResult r;
    for (const login::PostChoice &p : login::LoginService::currentPosts(c, employeeNo)) {
        // Both sides go through db::serverTextKey after trimming, so the submitted code matches
        // the way the stored code is compared.
        if (db::serverTextKey(login::trimBlanks(p.values.PostCode)) == db::serverTextKey(postCode)) {
            r.outcome = LoginResult::LoggedIn;
            r.user = userOf(login::takePostValues(p));
            return r;
        }
    }
    r.message = QStringLiteral("该员工没有此岗位。");
    return r;
}

std::optional<QVector<reports::ProjectEntry>> visibleProjects(db::Connection &c, const WebUser &user,
                                                              const QString &departmentClause)
{
    if (!user.superUser) {
        login::LoginState s;
        s.EmployeeNo = user.employeeNo;
        s.DeptCode = user.deptCode;
        s.PostCode = user.postCode;
        if (!login::LoginService::holdsPost(c, s))
            return std::nullopt;
    }
    // the right is read at every request, as the database holds it now
    const bool special = reports::readSpecialAuditRight(c, user.deptCode, user.postCode);
    return reports::visibleProjects(c, special, user.deptCode, departmentClause);
}

QStringList chosenProjects(const QVector<reports::ProjectEntry> &visible, const QStringList &requested, QString *error)
{
    QStringList all;
    for (const reports::ProjectEntry &p : visible)
        all << p.code;
    // An empty request means every visible project, in tree order, and no error.
    if (requested.isEmpty())
        return all;
    QString unknown;
    const QStringList ordered = reports::narrowToRequested(all, requested, &unknown);
    // error is written only when some code is unknown. The codes that were found are returned
    // either way.
    if (!unknown.isNull())
        *error = QStringLiteral("管理处不存在或您无权查看：") + unknown;
    return ordered;
}

} // namespace web
