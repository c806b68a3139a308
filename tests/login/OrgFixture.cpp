/*
 * Fills a test database with post categories, department categories, departments, posts, employees
 * and post assignments, and writes per-user connection settings that name that database as an
 * SQLite source. seedOrganisation and pointSettingsAt must be given the same TestDb, so that a
 * login which connects from the settings sees these rows. Departments name their category by code,
 * posts name a department and a post category, and assignments name an employee and a post, so the
 * inserts run in that order.
 */
#include "OrgFixture.h"

#include "db/ConnectionString.h"

namespace testing_support {

void seedOrganisation(const TestDb &db)
{
    // Every row goes through db.exec with bound values, so quotes in values such as O'Brien reach
    // the table as plain data.
    const auto ins = [&db](const QString &sql, const QVariantList &v) { db.exec(sql, v); };
    ins(QStringLiteral("Insert Into 岗位类别 (岗位类别编号, 岗位类别名称) Values (?, ?)"), {"K1", "管理"});
    ins(QStringLiteral("Insert Into 岗位类别 (岗位类别编号, 岗位类别名称) Values (?, ?)"), {"K2", "职能"});
    ins(QStringLiteral("Insert Into 职能部门类别 (部门类别代号, 部门类别名称) Values (?, ?)"), {"C1", "职能部门"});
    ins(QStringLiteral("Insert Into 职能部门类别 (部门类别代号, 部门类别名称) Values (?, ?)"), {"C2", "管理处"});
    ins(QStringLiteral("Insert Into 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号) Values (?, ?, ?)"),
        {"D01", "工程部", "C1"});
    ins(QStringLiteral("Insert Into 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号) Values (?, ?, ?)"),
        {"D02", "青岚湾管理处", "C2"});
    // 岗位名称 with blanks around it: taking the post trims it
    ins(QStringLiteral("Insert Into 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 岗位类别代号) Values (?, ?, ?, ?)"),
        {"P01", " 主管 ", "D01", "K1"});
    ins(QStringLiteral("Insert Into 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 岗位类别代号) Values (?, ?, ?, ?)"),
        {"P02", "专员", "D02", "K2"});

    const QString emp = QStringLiteral("Insert Into 员工档案 (工号, 帐号密码, 姓名, 离职日期) Values (?, ?, ?, ?)");
    // The blank after the name, and the padded number of the fifth employee, are stored as given;
    // the login tests check where they are trimmed and where they are not.
    ins(emp, {"E001", "abc", "张三 ", QVariant()});
    ins(emp, {"E002", "pw2", "李四", QVariant()});
    ins(emp, {"E003", "pw3", "王五", "2010-05-01"});
    ins(emp, {"E004", "pw4", "赵六", QVariant()});
    ins(emp, {" E005 ", "pw5", "钱七", QVariant()});
    // The quotes in both the number and the password let the window tests check that typed quotes
    // are matched literally.
    ins(emp, {"O'Brien", "it's", "欧布莱恩", QVariant()});
    // An empty stored password, which the window tests log in to by typing only blanks.
    ins(emp, {"E006", "", "孙八", QVariant()});

    // 主要岗位 is 1 for the main post and 0 for a secondary one; a non-null 离岗日期 closes the
    // assignment.
    const QString asg = QStringLiteral("Insert Into 岗位员工new (员工代号, 岗位代号, 主要岗位, 离岗日期) Values (?, ?, ?, ?)");
    ins(asg, {"E001", "P01", 1, QVariant()});
    ins(asg, {"E002", "P01", 1, QVariant()});
    ins(asg, {"E002", "P02", 0, QVariant()});
    ins(asg, {"E003", "P01", 1, QVariant()});
    // This is E004's only assignment and it is closed, so a login by E004 finds no open post.
    ins(asg, {"E004", "P01", 1, "2010-06-30"});
    ins(asg, {" E005 ", "P02", 1, QVariant()});
    ins(asg, {"O'Brien", "P02", 0, QVariant()});
    ins(asg, {"E006", "P02", 1, QVariant()});
}

// Only the server path and the provider are set; every other field keeps its DbSettings default.
void pointSettingsAt(const TestDb &db)
{
    db::DbSettings s;
    s.svr = db.path();
    s.provider = QStringLiteral("SQLite");
    db::writeDbSettings(s);
}

QString superUserPassword()
{
    return QStringLiteral("pelmarokuste8462");
}

} // namespace testing_support
