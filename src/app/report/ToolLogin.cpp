/*
 * Logs in the way the login window does, and chooses the projects for the run. logIn has
 * LoginService check the user and password, then refills the shared login state from the outcome
 * or throws LoginRefused. It then stores the special-audit right for that department and post.
 * selectedProjects reads that state and that right, so it must run after logIn.
 */
#include "ToolLogin.h"

#include "ToolError.h"

#include "db/Connection.h"
#include "db/ServerCollation.h"
#include "db/Sql.h"
#include "login/Credentials.h"
#include "login/LoginService.h"
#include "login/LoginState.h"
#include "reports/frame/ProjectTree.h"
#include "reports/frame/ReportAccess.h"
#include "ui/Platform.h"

#include <QSet>

#include <cstdio>

namespace reporttool {

QString readPassword()
{
    // Presence is checked, not content: a set but empty OPS_PASSWORD is used as an empty password,
    // with no prompt.
    if (qEnvironmentVariableIsSet("OPS_PASSWORD"))
        return qEnvironmentVariable("OPS_PASSWORD");
    // The prompt goes to standard error and is flushed before reading, so it shows even while
    // standard output carries the CSV.
    std::fprintf(stderr, "密码: ");
    std::fflush(stderr);
    const std::string line = platform::readLineWithoutEcho();
    return QString::fromStdString(line);
}

// The login as the login window checks it; sets the login state and the special-audit flag.
void logIn(const QString &user, const QString &post)
{
    const login::CredentialResult r = login::LoginService::check(user, readPassword());
    login::LoginState &state = login::loginState();
    // The state is cleared before the outcome is known, so a refused login keeps no employee,
    // department or post from an earlier login.
    state.clear();
    switch (r.outcome) {
    case login::CredentialCheck::WrongPassword:
        throw ToolError{LoginRefused, QStringLiteral("用户名或密码不正确。")};
    case login::CredentialCheck::NoPost:
        throw ToolError{LoginRefused, QStringLiteral("对不起，您没有岗位，请选择系统管理员")};
    case login::CredentialCheck::SuperUser:
        if (!post.isEmpty())
            throw ToolError{LoginRefused, QStringLiteral("超级用户没有岗位，不能指定 --post。")};
        state.EmployeeNo = login::superUserMarker();
        break;
    case login::CredentialCheck::Posts: {
        const login::PostChoice *chosen = nullptr;
        QStringList offered;
        for (const login::PostChoice &c : r.posts) {
            const QString code = login::trimBlanks(c.values.PostCode);
            offered << code + QLatin1Char(' ') + c.entryText();
            // Without --post, a post is chosen only when it is the sole one. With --post, both
            // codes go through db::serverTextKey, so they compare as the database would. Every
            // post is still added to offered, for the refusal message.
            if (post.isEmpty() ? r.posts.size() == 1 : db::serverTextKey(code) == db::serverTextKey(post))
                chosen = &c;
        }
        if (!chosen) {
            const QString why = post.isEmpty() ? QStringLiteral("该员工有多个岗位，请用 --post 指定：")
                                               : QStringLiteral("该员工没有岗位 ") + post + QStringLiteral("，可用的岗位：");
            throw ToolError{LoginRefused, why + QStringLiteral("\n  ") + offered.join(QStringLiteral("\n  "))};
        }
        state = login::takePostValues(*chosen);
        break;
    }
    }
    // Runs after the switch, so it reads DeptCode and PostCode as the chosen branch left them.
    login::SpecialAuditAllowed() = reports::readSpecialAuditRight(db::MainConnection(), state.DeptCode, state.PostCode);
}

// The visible projects in tree order, narrowed to --projects when given.
QStringList selectedProjects(const reports::ReportDescription &report, const QString &requested)
{
    const login::LoginState &s = login::loginState();
    const QVector<reports::ProjectEntry> visible =
        reports::visibleProjects(db::MainConnection(), login::SpecialAuditAllowed(), s.DeptCode, report.departmentClause);
    QStringList all;
    for (const reports::ProjectEntry &p : visible)
        all << p.code;
    // A null string means --projects was absent. An empty or all-comma value is not null, and it
    // is refused below as naming no project.
    if (requested.isNull()) {
        if (all.isEmpty())
            throw ToolError{Usage, QStringLiteral("该登录没有可查看的管理处。")};
        return all;
    }
    // codes match as the database compares them (letter case, trailing blanks); the tree's own
    // spelling is what the reports are run with
    QStringList wanted;
    for (const QString &code : requested.split(QLatin1Char(',')))
        if (const QString c = code.trimmed(); !c.isEmpty())
            wanted << c;
    if (wanted.isEmpty())
        throw ToolError{Usage, QStringLiteral("请至少指定一个管理处（--projects）。")};
    QString unknown;
    const QStringList ordered = reports::narrowToRequested(all, wanted, &unknown);
    if (!unknown.isNull())
        throw ToolError{Usage, QStringLiteral("--projects：管理处不存在或该登录无权查看：") + shownValue(unknown)};
    return ordered;
}

} // namespace reporttool
