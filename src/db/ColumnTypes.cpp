/*
 * Holds the declared SQL Server types of the program's columns as a compact table of "name type"
 * texts and answers length questions from it. serverColumnTypes expands that table once into
 * (table, column, type) rows, copying the first charge-item set's columns to every other set's
 * table. declaredType indexes those rows by lower-case "table.column". textCapacity reads a size
 * from a char, varchar, nchar or nvarchar declaration, and lengthIn, fitsColumn, capacityText and
 * inputMaxLength all build on that capacity. Both lookups are function-local statics, built on
 * first use and only read after that.
 */
#include "db/ColumnTypes.h"

#include "db/Schema.h"

#include <QHash>

namespace db {

namespace {
// One table's columns as a single text; serverColumnTypes splits it on "; " and each piece at its
// first blank into column name and declared type.
struct TableColumns {
    const char *table;
    const char *columns;   // "name type; name type"
};

// As packaging/sqlserver/schema.sql declares them (a test holds the script to this table); the seven
// charge-item sets share the layout of the first.
const TableColumns kTables[] = {
        {"员工档案", "工号 varchar(20); 帐号密码 varchar(50); 姓名 nvarchar(50); 离职日期 datetime"},
        {"岗位员工new", "ID int; 员工代号 varchar(20); 岗位代号 char(10); 主要岗位 bit; 离岗日期 datetime"},
        {"岗位信息new", "岗位代号 char(10); 岗位名称 nvarchar(50); 职能部门代号 char(10); 岗位类别代号 char(4)"},
        {"职能部门new", "职能部门编号 char(10); 职能部门名称 nvarchar(50); 职能部门类别代号 char(4); 终止日期 datetime"},
        {"岗位类别", "岗位类别编号 char(4); 岗位类别名称 nvarchar(50)"},
        {"职能部门类别", "部门类别代号 char(4); 部门类别名称 nvarchar(50)"},
        {"上级部门new", "ID int; 职能部门编号 char(10); 上级部门编号 char(10); 起始日期 datetime"},
        {"专项审核权限表", "ID int; 类型 nvarchar(50); 部门代号 nvarchar(20); 岗位代号 nvarchar(20)"},
        {"岗位权限设置", "id int; 组代号 varchar(20); 岗位代号 char(10); 授权 int"},
        {"GroupPrivilege", "ID int; GroupID varchar(20); FormName nvarchar(100); Popedom bit; Memo nvarchar(100)"},
        {"运营_项目分类设置", "ID int; 分类编号 char(10); 分类名称 nvarchar(50); 备注 ntext; 流水号 int; CzyDH varchar(20); updatedate datetime"},
        {"运营_服务性质设置", "ID int; 性质编号 char(10); 服务名称 nvarchar(50); 备注 ntext; 流水号 int; CzyDH varchar(20); updatedate datetime"},
        {"运营_业主方性质设置", "ID int; 性质编号 char(10); 业主性质 nvarchar(50); 备注 ntext; 流水号 int; CzyDH varchar(20); updatedate datetime"},
        {"运营_区域设置", "ID int; 区域编号 char(10); 区域名称 nvarchar(50); 备注 ntext; 流水号 int; CzyDH varchar(20); updatedate datetime"},
        {"运营_园区性质设置", "ID int; 园区编号 char(10); 园区性质 nvarchar(50); 备注 ntext; 流水号 int; CzyDH varchar(20); updatedate datetime"},
        {"setupsfxm", "ID int; DH char(10); XM nvarchar(50); 终止日期 datetime"},
        {"运营_物业费集合", "ID int; DH char(10); XM nvarchar(50); CzyDH varchar(20); updatedate datetime"},
        {"设置管理处", "GYD_ID int; GYD_DH varchar(20); GYD_Name nvarchar(100); GYD_Name_eng nvarchar(200); GYD_fzrName nvarchar(50); GYD_tel varchar(50); GYD_wxtel varchar(50); 对应部门代号 char(10); 传真 varchar(50); 联系电话1 varchar(50); 联系电话2 varchar(50); 管理处基本情况 ntext; 开始日期 datetime; 终止日期 datetime; 办公地址 nvarchar(200); 办公地址_eng nvarchar(200); 结帐差额基数 money; 单位名称 nvarchar(100); 开户银行 nvarchar(100); 银行账号 varchar(50); 不动产地址 nvarchar(200); 不动产详细地址 nvarchar(400); 运营状态 nvarchar(10); 商用物业 smallint; 接口调用 bit; czydh varchar(20); Updatedate datetime"},
        {"房产信息编辑设定", "ID int; 管理处 varchar(20); 锁定 int; 日期 datetime; 设置人 nvarchar(50); CzyDH varchar(20); UpdateDate datetime"},
        {"运营_项目信息表", "ID int; 管理处代号 varchar(20); 管理处名称 nvarchar(100); 大合同名称 nvarchar(200); 管理处分类 nvarchar(62); 运营状态 nvarchar(10); 项目经理 nvarchar(50); 项目地址 nvarchar(200); 业主姓名 nvarchar(100); 业主性质 nvarchar(62); 服务性质 nvarchar(62); 园区性质 nvarchar(62); 所属区域 nvarchar(62); 建筑面积 decimal(18, 4); 已租面积 decimal(18, 4); 可租面积 decimal(18, 4); 空置面积 decimal(18, 4); 合同开始日期 datetime; 合同截止日期 datetime; 合同有效期 nvarchar(20); 物业费单价字符 nvarchar(200); 合同金额 decimal(18, 2); 客户数量 int; 利润结余 money; CzyDH varchar(20); updatedate datetime"},
        {"合同类型", "合同类型编号 char(2)"},
        {"合同信息", "合同编号 varchar(30); 合同类型 char(2); 合同状态 nvarchar(10); 区域代号 varchar(20); 对方单位 nvarchar(100); 合同名称 nvarchar(200); 座落 nvarchar(200); 面积 decimal(18, 4); 起租日期 datetime; 终止日期 datetime"},
        {"WYZJ", "合同编号 varchar(30); ZJ_CNY char(6); ZJ_JE money; ZJ_LX char(10); ZJ_SKRQ datetime"},
        {"票据", "ID int; 管理处 varchar(20); 收款日期 datetime; 作废日期 datetime; 合同编号 varchar(30)"},
        {"票据开票数据", "票据id int; 收费项目代号 char(10); 金额 money; 非日常 bit"},
        {"报销单表", "报销单ID int; 部门代号 char(10); 报批日期 datetime; 审批通过 bit; 审批日期 datetime; 作废日期 datetime; 报销类型 nvarchar(20); 报销单类型 nvarchar(20); 出纳退回 bit"},
        {"报销单明细", "报销单ID int; 金额 money"},
};
} // namespace

// Built on the first call through function-local static initialisation and returned by reference
// for the rest of the run; rows follow kTables' order, with each table's columns in declared
// order.
const QList<ColumnType> &serverColumnTypes()
{
    static const QList<ColumnType> list = [] {
        QList<ColumnType> out;
        for (const TableColumns &t : kTables) {
            const QString table = QString::fromUtf8(t.table);
            QStringList tables{table};
            // The table equal to the first charge-item set's table stands for all of them: its
            // columns are added again under each other set's table, so every set answers
            // declaredType although kTables lists only one.
            if (table == chargeItemSetTable(chargeItemSetNames().first()))
                for (const QString &set : chargeItemSetNames().mid(1))
                    tables << chargeItemSetTable(set);
            for (const QString &name : tables)
                for (const QString &def : QString::fromUtf8(t.columns).split(QStringLiteral("; ")))
                    out.append({name, def.section(QLatin1Char(' '), 0, 0), def.section(QLatin1Char(' '), 1)});
        }
        return out;
    }();
    return list;
}

QString declaredType(const QString &table, const QString &column)
{
    // Keys are lower-cased "table.column", built once from serverColumnTypes; a repeated key keeps
    // the later row (QHash::insert), and value() gives an empty string for an unknown pair.
    static const QHash<QString, QString> types = [] {
        QHash<QString, QString> out;
        for (const ColumnType &c : serverColumnTypes())
            out.insert(c.table.toLower() + QLatin1Char('.') + c.column.toLower(), c.declared);
        return out;
    }();
    return types.value(table.toLower() + QLatin1Char('.') + column.toLower());
}

TextCapacity textCapacity(const QString &table, const QString &column)
{
    const QString type = declaredType(table, column);
    // "varchar(20)": '(' at 7, base "varchar", mid(8) "20)" chopped to "20", giving {20, bytes};
    // "ntext" and "datetime" have no '(' and give no limit.
    const int open = int(type.indexOf(QLatin1Char('(')));
    if (open < 0)
        return {};
    const QString base = type.left(open);
    // Other types with a parenthesis, such as "decimal(18, 4)", hold no text and give size 0.
    if (base != QLatin1String("char") && base != QLatin1String("varchar") && base != QLatin1String("nchar")
        && base != QLatin1String("nvarchar"))
        return {};
    bool ok = false;
    // A size that is not a number gives no limit rather than a wrong one.
    const int size = type.mid(open + 1).chopped(1).toInt(&ok);
    if (!ok)
        return {};
    // The n types count characters; char and varchar count bytes.
    return {size, !base.startsWith(QLatin1Char('n'))};
}

int lengthIn(const TextCapacity &capacity, const QString &text)
{
    // Characters are counted as QString's UTF-16 units.
    if (!capacity.bytes)
        return int(text.size());
    // code page 936: one byte for ASCII, two for a Chinese character
    int bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is counted once: its high half is above 0x80, so the pair adds 2.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        // "ab中" counts 1 + 1 + 2 = 4 bytes.
        bytes += c.unicode() < 0x80 ? 1 : 2;
    }
    return bytes;
}

bool fitsColumn(const QString &table, const QString &column, const QString &text)
{
    const TextCapacity capacity = textCapacity(table, column);
    // Size 0 (unknown column, ntext, non-text) always fits; "中文abc" in a varchar(10) counts 7 and
    // fits.
    return capacity.size <= 0 || lengthIn(capacity, text) <= capacity.size;
}

QString capacityText(const TextCapacity &capacity)
{
    // For {20, bytes} the text speaks of bytes and the two a Chinese character takes; for {50,
    // characters} it names only the count.
    return capacity.bytes ? QStringLiteral("最多 %1 个字节，一个汉字占 2 个").arg(capacity.size)
                          : QStringLiteral("最多 %1 个字").arg(capacity.size);
}

// 0 where no limit is known. In a varchar a Chinese character counts two, so ten of them in a
// varchar(10) count 20: an input held to this many characters can still fail fitsColumn, which
// stays the check.
int inputMaxLength(const QString &table, const QString &column)
{
    // a byte count is also the most characters (all of them ASCII)
    return textCapacity(table, column).size;
}

} // namespace db
