/*
 * Builds the embedded SQLite database's schema as a list of CREATE TABLE and CREATE INDEX texts,
 * and derives each column's kind from those same texts. embeddedSchemaStatements assembles the
 * statements and passes every CREATE TABLE through withServerCollation, so text columns other than
 * date columns compare with the server's collation. embeddedColumnKind parses the finished
 * statements once into a lookup keyed by lower-case "table.column". createEmbeddedDatabase
 * replaces the file at a path, opens it through an SQLite connection string, switches on WAL and
 * runs every statement in order.
 */
#include "db/Schema.h"

#include "db/Dialect.h"
#include "db/Sql.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace db {

namespace {
// Dates are ISO texts here but dates on the server, outside its text collation (names in lower case).
const QSet<QString> &dateColumns()
{
    // Every entry must already be lower case, because callers lower the column name before looking
    // it up: "ZJ_SKRQ" of WYZJ matches "zj_skrq", and "UpdateDate" and "Updatedate" both match
    // "updatedate".
    static const QSet<QString> names{
        QStringLiteral("离职日期"), QStringLiteral("离岗日期"), QStringLiteral("终止日期"), QStringLiteral("起始日期"),
        QStringLiteral("开始日期"), QStringLiteral("日期"), QStringLiteral("收款日期"), QStringLiteral("作废日期"),
        QStringLiteral("报批日期"), QStringLiteral("审批日期"), QStringLiteral("合同开始日期"), QStringLiteral("合同截止日期"),
        QStringLiteral("起租日期"), QStringLiteral("zj_skrq"), QStringLiteral("updatedate")};
    return names;
}

// Every text column of a CREATE TABLE compares as the server's texts do.
QString withServerCollation(const QString &createTable)
{
    // Captures the word before " TEXT" when that word has no blank, '(' or ','. In "(工号 TEXT
    // PRIMARY KEY" it captures "工号", and in "GYD_DH TEXT NOT NULL" it captures "GYD_DH".
    static const QRegularExpression textColumn(QStringLiteral("([^\\s(,]+) TEXT\\b"));
    QString out;
    qsizetype from = 0;
    for (auto it = textColumn.globalMatch(createTable); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Copies up to the end of " TEXT", so the COLLATE clause lands right after the type and
        // before PRIMARY KEY or NOT NULL: "工号 TEXT PRIMARY KEY" becomes "工号 TEXT COLLATE … PRIMARY
        // KEY".
        out += createTable.mid(from, m.capturedEnd() - from);
        if (!dateColumns().contains(m.captured(1).toLower()))
            out += QStringLiteral(" COLLATE ") + QString::fromLatin1(kServerCollation);
        from = m.capturedEnd();
    }
    // The text after the last match is appended; a statement with no TEXT column comes back
    // unchanged.
    return out + createTable.mid(from);
}

// Each row holds a table name, its code column and its name column, filled into %1, %2 and %3 of
// the shared layout in section C.
const char *kCodeTables[][3] = {
    {"运营_项目分类设置", "分类编号", "分类名称"},
    {"运营_服务性质设置", "性质编号", "服务名称"},
    {"运营_业主方性质设置", "性质编号", "业主性质"},
    {"运营_区域设置", "区域编号", "区域名称"},
    {"运营_园区性质设置", "园区编号", "园区性质"},
};
}

// Each name here gets its own table in section D, named by chargeItemSetTable.
QStringList chargeItemSetNames()
{
    return {QStringLiteral("物业费"), QStringLiteral("水费"), QStringLiteral("电费"), QStringLiteral("增值服务费"),
            QStringLiteral("临停停车费"), QStringLiteral("月租停车费"), QStringLiteral("空置费")};
}

QString chargeItemSetTable(const QString &setName)
{
    // For example, "水费" gives "运营_水费集合".
    return QStringLiteral("运营_") + setName + QStringLiteral("集合");
}

QStringList embeddedSchemaStatements()
{
    QStringList s;
    // A. Organisation
    s << QStringLiteral("CREATE TABLE 员工档案 (工号 TEXT PRIMARY KEY, 帐号密码 TEXT, 姓名 TEXT, 离职日期 TEXT) STRICT");
    s << QStringLiteral("CREATE TABLE 岗位员工new (ID INTEGER PRIMARY KEY, 员工代号 TEXT, 岗位代号 TEXT, 主要岗位 INTEGER, 离岗日期 TEXT) STRICT");
    s << QStringLiteral("CREATE TABLE 岗位信息new (岗位代号 TEXT PRIMARY KEY, 岗位名称 TEXT, 职能部门代号 TEXT, 岗位类别代号 TEXT) STRICT");
    s << QStringLiteral("CREATE TABLE 职能部门new (职能部门编号 TEXT PRIMARY KEY, 职能部门名称 TEXT, 职能部门类别代号 TEXT, 终止日期 TEXT) STRICT");
    s << QStringLiteral("CREATE TABLE 岗位类别 (岗位类别编号 TEXT PRIMARY KEY, 岗位类别名称 TEXT) STRICT");
    s << QStringLiteral("CREATE TABLE 职能部门类别 (部门类别代号 TEXT PRIMARY KEY, 部门类别名称 TEXT) STRICT");
    s << QStringLiteral("CREATE TABLE 上级部门new (ID INTEGER PRIMARY KEY, 职能部门编号 TEXT, 上级部门编号 TEXT, 起始日期 TEXT) STRICT");
    // B. Rights
    s << QStringLiteral("CREATE TABLE 专项审核权限表 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 类型 TEXT, 部门代号 TEXT, 岗位代号 TEXT) STRICT");
    s << QStringLiteral("CREATE TABLE 岗位权限设置 (id INTEGER PRIMARY KEY AUTOINCREMENT, 组代号 TEXT, 岗位代号 TEXT, 授权 INTEGER) STRICT");
    s << QStringLiteral("CREATE TABLE GroupPrivilege (ID INTEGER PRIMARY KEY AUTOINCREMENT, GroupID TEXT, FormName TEXT, Popedom INTEGER, Memo TEXT) STRICT");
    // C. Code tables
    for (const auto &t : kCodeTables) {
        s << QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY AUTOINCREMENT, %2 TEXT, %3 TEXT, 备注 TEXT, "
                            "流水号 INTEGER, CzyDH TEXT, updatedate TEXT) STRICT")
                 .arg(QString::fromUtf8(t[0]), QString::fromUtf8(t[1]), QString::fromUtf8(t[2]));
    }
    // D. Charge items and sets
    s << QStringLiteral("CREATE TABLE setupsfxm (ID INTEGER PRIMARY KEY AUTOINCREMENT, DH TEXT, XM TEXT, 终止日期 TEXT) STRICT");
    for (const QString &set : chargeItemSetNames())
        s << QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY AUTOINCREMENT, DH TEXT, XM TEXT, CzyDH TEXT, updatedate TEXT) STRICT")
                 .arg(chargeItemSetTable(set));
    // E. Management projects
    s << QStringLiteral(
        "CREATE TABLE 设置管理处 (GYD_ID INTEGER PRIMARY KEY AUTOINCREMENT, GYD_DH TEXT NOT NULL, GYD_Name TEXT, "
        "GYD_Name_eng TEXT, GYD_fzrName TEXT, GYD_tel TEXT, GYD_wxtel TEXT, 对应部门代号 TEXT, 传真 TEXT, 联系电话1 TEXT, "
        "联系电话2 TEXT, 管理处基本情况 TEXT, 开始日期 TEXT, 终止日期 TEXT, 办公地址 TEXT, 办公地址_eng TEXT, "
        "结帐差额基数 REAL, 单位名称 TEXT, 开户银行 TEXT, 银行账号 TEXT, 不动产地址 TEXT, 不动产详细地址 TEXT, "
        "运营状态 TEXT, 商用物业 INTEGER, 接口调用 INTEGER, czydh TEXT, Updatedate TEXT) STRICT");
    s << QStringLiteral("CREATE TABLE 房产信息编辑设定 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 管理处 TEXT, 锁定 INTEGER, "
                        "日期 TEXT, 设置人 TEXT, CzyDH TEXT, UpdateDate TEXT) STRICT");
    // F. Operations data
    s << QStringLiteral(
        "CREATE TABLE 运营_项目信息表 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 管理处代号 TEXT, 管理处名称 TEXT, "
        "大合同名称 TEXT, 管理处分类 TEXT, 运营状态 TEXT, 项目经理 TEXT, 项目地址 TEXT, 业主姓名 TEXT, 业主性质 TEXT, "
        "服务性质 TEXT, 园区性质 TEXT, 所属区域 TEXT, 建筑面积 REAL, 已租面积 REAL, 可租面积 REAL, 空置面积 REAL, "
        "合同开始日期 TEXT, 合同截止日期 TEXT, 合同有效期 TEXT, 物业费单价字符 TEXT, 合同金额 REAL, 客户数量 REAL, "
        "利润结余 REAL, CzyDH TEXT, updatedate TEXT) STRICT");
    // G. Contracts, billing, receipts and claims: the company's tables carry only the columns the
    // program reads, so that no statement comes to rely on a column the company's table lacks
    s << QStringLiteral("CREATE TABLE 合同类型 (合同类型编号 TEXT PRIMARY KEY) STRICT");
    s << QStringLiteral("CREATE TABLE 合同信息 (合同编号 TEXT PRIMARY KEY, 合同类型 TEXT, 合同状态 TEXT, 区域代号 TEXT, "
                        "对方单位 TEXT, 合同名称 TEXT, 座落 TEXT, 面积 REAL, 起租日期 TEXT, 终止日期 TEXT) STRICT");
    s << QStringLiteral("CREATE TABLE WYZJ (合同编号 TEXT, ZJ_CNY TEXT, ZJ_JE REAL, ZJ_LX TEXT, "
                        "ZJ_SKRQ TEXT) STRICT");
    s << QStringLiteral("CREATE TABLE 票据 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 管理处 TEXT, 收款日期 TEXT, 作废日期 TEXT, "
                        "合同编号 TEXT) STRICT");
    s << QStringLiteral("CREATE TABLE 票据开票数据 (票据id INTEGER, 收费项目代号 TEXT, "
                        "金额 REAL, 非日常 INTEGER) STRICT");
    s << QStringLiteral("CREATE TABLE 报销单表 (报销单ID INTEGER PRIMARY KEY AUTOINCREMENT, 部门代号 TEXT, 报批日期 TEXT, "
                        "审批通过 INTEGER, 审批日期 TEXT, 作废日期 TEXT, 报销类型 TEXT, 报销单类型 TEXT, 出纳退回 INTEGER) STRICT");
    s << QStringLiteral("CREATE TABLE 报销单明细 (报销单ID INTEGER, 金额 REAL) STRICT");
    // Indexes the reports and editors rely on
    s << QStringLiteral("CREATE INDEX ix_wyzj_contract_month ON WYZJ (合同编号, ZJ_CNY)");
    s << QStringLiteral("CREATE INDEX ix_contract_project ON 合同信息 (区域代号)");
    s << QStringLiteral("CREATE INDEX ix_receipt_project ON 票据 (管理处)");
    s << QStringLiteral("CREATE INDEX ix_receiptline_receipt ON 票据开票数据 (票据id)");
    s << QStringLiteral("CREATE INDEX ix_claim_department ON 报销单表 (部门代号)");
    s << QStringLiteral("CREATE INDEX ix_claimline_claim ON 报销单明细 (报销单ID)");
    s << QStringLiteral("CREATE INDEX ix_ops_project ON 运营_项目信息表 (管理处代号)");
    // a project code is unique over all rows, ended ones included (compared as the server compares texts)
    s << QStringLiteral("CREATE UNIQUE INDEX ix_project_code ON 设置管理处 (GYD_DH)");
    s << QStringLiteral("CREATE INDEX ix_assignment_employee ON 岗位员工new (员工代号)");
    // Only CREATE TABLE statements are rewritten; index texts pass through as they are. The unique
    // index on GYD_DH compares with the collation its column carries.
    for (QString &stmt : s)
        if (stmt.startsWith(QLatin1String("CREATE TABLE")))
            stmt = withServerCollation(stmt);
    return s;
}

ColumnKind embeddedColumnKind(const QString &table, const QString &column)
{
    // Built once, on the first call, from the finished statements, so the column kinds cannot
    // drift from the schema.
    static const QHash<QString, ColumnKind> kinds = [] {
        QHash<QString, ColumnKind> out;
        // Only CREATE TABLE texts ending in ") STRICT" match, so index statements are skipped.
        static const QRegularExpression create(QStringLiteral("^CREATE TABLE (\\S+) \\((.*)\\) STRICT$"));
        for (const QString &s : embeddedSchemaStatements()) {
            const QRegularExpressionMatch m = create.match(s);
            if (!m.hasMatch())
                continue;
            // Splitting on commas holds only while no column definition contains a comma; the
            // inserted COLLATE clause adds none.
            for (const QString &def : m.captured(2).split(QLatin1Char(','))) {
                // The first word is the column name and the second its declared type. After the
                // collation rewrite, "离职日期 TEXT COLLATE …" still has "TEXT" as its second word.
                const QString name = def.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
                const QString type = def.trimmed().section(QLatin1Char(' '), 1, 1);
                ColumnKind kind = ColumnKind::Text;
                // REAL and INTEGER decide the kind directly. A TEXT column becomes Date only if
                // its name is in dateColumns: "离职日期" gives Date, while "姓名" stays Text.
                if (type == QLatin1String("REAL"))
                    kind = ColumnKind::Real;
                else if (type == QLatin1String("INTEGER"))
                    kind = ColumnKind::Integer;
                else if (dateColumns().contains(name))
                    kind = ColumnKind::Date;
                // For example, the key "wyzj.zj_skrq" maps to Date.
                out.insert(m.captured(1).toLower() + QLatin1Char('.') + name, kind);
            }
        }
        return out;
    }();
    // Both parts are lowered, so any spelling of case matches. An unknown table or column gives
    // Text.
    return kinds.value(table.toLower() + QLatin1Char('.') + column.toLower(), ColumnKind::Text);
}

void createEmbeddedSchema(Connection &c)
{
    for (const QString &stmt : embeddedSchemaStatements())
        execute(c, stmt);
}

} // namespace db

#include <QFile>

namespace db {

// For example, the path a'b.db gives "Provider=SQLite;Data Source='a''b.db'".
QString embeddedConnectionString(const QString &path)
{
    // A quote in the path is doubled, or it would end the value there.
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("Provider=SQLite;Data Source='") + quoted + QStringLiteral("'");
}

void createEmbeddedDatabase(const QString &path)
{
    // Any existing file is removed first, so the CREATE TABLE statements run against an empty
    // database rather than failing on tables that already exist.
    QFile::remove(path);
    QFile f(path);
    // Opening for writing creates the empty file. If it cannot be created, a DbError naming the
    // path is thrown before any connection is made.
    if (!f.open(QIODevice::WriteOnly))
        throw DbError(DbError::Unknown, QStringLiteral("无法创建数据库文件：") + path);
    f.close();
    Connection c;
    c.open(embeddedConnectionString(path));
    // SQLite stores the WAL journal mode in the database file itself, so later connections to this
    // file find it already set.
    execute(c, QStringLiteral("PRAGMA journal_mode=WAL"));
    // The schema is created through the same connection, immediately after the journal mode has
    // been switched.
    createEmbeddedSchema(c);
}

} // namespace db
