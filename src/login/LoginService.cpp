/*
 * Runs the login checks against the employee tables on a database connection. The password query
 * matches one employee row by number and password. The posts query joins the employee's post
 * assignments to the post, department and category tables, keeping only employees not left and
 * assignments not ended. check chains the super-user test, the password and the post lookup;
 * holdsPost re-reads the current posts to confirm a stored login. Each overload without a
 * connection passes db::MainConnection to the overload that takes one.
 */
#include "login/LoginService.h"

#include "db/ServerCollation.h"
#include "db/Sql.h"
#include "login/Credentials.h"

namespace login {

namespace {
// Only whether any row comes back is used; the selected columns are never read.
const QString kPasswordSql = QStringLiteral("Select * From 员工档案 Where 工号 =? and 帐号密码=?");

// One row per current assignment of the employee; currentPosts reads the columns by their
// unprefixed names, so each selected name must stay unique across the joined tables.
const QString kPostsSql =
    QStringLiteral("Select 员工档案.姓名,职能部门类别.部门类别代号,职能部门类别.部门类别名称,岗位类别.岗位类别编号,岗位类别名称,")
    + QStringLiteral(" 职能部门new.职能部门编号 , 职能部门new.职能部门名称, 岗位信息new.岗位代号, 岗位信息new.岗位名称,")
    + QStringLiteral(" 岗位员工new.主要岗位 From 岗位员工new")
    + QStringLiteral(" Inner joIn 岗位信息new on 岗位员工new.岗位代号 = 岗位信息new.岗位代号")
    + QStringLiteral(" Inner joIn 职能部门new on 岗位信息new.职能部门代号 = 职能部门new.职能部门编号")
    + QStringLiteral(" Inner joIn 岗位类别 on 岗位信息new.岗位类别代号 = 岗位类别.岗位类别编号")
    + QStringLiteral(" Inner joIn 职能部门类别 on 职能部门new.职能部门类别代号 = 职能部门类别.部门类别代号")
    + QStringLiteral(" Inner joIn 员工档案 on 岗位员工new.员工代号 = 员工档案.工号")
    + QStringLiteral(" Where 岗位员工new.员工代号=?")
    + QStringLiteral(" and 员工档案.离职日期 is null AND (岗位员工new.离岗日期 IS NULL)");
// Bound as the empty text, never as NULL (a null QString would bind as NULL).
QString bound(const QString &s)
{
    // With NULL the = comparisons in the Where clauses could never be true; with "" a missing
    // value compares as empty text.
    return s.isNull() ? QStringLiteral("") : s;
}
} // namespace

// Example: department "D", post "P", main flag set gives "D P(主要)", otherwise "D P(兼职)"; the texts
// are untrimmed, so any padding from the server shows in the list.
QString PostChoice::entryText() const
{
    // A missing main-post flag is not a main post.
    return values.DeptName + QLatin1Char(' ') + values.PostName
        + (mainPost ? QStringLiteral("(主要)") : QStringLiteral("(兼职)"));
}

// Only U+0020 is removed; tabs, line breaks and other space characters stay. Example: "  12 3 "
// gives "12 3"; a string of blanks only ends with b == e and gives an empty string.
QString trimBlanks(const QString &s)
{
    int b = 0, e = int(s.size());
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

// mainPost is not carried over: LoginState has no field for it.
LoginState takePostValues(const PostChoice &c)
{
    const LoginState &v = c.values;
    LoginState s;
    s.EmployeeNo = trimBlanks(v.EmployeeNo);
    s.EmployeeName = trimBlanks(v.EmployeeName);
    s.DeptCode = trimBlanks(v.DeptCode);
    s.DeptName = trimBlanks(v.DeptName);
    s.PostCode = trimBlanks(v.PostCode);
    s.PostName = trimBlanks(v.PostName);
    s.DeptCategoryCode = trimBlanks(v.DeptCategoryCode);
    s.DeptCategoryName = trimBlanks(v.DeptCategoryName);
    s.PostCategoryCode = trimBlanks(v.PostCategoryCode);
    s.PostCategoryName = trimBlanks(v.PostCategoryName);
    return s;
}

// Each connection-less overload shares the one main connection.
bool LoginService::passwordMatches(const QString &employeeNo, const QString &password)
{
    return passwordMatches(db::MainConnection(), employeeNo, password);
}

QVector<PostChoice> LoginService::currentPosts(const QString &employeeNo)
{
    return currentPosts(db::MainConnection(), employeeNo);
}

CredentialResult LoginService::check(const QString &user, const QString &password)
{
    return check(db::MainConnection(), user, password);
}

bool LoginService::holdsPost(const LoginState &state)
{
    return holdsPost(db::MainConnection(), state);
}

bool LoginService::passwordMatches(db::Connection &c, const QString &employeeNo, const QString &password)
{
    // The password is trimmed and the employee number is sent as given, so "  7" and "7" are
    // different numbers here.
    return !db::Query(c, kPasswordSql, {bound(employeeNo), bound(trimBlanks(password))}).isEmpty();
}

QVector<PostChoice> LoginService::currentPosts(db::Connection &c, const QString &employeeNo)
{
    db::Query q(c, kPostsSql, {bound(employeeNo)});
    QVector<PostChoice> out;
    out.reserve(q.size());
    while (q.next()) {
        PostChoice c;
        // The employee number is the caller's text, not a column: the query does not select it.
        c.values.EmployeeNo = employeeNo;
        c.values.EmployeeName = q.text(QStringLiteral("姓名"));
        c.values.DeptCode = q.text(QStringLiteral("职能部门编号"));
        c.values.DeptName = q.text(QStringLiteral("职能部门名称"));
        c.values.PostCode = q.text(QStringLiteral("岗位代号"));
        c.values.PostName = q.text(QStringLiteral("岗位名称"));
        c.values.DeptCategoryCode = q.text(QStringLiteral("部门类别代号"));
        c.values.DeptCategoryName = q.text(QStringLiteral("部门类别名称"));
        c.values.PostCategoryCode = q.text(QStringLiteral("岗位类别编号"));
        c.values.PostCategoryName = q.text(QStringLiteral("岗位类别名称"));
        const QVariant main = q.value(QStringLiteral("主要岗位"));
        // A NULL flag counts as not main, which entryText shows as (兼职).
        c.mainPost = !main.isNull() && main.toBool();
        out << c;
    }
    return out;
}

// The order matters: the super user is recognised before any query runs, so it needs no employee
// row, and posts are read only after the password matched. NoPost returns an empty posts list, as
// do SuperUser and WrongPassword.
CredentialResult LoginService::check(db::Connection &c, const QString &user, const QString &password)
{
    CredentialResult r;
    if (isSuperUser(user, password)) {
        r.outcome = CredentialCheck::SuperUser;
        return r;
    }
    if (!passwordMatches(c, user, password)) {
        r.outcome = CredentialCheck::WrongPassword;
        return r;
    }
    r.posts = currentPosts(c, user);
    r.outcome = r.posts.isEmpty() ? CredentialCheck::NoPost : CredentialCheck::Posts;
    return r;
}

bool LoginService::holdsPost(db::Connection &c, const LoginState &state)
{
    // An empty number, or the super-user marker compared after trimming, holds no post, and no
    // query runs for it.
    if (state.EmployeeNo.isEmpty() || trimBlanks(state.EmployeeNo) == superUserMarker())
        return false;
    // The codes compare as the server compares them (letter case, width and trailing blanks do not
    // count; leading blanks do), as the posts query matched the employee number.
    const QString dept = db::serverTextKey(state.DeptCode);
    // The stored login's keys are computed once; each current post is keyed the same way inside
    // the loop.
    const QString post = db::serverTextKey(state.PostCode);
    for (const PostChoice &p : currentPosts(c, state.EmployeeNo)) {
        // Post and department must match in the same row: the same post code listed under another
        // department does not count.
        if (db::serverTextKey(p.values.PostCode) == post && db::serverTextKey(p.values.DeptCode) == dept)
            return true;
    }
    return false;
}

} // namespace login
