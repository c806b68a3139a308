/*
 * Issues every statement of the operations entry through db::Query and the db write helpers,
 * turning rows into OperatorProject, ContractEntry and ContractRow values. The window calls it to
 * fill its lists and fields, and calls saveContract with the field values built in the order of
 * savedColumns(). A save first reads the contract again inside its transaction, then inserts or
 * updates it and writes the project's status in the same transaction.
 */
#include "operations/OperationsEntryStore.h"
#include "db/Values.h"


namespace operations {

// The table that saveContract writes and that the window asks for text capacities.
const QString OperationsEntryStore::kContractTable = QStringLiteral("运营_项目信息表");

namespace {

// One classification table: its select statement and the columns that hold the code and the name
// of an entry.
struct CodeListQuery {
    const char *sql;
    const char *codeColumn;
    const char *nameColumn;
};

// Each statement orders by code length first, so numeric-looking codes list as 2 before 10 rather
// than in text order.
CodeListQuery codeListQuery(CodeList list)
{
    switch (list) {
    case CodeList::ProjectClass:
        return {"Select * From 运营_项目分类设置 Order By Len(分类编号), 分类编号", "分类编号", "分类名称"};
    case CodeList::OwnerKind:
        return {"Select * From 运营_业主方性质设置 Order By Len(性质编号), 性质编号", "性质编号", "业主性质"};
    case CodeList::ServiceKind:
        return {"Select * From 运营_服务性质设置 Order By Len(性质编号), 性质编号", "性质编号", "服务名称"};
    case CodeList::ParkKind:
        return {"Select * From 运营_园区性质设置 Order By Len(园区编号), 园区编号", "园区编号", "园区性质"};
    case CodeList::Region:
        return {"Select * From 运营_区域设置 Order By Len(区域编号), 区域编号", "区域编号", "区域名称"};
    }
    // A value outside the five enumerators gives empty strings.
    return {"", "", ""};
}

// Every column goes in under the name the server reports, then the saved columns again under the
// spelling savedColumns() uses, so lookups by those names succeed.
ContractRow toContractRow(const db::Query &q)
{
    ContractRow row;
    // The ID is kept apart from the values so that saveContract can compare the row read with the
    // row the window loaded.
    row.id = q.value(QStringLiteral("ID")).toLongLong();
    for (int i = 0; i < q.columnCount(); ++i)
        row.values.insert(q.columnName(i), q.value(i));
    // the saved columns under their own spelling, whatever case the server reports
    for (const QString &c : OperationsEntryStore::savedColumns())
        row.values.insert(c, q.value(c));
    return row;
}

} // namespace

// The order is also the order of the values in OperationsEntryWindow::fieldValues(), which pairs
// them by position: a column added here needs its value at the same place there.
const QStringList &OperationsEntryStore::savedColumns()
{
    static const QStringList columns{
        QStringLiteral("大合同名称"),   QStringLiteral("管理处分类"),   QStringLiteral("运营状态"),
        QStringLiteral("项目经理"),     QStringLiteral("项目地址"),     QStringLiteral("业主姓名"),
        QStringLiteral("业主性质"),     QStringLiteral("服务性质"),     QStringLiteral("园区性质"),
        QStringLiteral("所属区域"),     QStringLiteral("建筑面积"),     QStringLiteral("已租面积"),
        QStringLiteral("可租面积"),     QStringLiteral("空置面积"),     QStringLiteral("合同开始日期"),
        QStringLiteral("合同截止日期"), QStringLiteral("合同有效期"),   QStringLiteral("物业费单价字符"),
        QStringLiteral("合同金额"),     QStringLiteral("客户数量"),     QStringLiteral("利润结余"),
        QStringLiteral("CzyDH"),        QStringLiteral("updatedate")};
    return columns;
}

std::optional<OperatorProject> OperationsEntryStore::findOperatorProject(const QString &deptCode) const
{
    // Only the first row is used when several projects name the same department.
    db::Query q(QStringLiteral("Select * From 设置管理处 Where 对应部门代号 = ?"), {deptCode});
    if (!q.next())
        return std::nullopt;
    return OperatorProject{q.text(QStringLiteral("GYD_DH")), q.text(QStringLiteral("Gyd_name")),
                           q.value(QStringLiteral("运营状态"))};
}

QStringList OperationsEntryStore::codeListEntries(CodeList list) const
{
    const CodeListQuery spec = codeListQuery(list);
    db::Query q(QString::fromUtf8(spec.sql));
    QStringList entries;
    const QString code = QString::fromUtf8(spec.codeColumn);
    const QString name = QString::fromUtf8(spec.nameColumn);
    while (q.next())
        entries << db::trimmedCode(q.text(code)) + QLatin1Char(' ') + q.text(name);
    return entries;
}

QVector<ContractEntry> OperationsEntryStore::contractList(const QString &projectCode) const
{
    // Item data of the window's contract list comes from this ID, and the window later finds rows
    // by it.
    db::Query q(QStringLiteral("Select * From 运营_项目信息表 Where 管理处代号 = ? Order By ID"), {projectCode});
    QVector<ContractEntry> list;
    while (q.next())
        list.append({q.value(QStringLiteral("ID")).toLongLong(), q.text(QStringLiteral("大合同名称"))});
    return list;
}

std::optional<ContractRow> OperationsEntryStore::contract(const QString &projectCode, qint64 id) const
{
    // The project code is part of the condition, so an ID of another project's contract is not
    // found either.
    db::Query q(QStringLiteral("Select * From 运营_项目信息表 Where 管理处代号 = ? And ID = ?"), {projectCode, id});
    if (!q.next())
        return std::nullopt;
    return toContractRow(q);
}

// The insert path returns the new ID from insertRow; the update path returns the ID it was given.
qint64 OperationsEntryStore::saveContract(const QString &projectCode, const QString &projectName, qint64 id,
                                          const db::FieldValues &fields, const QString &status,
                                          const std::optional<ContractRow> &asLoaded) const
{
    db::Connection &c = db::MainConnection();
    db::Transaction tx(c);
    // Read inside the transaction, so the choice between insert and update rests on the row as it
    // stands now.
    const std::optional<ContractRow> current = contract(projectCode, id);
    qint64 written = id;
    if (!current) {
        // Code and name come first and only on insert; an update leaves the project columns of the
        // row untouched.
        db::FieldValues row{{QStringLiteral("管理处代号"), projectCode}, {QStringLiteral("管理处名称"), projectName}};
        row += fields;
        written = db::insertRow(c, kContractTable, QStringLiteral("ID"), row).toLongLong();
    } else {
        // compared with the row as the operator saw it, so that a change made meanwhile is refused
        const ContractRow &seen = asLoaded && asLoaded->id == current->id ? *asLoaded : *current;
        QList<db::FieldChange> changes;
        for (const auto &f : fields)
            changes.append({f.first, f.second, seen.value(f.first)});
        db::updateRow(c, kContractTable, QStringLiteral("ID"), current->id, changes);
    }
    // Runs on insert and update alike and in the same transaction, so the status and the contract
    // are committed together.
    db::execute(c, QStringLiteral("Update 设置管理处 Set 运营状态 = ? Where gyd_dh = ?"), {status, projectCode});
    // Commit comes last: a throw from any earlier statement leaves the transaction uncommitted.
    tx.commit();
    return written;
}

} // namespace operations
