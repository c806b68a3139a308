/*
 * Builds an embedded SQLite database whose tables are exactly those in listedTables(), each a
 * STRICT table made from short "name kind" column specs. The fixed list and one table per
 * charge-item set are built once on the first call to listedTables(). createListedColumnsDatabase
 * replaces any file at the path and creates every table through db::execute. definition() turns
 * each spec into a column definition.
 */
#include "ListedColumns.h"

#include "db/Connection.h"
#include "db/Schema.h"
#include "db/ServerCollation.h"
#include "db/Sql.h"

#include <QFile>

namespace testing_support {

namespace {
// The column list must use a comma followed by one space as its separator; only that exact text
// splits it into entries.
ListedTable table(const char *name, const char *columns)
{
    return {QString::fromUtf8(name), QString::fromUtf8(columns).split(QStringLiteral(", "))};
}

// Reads the first two space-separated words as name and kind. For example, "结帐差额基数 number" becomes
// "结帐差额基数 REAL", and "工号 text" gets the server collation appended. date columns are plain TEXT
// with no collation. A missing or unlisted kind throws DbError with the whole spec in the message.
QString definition(const QString &column)
{
    const QString name = column.section(QLatin1Char(' '), 0, 0);
    const QString kind = column.section(QLatin1Char(' '), 1, 1);
    if (kind == QLatin1String("text"))
        return name + QStringLiteral(" TEXT COLLATE ") + QString::fromLatin1(db::kServerCollation);
    if (kind == QLatin1String("date"))
        return name + QStringLiteral(" TEXT");
    if (kind == QLatin1String("number"))
        return name + QStringLiteral(" REAL");
    if (kind == QLatin1String("integer"))
        return name + QStringLiteral(" INTEGER");
    if (kind == QLatin1String("key"))
        return name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    throw db::DbError(db::DbError::Unknown, QStringLiteral("unknown column kind: ") + column);
}
} // namespace

const QList<ListedTable> &listedTables()
{
    // The function-local static is initialised once, on the first call, and every later call
    // returns the same list.
    static const QList<ListedTable> tables = [] {
        QList<ListedTable> t{
            // organisation and rights
            table("员工档案", "工号 text, 帐号密码 text, 姓名 text, 离职日期 date"),
            table("岗位员工new", "员工代号 text, 岗位代号 text, 主要岗位 integer, 离岗日期 date"),
            table("岗位信息new", "岗位代号 text, 岗位名称 text, 职能部门代号 text, 岗位类别代号 text"),
            table("职能部门new", "职能部门编号 text, 职能部门名称 text, 职能部门类别代号 text, 终止日期 date"),
            table("岗位类别", "岗位类别编号 text, 岗位类别名称 text"),
            table("职能部门类别", "部门类别代号 text, 部门类别名称 text"),
            table("上级部门new", "职能部门编号 text, 上级部门编号 text, 起始日期 date"),
            table("专项审核权限表", "ID key, 类型 text, 部门代号 text, 岗位代号 text"),
            table("岗位权限设置", "id key, 组代号 text, 岗位代号 text, 授权 integer"),
            table("GroupPrivilege", "GroupID text, FormName text, Popedom integer, Memo text"),
            // code tables
            table("运营_项目分类设置", "ID key, 分类编号 text, 分类名称 text, 备注 text, 流水号 integer, CzyDH text, updatedate date"),
            table("运营_服务性质设置", "ID key, 性质编号 text, 服务名称 text, 备注 text, 流水号 integer, CzyDH text, updatedate date"),
            table("运营_业主方性质设置", "ID key, 性质编号 text, 业主性质 text, 备注 text, 流水号 integer, CzyDH text, updatedate date"),
            table("运营_区域设置", "ID key, 区域编号 text, 区域名称 text, 备注 text, 流水号 integer, CzyDH text, updatedate date"),
            table("运营_园区性质设置", "ID key, 园区编号 text, 园区性质 text, 备注 text, 流水号 integer, CzyDH text, updatedate date"),
            // charge items
            table("setupsfxm", "ID key, DH text, XM text, 终止日期 date"),
            // management projects and the editing lock
            table("设置管理处",
                  "GYD_ID key, GYD_DH text, GYD_Name text, GYD_Name_eng text, GYD_fzrName text, GYD_tel text, "
                  "GYD_wxtel text, 对应部门代号 text, 传真 text, 联系电话1 text, 联系电话2 text, 管理处基本情况 text, "
                  "开始日期 date, 终止日期 date, 办公地址 text, 办公地址_eng text, 结帐差额基数 number, 单位名称 text, "
                  "开户银行 text, 银行账号 text, 不动产地址 text, 不动产详细地址 text, 运营状态 text, 商用物业 integer, "
                  "接口调用 integer, czydh text, Updatedate date"),
            table("房产信息编辑设定", "ID key, 管理处 text, 锁定 integer, 日期 date, 设置人 text, CzyDH text, UpdateDate date"),
            // operations data
            table("运营_项目信息表",
                  "ID key, 管理处代号 text, 管理处名称 text, 大合同名称 text, 管理处分类 text, 运营状态 text, 项目经理 text, "
                  "项目地址 text, 业主姓名 text, 业主性质 text, 服务性质 text, 园区性质 text, 所属区域 text, 建筑面积 number, "
                  "已租面积 number, 可租面积 number, 空置面积 number, 合同开始日期 date, 合同截止日期 date, 合同有效期 text, "
                  "物业费单价字符 text, 合同金额 number, 客户数量 number, 利润结余 number, CzyDH text, updatedate date"),
            // contracts, billing, receipts and claims
            table("合同信息",
                  "合同编号 text, 合同类型 text, 合同状态 text, 区域代号 text, 对方单位 text, 合同名称 text, 座落 text, "
                  "面积 number, 起租日期 date, 终止日期 date"),
            table("合同类型", "合同类型编号 text"),
            table("WYZJ", "合同编号 text, ZJ_CNY text, ZJ_JE number, ZJ_LX text, ZJ_SKRQ date"),
            table("票据", "ID key, 管理处 text, 收款日期 date, 作废日期 date, 合同编号 text"),
            table("票据开票数据", "票据id integer, 收费项目代号 text, 金额 number, 非日常 integer"),
            table("报销单表",
                  "报销单ID key, 部门代号 text, 报批日期 date, 审批通过 integer, 审批日期 date, 作废日期 date, 报销类型 text, "
                  "报销单类型 text, 出纳退回 integer"),
            table("报销单明细", "报销单ID integer, 金额 number"),
        };
        // Each name from db::chargeItemSetNames() adds a table, named by db::chargeItemSetTable,
        // with the same five columns. The list therefore grows with the sets those functions
        // report.
        for (const QString &set : db::chargeItemSetNames())
            t << ListedTable{db::chargeItemSetTable(set), QStringLiteral("ID key, DH text, XM text, CzyDH text, updatedate date")
                                                                  .split(QStringLiteral(", "))};
        return t;
    }();
    return tables;
}

void createListedColumnsDatabase(const QString &path)
{
    // Any existing file is removed and an empty one is created. If the empty file cannot be
    // created, a DbError naming the path is thrown before any connection is opened.
    QFile::remove(path);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw db::DbError(db::DbError::Unknown, QStringLiteral("cannot create ") + path);
    f.close();
    db::Connection c;
    c.open(db::embeddedConnectionString(path));
    for (const ListedTable &t : listedTables()) {
        QStringList defs;
        for (const QString &column : t.columns)
            defs << definition(column);
        // STRICT makes SQLite check each stored value against the declared column type instead of
        // accepting any type. Every definition above uses only TEXT, REAL or INTEGER, which STRICT
        // accepts.
        db::execute(c, QStringLiteral("CREATE TABLE ") + t.name + QStringLiteral(" (") + defs.join(QStringLiteral(", "))
                           + QStringLiteral(") STRICT"));
    }
}

} // namespace testing_support
