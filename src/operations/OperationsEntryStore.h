#pragma once
// The statements of the project operations entry: the operator's project, the classification
// lists, the master contracts of the project and the save of one contract. No widgets here.
#include "db/Sql.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

namespace operations {

// The management project of a department.
struct OperatorProject {
    QString code;    // GYD_DH
    QString name;    // Gyd_name
    QVariant status; // 运营状态 (may be Null)
};

// One entry of the list of master contracts.
struct ContractEntry {
    qint64 id = 0;
    QString name; // 大合同名称; a Null name lists as an empty text
};

// One stored master contract: every column of its row by name.
struct ContractRow {
    qint64 id = 0;
    QHash<QString, QVariant> values;
    QVariant value(const QString &column) const { return values.value(column); }
};

// The five classification lists of the window, in the order they are filled.
enum class CodeList { ProjectClass, OwnerKind, ServiceKind, ParkKind, Region };

class OperationsEntryStore {
public:
    static const QString kContractTable; // "运营_项目信息表"

    // The columns a save writes, in the order it writes them.
    static const QStringList &savedColumns();

    // The first project whose 对应部门代号 is the department code, if any.
    std::optional<OperatorProject> findOperatorProject(const QString &deptCode) const;

    // The entries of a classification list: code + " " + name, shortest codes first, then by code.
    QStringList codeListEntries(CodeList list) const;

    // The master contracts of a project in ID order.
    QVector<ContractEntry> contractList(const QString &projectCode) const;

    // The contract with this ID in the project; nothing when there is no such row (ID 0 never exists).
    std::optional<ContractRow> contract(const QString &projectCode, qint64 id) const;

    // Writes one master contract and copies the operating status into the project row.
    // The contract is looked up by (project, id); when it is not found a row is added with the
    // project's code and name, otherwise the row is updated only if it still holds the values of
    // `asLoaded` (or of the row just read when `asLoaded` is another row or absent). Both writes
    // happen in one transaction: a failure leaves the stored data as it was. Throws DbError.
    // `fields` holds the columns of savedColumns() in that order. The project's status is written only
    // while it still holds `statusAsRead` (or already holds `status`): a status another operator set
    // since is refused as a changed contract row is (DbError::RowChanged), and nothing is written.
    // Returns the ID of the row written.
    qint64 saveContract(const QString &projectCode, const QString &projectName, qint64 id,
                        const db::FieldValues &fields, const QString &status,
                        const std::optional<ContractRow> &asLoaded, const QVariant &statusAsRead) const;
};

} // namespace operations
