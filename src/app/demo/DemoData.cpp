// Demo logins (employee number / password):
//   1001 / 1001  张伟  运营管理部 部门经理 (主要); holds the special-audit right "运营管理": the reports
//                      offer every management project
//   1002 / 1002  李娜  two posts: 青岚湾花园管理处 项目经理 (主要) and 运营管理部 运营专员 (兼职);
//                      as project manager she enters the operations data of 青岚湾花园
//   1003 / 1003  王强  翠湖天地管理处 项目经理; an ended assignment (综合办公室) is not offered
//   1004 / 1004  刘洋  has left the company: the login finds no post
//   1005 / 1005  陈静  财务部 会计: a department without management projects
// Every other employee has a random six-digit password.
#include "demo/DemoData.h"

#include "demo/DemoGenerator.h"

#include "db/Connection.h"
#include "db/Schema.h"
#include "db/Sql.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <set>

namespace demo {

// Kept in step by hand with the employees and assignments that departmentsAndPeople writes.
// currentPosts is the number of posts a login should offer: 1002 has two, 1003 has one because the
// other assignment has ended, and 1004 has none because the employee has left. A change there has
// to be made here too.
QList<DemoLogin> demoLogins()
{
    return {
        {QStringLiteral("1001"), QStringLiteral("1001"), QStringLiteral("张伟"), 1, QStringLiteral("运营管理部 部门经理；专项审核权限，报表列出全部管理处")},
        {QStringLiteral("1002"), QStringLiteral("1002"), QStringLiteral("李娜"), 2, QStringLiteral("青岚湾花园管理处 项目经理(主要)，运营管理部 运营专员(兼职)")},
        {QStringLiteral("1003"), QStringLiteral("1003"), QStringLiteral("王强"), 1, QStringLiteral("翠湖天地管理处 项目经理；另有一个已离岗的岗位")},
        {QStringLiteral("1004"), QStringLiteral("1004"), QStringLiteral("刘洋"), 0, QStringLiteral("已离职：没有岗位")},
        {QStringLiteral("1005"), QStringLiteral("1005"), QStringLiteral("陈静"), 1, QStringLiteral("财务部 会计：本部门没有管理处")},
    };
}

// The member defaults: 10 projects, 5 customers each, 1.25 contracts per customer and 3 years of
// billing.
DemoSpec DemoSpec::demo()
{
    return DemoSpec();
}

// The default spec with 12 customers per project instead of 5.
DemoSpec DemoSpec::small()
{
    DemoSpec s;
    s.projects = 10;
    s.customersPerProject = 12;
    return s;
}

// 100 projects times 20 customers gives the 2,000 customers the header names.
DemoSpec DemoSpec::medium()
{
    DemoSpec s;
    s.projects = 100;
    s.customersPerProject = 20;
    return s;
}

// 300 projects times 33 customers is 9,900 customers, with 2.6 contracts each on average.
DemoSpec DemoSpec::large()
{
    DemoSpec s;
    s.projects = 300;
    s.customersPerProject = 33;
    s.contractsPerCustomer = 2.6;
    return s;
}

// More projects than SQL Server binds values in one statement.
DemoSpec DemoSpec::xlarge()
{
    // 2,500 projects times 20 customers is 50,000 customers.
    DemoSpec s;
    s.projects = 2500;
    s.customersPerProject = 20;
    s.contractsPerCustomer = 2.1;
    return s;
}

// Names are matched exactly and with case. An unknown name yields nullopt rather than a throw, so
// the caller decides what to report.
std::optional<DemoSpec> DemoSpec::named(const QString &name)
{
    if (name == QLatin1String("demo"))
        return demo();
    if (name == QLatin1String("small"))
        return small();
    if (name == QLatin1String("medium"))
        return medium();
    if (name == QLatin1String("large"))
        return large();
    if (name == QLatin1String("xlarge"))
        return xlarge();
    return std::nullopt;
}

// Values reach a table by position, so every insert call has to list its values in the order given
// here. For example, WYZJ takes contract number, month, amount, item and received date.
QStringList columnsOf(const QString &table)
{
    static const QHash<QString, QString> columns = {
        {QStringLiteral("职能部门类别"), QStringLiteral("部门类别代号 部门类别名称")},
        {QStringLiteral("岗位类别"), QStringLiteral("岗位类别编号 岗位类别名称")},
        {QStringLiteral("职能部门new"), QStringLiteral("职能部门编号 职能部门名称 职能部门类别代号 终止日期")},
        {QStringLiteral("上级部门new"), QStringLiteral("职能部门编号 上级部门编号 起始日期")},
        {QStringLiteral("岗位信息new"), QStringLiteral("岗位代号 岗位名称 职能部门代号 岗位类别代号")},
        {QStringLiteral("员工档案"), QStringLiteral("工号 帐号密码 姓名 离职日期")},
        {QStringLiteral("岗位员工new"), QStringLiteral("员工代号 岗位代号 主要岗位 离岗日期")},
        {QStringLiteral("专项审核权限表"), QStringLiteral("类型 部门代号 岗位代号")},
        {QStringLiteral("GroupPrivilege"), QStringLiteral("GroupID FormName Popedom Memo")},
        {QStringLiteral("岗位权限设置"), QStringLiteral("组代号 岗位代号 授权")},
        {QStringLiteral("运营_项目分类设置"), QStringLiteral("分类编号 分类名称 备注 流水号 CzyDH updatedate")},
        {QStringLiteral("运营_服务性质设置"), QStringLiteral("性质编号 服务名称 备注 流水号 CzyDH updatedate")},
        {QStringLiteral("运营_业主方性质设置"), QStringLiteral("性质编号 业主性质 备注 流水号 CzyDH updatedate")},
        {QStringLiteral("运营_区域设置"), QStringLiteral("区域编号 区域名称 备注 流水号 CzyDH updatedate")},
        {QStringLiteral("运营_园区性质设置"), QStringLiteral("园区编号 园区性质 备注 流水号 CzyDH updatedate")},
        {QStringLiteral("setupsfxm"), QStringLiteral("DH XM 终止日期")},
        {QStringLiteral("设置管理处"),
         QStringLiteral("GYD_DH GYD_Name GYD_Name_eng GYD_fzrName GYD_tel GYD_wxtel 对应部门代号 传真 联系电话1 联系电话2 "
                        "管理处基本情况 开始日期 终止日期 办公地址 办公地址_eng 结帐差额基数 单位名称 开户银行 银行账号 "
                        "不动产地址 不动产详细地址 运营状态 商用物业 接口调用 czydh Updatedate")},
        {QStringLiteral("房产信息编辑设定"), QStringLiteral("管理处 锁定 日期 设置人 CzyDH UpdateDate")},
        {QStringLiteral("运营_项目信息表"),
         QStringLiteral("管理处代号 管理处名称 大合同名称 管理处分类 运营状态 项目经理 项目地址 业主姓名 业主性质 服务性质 "
                        "园区性质 所属区域 建筑面积 已租面积 可租面积 空置面积 合同开始日期 合同截止日期 合同有效期 "
                        "物业费单价字符 合同金额 客户数量 利润结余 CzyDH updatedate")},
        {QStringLiteral("合同类型"), QStringLiteral("合同类型编号")},
        {QStringLiteral("合同信息"), QStringLiteral("合同编号 合同类型 合同状态 区域代号 对方单位 合同名称 座落 面积 起租日期 终止日期")},
        {QStringLiteral("WYZJ"), QStringLiteral("合同编号 ZJ_CNY ZJ_JE ZJ_LX ZJ_SKRQ")},
        {QStringLiteral("票据"), QStringLiteral("ID 管理处 收款日期 作废日期 合同编号")},
        {QStringLiteral("票据开票数据"), QStringLiteral("票据id 收费项目代号 金额 非日常")},
        {QStringLiteral("报销单表"), QStringLiteral("报销单ID 部门代号 报批日期 审批通过 审批日期 作废日期 报销类型 报销单类型 出纳退回")},
        {QStringLiteral("报销单明细"), QStringLiteral("报销单ID 金额")},
    };
    // Column names contain no spaces, so splitting on single spaces gives one name per column.
    if (columns.contains(table))
        return columns.value(table).split(QLatin1Char(' '));
    // The three characters of the prefix "运营_" and the two of the suffix "集合" are cut off, so
    // "运营_物业费集合" is looked up as "物业费". Any table that matches neither rule throws.
    if (db::chargeItemSetNames().contains(table.mid(3).chopped(2)))   // "运营_" + set + "集合"
        return QStringLiteral("DH XM CzyDH updatedate").split(QLatin1Char(' '));
    throw db::DbError(db::DbError::Unknown, QStringLiteral("no columns for table ") + table);
}

// m_today is fixed once here, so every date in the generated rows is reckoned from the same day.
Generator::Generator(const QSqlDatabase &db, const DemoSpec &spec)
    : m_db(db), m_spec(spec), m_today(spec.today.isValid() ? spec.today : QDate::currentDate())
{
    m_lastMonth = QDate(m_today.year(), m_today.month(), 1);
    // The month range covers years * 12 months and ends with the current one. With 3 years the
    // first month is 35 months before the current month, which gives 36 in all.
    m_firstMonth = m_lastMonth.addMonths(-(spec.years * 12 - 1));
    // A fixed time of day means that the same seed and date give the same stamp.
    m_stamp = m_today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 09:00:00");
}

Generator::Generator(db::Connection &server, const DemoSpec &spec) : Generator(server.database(), spec)
{
    // A non-null m_server makes table() build writers that go through the database layer instead
    // of m_db.
    m_server = &server;
}

// Writers are made lazily on a table's first row, so m_writers holds the tables in the order they
// were first filled, which is the order counts() reports. m_byName keeps raw pointers; these stay
// valid when the vector grows because each writer lives in its own unique_ptr.
TableWriter &Generator::table(const QString &name)
{
    if (TableWriter *w = m_byName.value(name))
        return *w;
    if (m_server)
        m_writers.push_back(std::make_unique<TableWriter>(*m_server, name, columnsOf(name)));
    else
        m_writers.push_back(std::make_unique<TableWriter>(m_db, name, columnsOf(name)));
    m_byName.insert(name, m_writers.back().get());
    return *m_writers.back();
}

void Generator::run()
{
    // departmentsAndPeople fills m_projects and m_deptManagers, which rights() and the project
    // steps read, so it has to run first.
    departmentsAndPeople();
    rights();
    codeTables();
    chargeItems();
    contractTypes();
    projects();
    for (const Project &p : m_projects)
        business(p);
    collectionExamples();
    // The std::set removes departments shared by several projects and sorts the rest. Each
    // department therefore gets one claim stream, and the stream numbers come out the same on
    // every run.
    std::set<QString> departments;
    for (const Project &p : m_projects)
        departments.insert(p.deptCode);
    // Each department gets its own Rng stream, counted up from 4000. The two head-office
    // departments are numbered after the project departments, so their streams move when the
    // number of project departments changes.
    quint64 stream = 4000;
    for (const QString &d : departments) {
        Rng rng(m_spec.seed, stream++);
        claims(d, rng, 3);
    }
    for (const QString &d : {QStringLiteral("0101"), QStringLiteral("0102")}) {
        Rng rng(m_spec.seed, stream++);
        claims(d, rng, 1);
    }
    // run() promises that every row is written when it returns, and this last flush of each writer
    // is what keeps that promise.
    for (const auto &w : m_writers)
        w->flush();
}

TableCounts Generator::counts() const
{
    TableCounts out;
    for (const auto &w : m_writers)
        out.append({w->table(), w->rows()});
    return out;
}

namespace {
// A failed statement becomes a db::DbError through toDbError, so callers see one kind of
// exception.
void exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw db::toDbError(q.lastError());
}
} // namespace

TableCounts createDemoDatabase(const QString &path, const DemoSpec &spec)
{
    // The same limits as the error text states: at least 2 projects, 1 customer per project, 1
    // year and 1 contract per customer.
    if (spec.projects < 2 || spec.customersPerProject < 1 || spec.years < 1 || spec.contractsPerCustomer < 1)
        throw db::DbError(db::DbError::Unknown, QStringLiteral("演示数据规模无效：至少2个管理处、每个1个客户、1年"));
    db::createEmbeddedDatabase(path);
    TableCounts counts;
    try {
        db::Connection c;
        c.open(db::embeddedConnectionString(path));
        QSqlDatabase qdb = c.database();
        // A throw-away file until the end: no need to sync every page on the way.
        exec(qdb, QStringLiteral("PRAGMA synchronous=OFF"));
        // All rows go in within one transaction, together with synchronous=OFF, which keeps bulk
        // writing fast. A failure before commit leaves no partial commit in place.
        if (!qdb.transaction())
            throw db::toDbError(qdb.lastError());
        {
            // The block ends the Generator and its writers before commit, so the counts are copied
            // out while they still exist.
            Generator g(qdb, spec);
            g.run();
            counts = g.counts();
        }
        if (!qdb.commit())
            throw db::toDbError(qdb.lastError());
        // Full syncing is switched back on before the file is handed out.
        exec(qdb, QStringLiteral("PRAGMA synchronous=FULL"));
        // ANALYZE gathers table statistics for SQLite's query planner.
        exec(qdb, QStringLiteral("ANALYZE"));
    } catch (...) {
        // a half-filled database must not pass for a demo database
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        // The original exception is rethrown, so the caller still sees what failed.
        throw;
    }
    return counts;
}

TableCounts fillServerDatabase(const QString &connectionString, const DemoSpec &spec)
{
    if (spec.projects < 2 || spec.customersPerProject < 1 || spec.years < 1 || spec.contractsPerCustomer < 1)
        throw db::DbError(db::DbError::Unknown, QStringLiteral("演示数据规模无效：至少2个管理处、每个1个客户、1年"));
    db::Connection c;
    c.open(connectionString);
    // Demo rows never go into a database that holds data: that may be a company's real one.
    const QStringList tables{QStringLiteral("员工档案"), QStringLiteral("设置管理处"), QStringLiteral("合同信息"),
                             QStringLiteral("WYZJ"), QStringLiteral("票据"), QStringLiteral("运营_项目信息表")};
    // Any row in one of these six tables counts as "holds data". Each table is checked with its
    // own Count(*).
    for (const QString &t : tables)
        if (db::scalar(c, QStringLiteral("Select Count(*) From ") + t).toLongLong() > 0)
            throw db::DbError(db::DbError::Unknown, QStringLiteral("数据库不是空的：表 %1 已有数据").arg(t));
    // Every row is written inside one transaction, and it commits only after run() has returned.
    db::Transaction t(c);
    Generator g(c, spec);
    g.run();
    t.commit();
    return g.counts();
}

void createDemoDatabase(const QString &path)
{
    // Uses the spec of DemoSpec::demo(), the member defaults.
    createDemoDatabase(path, DemoSpec::demo());
}

} // namespace demo
