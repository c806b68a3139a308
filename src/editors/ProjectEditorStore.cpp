/*
 * Reads and writes the project table 设置管理处, its lock rows in 房产信息编辑设定, its interface flag and the
 * department list, and turns the editor's field texts into column values. The projectvalues
 * functions only convert: checkForSave returns the first rule a form breaks, and saveValues maps
 * the twenty texts, the Combo1 position and the Combo2 status to columns. The projectstore
 * functions run the statements, with each GYD_ID passed through idParam. writeLock and
 * writeInterfaceFlag look their row up again inside one transaction before writing, with lock
 * hints on SQL Server. Rows come back as ProjectRow, keyed by lower-cased column name.
 */
#include "editors/ProjectEditorStore.h"

#include "db/Sql.h"
#include "db/Values.h"

namespace editors {

namespace {
const QString kTable = QStringLiteral("设置管理处");

// GYD_ID as the list holds it (text) becomes a number for the statement.
QVariant idParam(const QVariant &id)
{
    bool ok = false;
    // Text such as " 12 " becomes the number 12. Text that does not parse, including empty text,
    // is passed on as the original variant.
    const qlonglong n = id.toString().trimmed().toLongLong(&ok);
    return ok ? QVariant(n) : id;
}

// The server's lock hints for a row looked up again to be written in the same transaction.
QString lockHint(const db::Connection &c)
{
    // Other backends get no hint text, and the statement runs without one.
    return c.backend() == db::Backend::SqlServer ? QStringLiteral(" With (UpdLock, HoldLock)") : QString();
}
} // namespace

ProjectRow ProjectRow::current(const db::Query &q)
{
    ProjectRow r;
    // Keys are lower-cased here, and value() lower-cases its argument too, so "GYD_ID" finds the
    // column stored as "gyd_id".
    for (int i = 0; i < q.columnCount(); ++i)
        r.m_values.insert(q.columnName(i).toLower(), q.value(i));
    return r;
}

QString ProjectRow::text(const QString &column) const
{
    const QVariant v = value(column);
    // A NULL column gives an empty QString, never the text of a null variant.
    return v.isNull() ? QString() : v.toString();
}

namespace projectvalues {

QString trimSpaces(const QString &s)
{
    // Only U+0020 is stripped: "  A1 " gives "A1", but "\tA1" is kept as it is. A string of spaces
    // ends with b == e and gives empty text.
    int b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

bool isBlank(const QString &s)
{
    return trimSpaces(s).isEmpty();
}

QVariant textOrNull(const QString &s)
{
    // Only exactly empty text becomes NULL. "   " is trimmed to an empty string and stored as
    // that, not as NULL.
    return s.isEmpty() ? db::null(db::Type::Text) : QVariant(trimSpaces(s));
}

QVariant untrimmedOrNull(const QString &s)
{
    return s.isEmpty() ? db::null(db::Type::Text) : QVariant(s);
}

QVariant departmentCode(const QString &field)
{
    // Exactly empty gives a text NULL. A field of spaces gets past this test and returns an empty
    // code.
    if (field.isEmpty())
        return db::null(db::Type::Text);
    // The code is the first word: a code typed without its name is kept rather than lost.
    const QString t = trimSpaces(field);
    // "D01 财务部" gives "D01". "D01" alone has no space and is returned whole.
    const int space = t.indexOf(QLatin1Char(' '));
    return space < 0 ? t : t.left(space);
}

QPair<QVariant, QVariant> bankColumns(const QString &bankField, const QString &accountField)
{
    // Every space, CR and LF is removed, inner ones included, so "中国 银行" becomes "中国银行".
    auto squeeze = [](QString s) {
        s.remove(QLatin1Char(' '));
        s.remove(QLatin1Char('\r'));
        s.remove(QLatin1Char('\n'));
        return s;
    };
    const QString bank = squeeze(bankField);
    const QString account = squeeze(accountField);
    // Bank and account are joined by one space so that bankFields can split them apart again:
    // "ABC" and "123" give "ABC 123". When both are empty, the result " " is blank and becomes
    // NULL.
    const QString both = bank + QLatin1Char(' ') + account;
    return {isBlank(both) ? db::null(db::Type::Text) : QVariant(both),
            isBlank(account) ? db::null(db::Type::Text) : QVariant(account)};
}

QPair<QString, QString> bankFields(const QVariant &bankColumn, const QVariant &accountColumn)
{
    // A NULL bank column gives two empty fields, even when the account column holds a value.
    if (bankColumn.isNull())
        return {};
    const QString bank = bankColumn.toString();
    // Only the first two pieces are used. "ABC 123" gives ("ABC", "123"), and a leading space
    // would give an empty bank.
    if (bank.contains(QLatin1Char(' '))) {
        const QStringList pieces = bank.split(QLatin1Char(' '));
        return {pieces.value(0), pieces.value(1)};
    }
    // A bank column with no space is shown whole, and the account comes from its own column.
    return {bank, accountColumn.isNull() ? QString() : accountColumn.toString()};
}

std::optional<SaveCheckFailure> checkForSave(const ProjectForm &f)
{
    // The required fields are checked in this order, and the first blank one is reported and gets
    // the focus. The type and bank checks follow.
    static const struct {
        int field;
        const char *message;
    } required[] = {{0, "项目代号不能为空！"}, {1, "项目名称不能为空！"}, {2, "项目地址不能为空！"},
                    {3, "项目负责人不能为空！"}, {6, "对应部门不能为空！"}};
    for (const auto &r : required)
        if (isBlank(f.field[r.field]))
            return SaveCheckFailure{QString::fromUtf8(r.message), r.field};
    if (f.projectType < 0)
        return SaveCheckFailure{QStringLiteral("请选择项目类别！"), kFocusCombo1};
    // Bank name and account must be either both filled or both blank. Each missing one sends the
    // focus to its own field.
    if (!isBlank(f.field[15]) && isBlank(f.field[16]))
        return SaveCheckFailure{QStringLiteral("请输入银行账号！"), 16};
    if (!isBlank(f.field[16]) && isBlank(f.field[15]))
        return SaveCheckFailure{QStringLiteral("请输入开户银行名称！"), 15};
    return std::nullopt;
}

db::FieldValues saveValues(const ProjectForm &f, bool newProject, const QDateTime &now, const QString &employeeNo,
                           const QVariant &keptStatus)
{
    const auto bank = bankColumns(f.field[15], f.field[16]);
    // Only exactly empty text gives a numeric NULL. Any other text, spaces included, goes through
    // db::vbVal.
    const QVariant balanceBase = f.field[13].isEmpty() ? db::null(db::Type::Number) : QVariant(db::vbVal(f.field[13]));
    // a status read from the database keeps its own (typed) NULL; none at all is a text NULL
    QVariant status = keptStatus.isValid() ? keptStatus : db::null(db::Type::Text);
    if (f.statusSelected)
        status = f.status;
    // The same columns are written in both modes. 开始日期 is set to the date of `now` and 终止日期 is
    // cleared on every save, updates included.
    return {
        {QStringLiteral("GYD_DH"), newProject ? trimSpaces(f.field[0]) : f.field[0]},
        {QStringLiteral("GYD_Name"), textOrNull(f.field[1])},
        {QStringLiteral("GYD_Name_eng"), textOrNull(f.field[11])},
        {QStringLiteral("GYD_fzrName"), textOrNull(f.field[3])},
        {QStringLiteral("办公地址"), textOrNull(f.field[2])},
        {QStringLiteral("办公地址_eng"), textOrNull(f.field[12])},
        {QStringLiteral("GYD_tel"), textOrNull(f.field[4])},
        {QStringLiteral("GYD_wxtel"), textOrNull(f.field[5])},
        {QStringLiteral("对应部门代号"), departmentCode(f.field[6])},
        {QStringLiteral("传真"), textOrNull(f.field[7])},
        {QStringLiteral("联系电话1"), textOrNull(f.field[8])},
        {QStringLiteral("联系电话2"), textOrNull(f.field[9])},
        {QStringLiteral("管理处基本情况"), textOrNull(f.field[10])},
        // a typed date: a date text depends on the login's date format on the server
        {QStringLiteral("开始日期"), now.date()},
        {QStringLiteral("终止日期"), db::null(db::Type::Date)},
        {QStringLiteral("结帐差额基数"), balanceBase},
        {QStringLiteral("单位名称"), untrimmedOrNull(f.field[14])},
        {QStringLiteral("开户银行"), bank.first},
        {QStringLiteral("银行账号"), bank.second},
        {QStringLiteral("不动产地址"), untrimmedOrNull(f.field[18])},
        {QStringLiteral("不动产详细地址"), untrimmedOrNull(f.field[19])},
        {QStringLiteral("运营状态"), status},
        {QStringLiteral("czydh"), employeeNo},
        {QStringLiteral("Updatedate"), now},
        {QStringLiteral("商用物业"), f.projectType},
    };
}

} // namespace projectvalues

namespace projectstore {

QVector<ProjectRow> currentProjects()
{
    db::Query q(QStringLiteral("Select * From 设置管理处  Where 终止日期 is null order by GYD_DH"));
    QVector<ProjectRow> rows;
    rows.reserve(q.size());
    while (q.next())
        rows << ProjectRow::current(q);
    return rows;
}

ProjectRow project(const QVariant &id)
{
    // No matching row gives an empty ProjectRow, which callers treat as a project that has gone.
    db::Query q(QStringLiteral("Select * ") + QStringLiteral(" From 设置管理处 ") + QStringLiteral(" Where GYD_ID = ?"),
                {idParam(id)});
    return q.next() ? ProjectRow::current(q) : ProjectRow();
}

bool codeExists(const QString &code, const QVariant &exceptId)
{
    // With no exceptId, any row holding the code counts, ended projects included. The match is on
    // exact text, so callers trim the code first when they need to.
    if (exceptId.isNull()) {
        db::Query q(QStringLiteral("Select * ") + QStringLiteral(" From 设置管理处 ")
                        + QStringLiteral(" Where GYD_DH = ?"),
                    {code});
        return !q.isEmpty();
    }
    // With an exceptId, the project's own row is left out, so keeping its own code is never a
    // clash.
    db::Query q(QStringLiteral("Select GYD_ID From 设置管理处 Where GYD_DH = ? And GYD_ID <> ?"),
                {code, idParam(exceptId)});
    return !q.isEmpty();
}

QVariant insertProject(const db::FieldValues &values)
{
    return db::insertRow(db::MainConnection(), kTable, QStringLiteral("GYD_ID"), values);
}

void updateProject(const QVariant &id, const db::FieldValues &values, const ProjectRow &original)
{
    QList<db::FieldChange> changes;
    changes.reserve(values.size());
    // Each change carries the value as first read. A column missing from `original` gives an
    // invalid QVariant as its old value.
    for (const auto &v : values)
        changes.append({v.first, v.second, original.value(v.first)});
    db::updateRow(db::MainConnection(), kTable, QStringLiteral("GYD_ID"), idParam(id), changes);
}

int deleteProject(const QVariant &id)
{
    // Returns the count from db::execute, so a row already deleted yields 0 without an error.
    return db::execute(QStringLiteral("delete From 设置管理处 Where GYD_ID=?"), {idParam(id)});
}

QString departmentName(const QString &code)
{
    db::Query q(QStringLiteral("Select * From 职能部门new Where 职能部门编号=? "), {code});
    // Only the first matching row is read. No match gives empty text.
    return q.next() ? q.text(QStringLiteral("职能部门名称")) : QString();
}

QVector<Department> departments()
{
    // table2 keeps, for each department, the parent row with the latest 起始日期. The left join keeps
    // departments that have no parent row. Two parent rows that share that latest date list the
    // department twice.
    db::Query q(QStringLiteral(" Select 职能部门new.职能部门编号,职能部门new.职能部门名称,table2.上级部门编号 From 职能部门new left joIn")
                + QStringLiteral(" (Select 上级部门new.职能部门编号,上级部门new.上级部门编号 From 上级部门new,")
                + QStringLiteral(" (Select 职能部门编号,max(起始日期) as 设置日期 From 上级部门new group by 职能部门编号) as table1")
                + QStringLiteral(" Where 上级部门new.职能部门编号 = table1.职能部门编号 and 上级部门new.起始日期 = table1.设置日期) as table2")
                + QStringLiteral(" on 职能部门new.职能部门编号 = table2.职能部门编号 Where 职能部门new.终止日期 is null")
                + QStringLiteral(" order by 职能部门new.职能部门编号"));
    QVector<Department> list;
    list.reserve(q.size());
    while (q.next())
        list.append({db::trimmedCode(q.text(0)), q.text(1), db::trimmedCode(q.text(2))});
    return list;
}

LockState lockState(const QString &projectCode)
{
    db::Query q(QStringLiteral("SELECT ID, 管理处, 锁定, 日期, 设置人, CzyDH, UpdateDate")
                    + QStringLiteral(" From 房产信息编辑设定") + QStringLiteral(" Where 管理处 = ? Order By ID"),
                {projectCode});
    // No lock row gives the default LockState: rowId 0, state 2.
    if (!q.next())
        return {};
    // Any nonzero 锁定 counts as locked. Only the first row by ID is read.
    return {q.value(QStringLiteral("ID")).toLongLong(), q.value(QStringLiteral("锁定")).toInt() != 0 ? 1 : 0};
}

qint64 writeLock(const QString &projectCode, bool locked, const QDateTime &now, const QString &employeeName,
                 const QString &employeeNo)
{
    db::Connection &c = db::MainConnection();
    db::Transaction t(c);
    // on the server the range lock keeps a second writer from adding its own row meanwhile
    const QVariant id = db::scalar(c,
                                   QStringLiteral("Select ID From 房产信息编辑设定") + lockHint(c)
                                       + QStringLiteral(" Where 管理处 = ? Order By ID"),
                                   {projectCode});
    qint64 written = 0;
    if (!id.isNull()) {
        written = id.toLongLong();
        // An existing row changes only 锁定, CzyDH and UpdateDate, so 日期 and 设置人 keep the values of
        // the row's first writer.
        db::execute(c,
                    QStringLiteral(" Update 房产信息编辑设定 Set 锁定 = ?, CzyDH = ?, UpdateDate =?")
                        + QStringLiteral(" Where ID = ?"),
                    {locked ? 1 : 0, employeeNo, now, written});
    } else {
        // A new row gets the same `now` in both 日期 and UpdateDate.
        written = db::insertRow(c, QStringLiteral("房产信息编辑设定"), QStringLiteral("ID"),
                                {{QStringLiteral("管理处"), projectCode},
                                 {QStringLiteral("锁定"), locked ? 1 : 0},
                                 {QStringLiteral("日期"), now},
                                 {QStringLiteral("设置人"), employeeName},
                                 {QStringLiteral("CzyDH"), employeeNo},
                                 {QStringLiteral("UpdateDate"), now}})
                      .toLongLong();
    }
    t.commit();
    return written;
}

bool writeInterfaceFlag(const QString &projectCode, int state)
{
    db::Connection &c = db::MainConnection();
    db::Transaction t(c);
    const QVariant id = db::scalar(c,
                                   QStringLiteral("Select GYD_ID From 设置管理处") + lockHint(c)
                                       + QStringLiteral(" Where GYD_DH = ?"),
                                   {projectCode});
    // No project with this code returns before commit, and nothing is written.
    if (id.isNull())
        return false;
    // The update matches on GYD_DH, so every row with this code gets the flag, ended projects
    // included.
    db::execute(c, QStringLiteral("Update 设置管理处 Set 接口调用 = ? Where GYD_DH = ?"), {state, projectCode});
    t.commit();
    return true;
}

} // namespace projectstore

} // namespace editors
