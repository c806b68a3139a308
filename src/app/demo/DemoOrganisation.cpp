// The company's organisation, rights, code tables and charge items: the same for every spec.
#include "demo/DemoGenerator.h"

#include "db/Schema.h"

namespace demo {

namespace dept {
// These codes are only the keys of 职能部门new. The hierarchy comes from the 上级部门new rows, so
// Marketing, coded 0105, still ends up under Operations.
const QString Company = QStringLiteral("01");
const QString Operations = QStringLiteral("0101");
const QString Finance = QStringLiteral("0102");
const QString Engineering = QStringLiteral("0103");
const QString Office = QStringLiteral("0104");        // ended
const QString Archive = QStringLiteral("010401");     // below the ended one
const QString Marketing = QStringLiteral("0105");     // moved in a reorganisation
const QString PropertyDivision = QStringLiteral("02");
} // namespace dept

void Generator::addDepartment(const QString &code, const QString &name, const QString &category, const QString &ended)
{
    // An empty end date is written as NULL rather than as an empty string. The same holds for the
    // leave dates in addEmployee and assign.
    insert(QStringLiteral("职能部门new"), {code, name, category, ended.isEmpty() ? QVariant() : QVariant(ended)});
}

void Generator::addParent(const QString &deptCode, const QString &parent, const QDate &from)
{
    insert(QStringLiteral("上级部门new"), {deptCode, parent, date(from)});
}

// The first post of a new department always gets "-01". rights() depends on that for the 项目经理
// post, so the manager post has to be added first.
QString Generator::addPost(const QString &deptCode, const QString &name, const QString &category)
{
    // post codes count within their department: "0101-01", "02003-02"
    int n = 1;
    QString code;
    do {
        code = deptCode + QStringLiteral("-%1").arg(n++, 2, 10, QLatin1Char('0'));
    } while (m_posts.contains(code));
    m_posts.insert(code);
    insert(QStringLiteral("岗位信息new"), {code, name, deptCode, category});
    return code;
}

void Generator::addEmployee(const QString &no, const QString &name, const QString &password, const QString &left)
{
    insert(QStringLiteral("员工档案"), {no, password, name, left.isEmpty() ? QVariant() : QVariant(left)});
}

void Generator::assign(const QString &employee, const QString &post, bool main, const QString &until)
{
    // The main-post flag is stored as 1 or 0.
    insert(QStringLiteral("岗位员工new"), {employee, post, main ? 1 : 0, until.isEmpty() ? QVariant() : QVariant(until)});
}

void Generator::departmentsAndPeople()
{
    // These category codes are the third argument of the addDepartment calls below. 01 is the
    // company, 02 a functional department and 03 a management project.
    for (const auto &c : {std::pair{"01", "公司"}, {"02", "职能部门"}, {"03", "管理处"}})
        insert(QStringLiteral("职能部门类别"), {QString::fromUtf8(c.first), QString::fromUtf8(c.second)});
    for (const auto &c : {std::pair{"01", "管理岗"}, {"02", "专业岗"}, {"03", "操作岗"}})
        insert(QStringLiteral("岗位类别"), {QString::fromUtf8(c.first), QString::fromUtf8(c.second)});

    const QDate founded(2012, 1, 1);
    addDepartment(dept::Company, QStringLiteral("青岚湾物业有限公司"), QStringLiteral("01"));
    addDepartment(dept::Operations, QStringLiteral("运营管理部"), QStringLiteral("02"));
    addDepartment(dept::Finance, QStringLiteral("财务部"), QStringLiteral("02"));
    addDepartment(dept::Engineering, QStringLiteral("工程部"), QStringLiteral("02"));
    // The office closed two years before today, but 档案室 stays under it, which gives a live
    // department below an ended one.
    addDepartment(dept::Office, QStringLiteral("综合办公室"), QStringLiteral("02"), date(m_today.addYears(-2)));
    addDepartment(dept::Archive, QStringLiteral("档案室"), QStringLiteral("02"));
    addDepartment(dept::Marketing, QStringLiteral("市场拓展部"), QStringLiteral("02"));
    addDepartment(dept::PropertyDivision, QStringLiteral("物业事业部"), QStringLiteral("02"));
    for (const QString &d : {dept::Operations, dept::Finance, dept::Engineering, dept::Office, dept::Marketing,
                             dept::PropertyDivision})
        addParent(d, dept::Company, founded);
    addParent(dept::Archive, dept::Office, founded);
    addParent(dept::Marketing, dept::Operations, QDate(2019, 7, 1));   // later row wins

    const QString opsManager = addPost(dept::Operations, QStringLiteral("部门经理"), QStringLiteral("01"));
    const QString opsClerk = addPost(dept::Operations, QStringLiteral("运营专员"), QStringLiteral("02"));
    const QString financeManager = addPost(dept::Finance, QStringLiteral("财务经理"), QStringLiteral("01"));
    const QString accountant = addPost(dept::Finance, QStringLiteral("会计"), QStringLiteral("02"));
    const QString engineer = addPost(dept::Engineering, QStringLiteral("工程主管"), QStringLiteral("01"));
    const QString fitter = addPost(dept::Engineering, QStringLiteral("维修工"), QStringLiteral("03"));
    const QString officeClerk = addPost(dept::Office, QStringLiteral("行政专员"), QStringLiteral("02"));
    const QString marketing = addPost(dept::Marketing, QStringLiteral("拓展经理"), QStringLiteral("01"));
    // Kept for rights(), which grants the special-audit rights and menu groups to these two posts.
    m_opsManagerPost = opsManager;
    m_financePost = financeManager;

    // The project departments, with posts and their holders. Projects are made here already:
    // the demo logins hold posts in the first two project departments.
    for (int i = 1; i <= m_spec.projects; ++i)
        m_projects.push_back(makeProject(i));

    // Stream 0 is used for the people of the organisation. The claims in run() use streams from
    // 4000 up, so the two never share draws.
    Rng rng(m_spec.seed, 0);
    QHash<QString, QString> managerPost;
    for (const Project &p : m_projects) {
        // Projects that share a department create it, its posts and its service supervisor only
        // once, when the first of them is reached.
        if (managerPost.contains(p.deptCode))
            continue;
        addDepartment(p.deptCode, p.name + QStringLiteral("管理处"), QStringLiteral("03"));
        // Projects 3, 13, 23 and so on get two parent rows: the company three years before the
        // start, then the division from the start.
        if (p.number % 10 == 3) {   // once under the company, then under the division
            addParent(p.deptCode, dept::Company, p.start.addYears(-3));
            addParent(p.deptCode, dept::PropertyDivision, p.start);
        } else {
            addParent(p.deptCode, dept::PropertyDivision, p.start);
        }
        managerPost.insert(p.deptCode, addPost(p.deptCode, QStringLiteral("项目经理"), QStringLiteral("01")));
        const QString service = addPost(p.deptCode, QStringLiteral("客服主管"), QStringLiteral("02"));
        addPost(p.deptCode, QStringLiteral("秩序维护员"), QStringLiteral("03"));
        // Employee numbers count up from 2001. The service supervisor of each project department
        // takes the next one, before the demo logins are added.
        const QString no = QString::number(m_nextEmployee++);
        const QString name = personName(rng);
        addEmployee(no, name, QString::number(rng.range(100000, 999999)));
        assign(no, service, true);
    }

    // The demo logins (DemoData.cpp lists them)
    const QString firstDept = m_projects.empty() ? QString() : m_projects[0].deptCode;
    const QString secondDept = m_projects.size() < 2 ? QString() : m_projects[1].deptCode;
    addEmployee(QStringLiteral("1001"), QStringLiteral("张伟"), QStringLiteral("1001"));
    assign(QStringLiteral("1001"), opsManager, true);
    addEmployee(QStringLiteral("1002"), QStringLiteral("李娜"), QStringLiteral("1002"));
    if (!firstDept.isEmpty()) {
        assign(QStringLiteral("1002"), managerPost.value(firstDept), true);
        m_deptManagers[firstDept] = QStringLiteral("李娜");
    }
    // The second, non-main post that makes 1002 a login with two posts.
    assign(QStringLiteral("1002"), opsClerk, false);
    addEmployee(QStringLiteral("1003"), QStringLiteral("王强"), QStringLiteral("1003"));
    if (!secondDept.isEmpty()) {
        assign(QStringLiteral("1003"), managerPost.value(secondDept), true);
        m_deptManagers[secondDept] = QStringLiteral("王强");
    }
    // This assignment ends on the day the office closed, so 1003's login offers only the
    // project-manager post.
    assign(QStringLiteral("1003"), officeClerk, false, date(m_today.addYears(-2)));
    // 1004 left eight months ago but still holds a main assignment, which lets the login be
    // refused for leaving rather than for having no post.
    addEmployee(QStringLiteral("1004"), QStringLiteral("刘洋"), QStringLiteral("1004"), date(m_today.addMonths(-8)));
    assign(QStringLiteral("1004"), engineer, true);
    addEmployee(QStringLiteral("1005"), QStringLiteral("陈静"), QStringLiteral("1005"));
    assign(QStringLiteral("1005"), accountant, true);

    // Everyone else
    const auto staff = [&](const QString &post) {
        const QString no = QString::number(m_nextEmployee++);
        const QString name = personName(rng);
        addEmployee(no, name, QString::number(rng.range(100000, 999999)));
        assign(no, post, true);
        return name;
    };
    staff(financeManager);
    staff(fitter);
    staff(fitter);
    staff(marketing);
    // Departments already given 李娜 or 王强 are skipped. A department shared by several projects gets
    // a single manager, because the first call fills m_deptManagers.
    for (const Project &p : m_projects) {
        if (m_deptManagers.count(p.deptCode) == 0)
            m_deptManagers[p.deptCode] = staff(managerPost.value(p.deptCode));
    }
}

void Generator::rights()
{
    insert(QStringLiteral("专项审核权限表"), {QStringLiteral("运营管理"), dept::Operations, m_opsManagerPost});
    insert(QStringLiteral("专项审核权限表"), {QStringLiteral("财务审核"), dept::Finance, m_financePost});

    const char *menus[] = {"项目信息录入", "在管项目一览表", "项目经营分析台账", "项目应收未收款明细表", "项目分类设置",
                           "服务性质设置", "业主方性质设置", "所属区域设置", "园区性质设置", "收费项目集合设置", "管理项目设置"};
    int n = 0;
    for (const char *menu : menus) {
        // The first four menus, the entry form and the reports, are granted to group YY02. The
        // setup menus are set to 0 there, while YY01 gets every menu.
        const bool reportOrEntry = n++ < 4;
        insert(QStringLiteral("GroupPrivilege"), {QStringLiteral("YY01"), QString::fromUtf8(menu), 1, QStringLiteral("运营管理")});
        insert(QStringLiteral("GroupPrivilege"),
               {QStringLiteral("YY02"), QString::fromUtf8(menu), reportOrEntry ? 1 : 0, QStringLiteral("运营管理")});
    }
    insert(QStringLiteral("岗位权限设置"), {QStringLiteral("YY01"), m_opsManagerPost, 1});
    insert(QStringLiteral("岗位权限设置"), {QStringLiteral("YY02"), m_financePost, 0});
    // These are the project departments of projects 1 and 2. "-01" is their 项目经理 post, because
    // addPost numbers that post first.
    for (const Project &p : m_projects) {
        if (p.number <= 2)
            insert(QStringLiteral("岗位权限设置"), {QStringLiteral("YY02"), QString(p.deptCode + QStringLiteral("-01")), 1});
    }
}

void Generator::codeTables()
{
    static const char *entries[5][5] = {
        {"住宅小区", "商业综合体", "写字楼", "产业园区", "公寓"},
        {"全委托", "酬金制", "包干制", "顾问服务", "案场服务"},
        {"国有企业", "民营企业", "政府机关", "业主委员会", "外资企业"},
        {"华东区", "华南区", "华北区", "西南区", "华中区"},
        {"住宅园区", "商务园区", "工业园区", "公共园区", "综合园区"},
    };
    const QStringList tables = {QStringLiteral("运营_项目分类设置"), QStringLiteral("运营_服务性质设置"),
                                QStringLiteral("运营_业主方性质设置"), QStringLiteral("运营_区域设置"),
                                QStringLiteral("运营_园区性质设置")};
    for (int t = 0; t < 5; ++t) {
        for (int i = 0; i < 5; ++i) {
            // Codes run "001" to "005" in each table, and the 流水号 column gets the same 1 to 5.
            const QString code = QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0'));
            const QString name = QString::fromUtf8(entries[t][i]);
            insert(tables.at(t), {code, name, i == 4 ? QVariant(QStringLiteral("新增分类")) : QVariant(), i + 1,
                                  QStringLiteral("1001"), stamp()});
            // Texts such as "001 住宅小区" are kept in code order, one list per table.
            m_codeEntries[t] << code + QLatin1Char(' ') + name;
        }
    }
}

void Generator::chargeItems()
{
    const QString ended = date(m_today.addYears(-2));
    // code refers to the namespace-scope constants in item, which outlive the array.
    const struct { const QString &code; const char *name; bool ended; const char *set; } items[] = {
        {item::PropertyFee, "物业管理费", false, "物业费"},
        {item::SharedAreaFee, "公摊物业费", false, "物业费"},
        {item::Water, "水费", false, "水费"},
        {item::Electricity, "电费", false, "电费"},
        {item::Repairs, "有偿维修费", false, "增值服务费"},
        {item::Renovation, "装修管理费", false, "增值服务费"},
        {item::TemporaryParking, "临时停车费", false, "临停停车费"},
        {item::MonthlyParking, "月租车位费", false, "月租停车费"},
        {item::Vacancy, "空置房管理费", false, "空置费"},
        {item::Garbage, "垃圾清运费", true, "物业费"},
        {item::OldWater, "二次供水费", true, nullptr},
        {item::Deposit, "装修押金", false, nullptr},
    };
    for (const auto &it : items) {
        const QString name = QString::fromUtf8(it.name);
        // Ended items get an end date two years before today, and the others get NULL. Item 010 is
        // ended but still in a set; 011 is ended and in no set; 012 is current and in no set.
        insert(QStringLiteral("setupsfxm"), {it.code, name, it.ended ? QVariant(ended) : QVariant()});
        if (it.set)
            insert(db::chargeItemSetTable(QString::fromUtf8(it.set)), {it.code, name, QStringLiteral("1001"), stamp()});
    }
}

} // namespace demo
