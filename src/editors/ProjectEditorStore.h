#pragma once
// The statements of the management project editor and the values its save writes.
// No widgets here: the window hands in the texts of its fields.
#include "db/Sql.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <iterator>
#include <optional>

namespace editors {

// One row of 设置管理处 as read ("Select *"); columns are found without regard to case.
class ProjectRow {
public:
    ProjectRow() = default;
    static ProjectRow current(const db::Query &q); // the query's current row
    QVariant value(const QString &column) const { return m_values.value(column.toLower()); }
    QString text(const QString &column) const; // Null gives an empty text
    QVariant id() const { return value(QStringLiteral("GYD_ID")); }
    bool isEmpty() const { return m_values.isEmpty(); }

private:
    QHash<QString, QVariant> m_values;
};

// A department for the picker tree; parentCode is empty when the department has no parent row.
struct Department {
    QString code;
    QString name;
    QString parentCode;
};

// What the form holds when 保存 is pressed.
struct ProjectForm {
    QString field[20];      // Text9 0..19
    int projectType = -1;   // Combo1 position; -1 when nothing is selected
    bool statusSelected = true;
    QString status;         // Combo2 text

    bool operator==(const ProjectForm &o) const
    {
        return std::equal(std::begin(field), std::end(field), std::begin(o.field)) && projectType == o.projectType
            && statusSelected == o.statusSelected && status == o.status;
    }
    bool operator!=(const ProjectForm &o) const { return !(*this == o); }
};

// A failed check of a save: the message and the control that gets the focus
// (a Text9 index, or kFocusCombo1).
struct SaveCheckFailure {
    QString message;
    int focusField;
};
constexpr int kFocusCombo1 = -1;

// The lock row of a project: state 0 unlocked, 1 locked, 2 no row (rowId 0).
struct LockState {
    qint64 rowId = 0;
    int state = 2;
};

namespace projectvalues {
// Visual Basic's Trim: spaces only, not tabs or line breaks.
QString trimSpaces(const QString &s);
bool isBlank(const QString &s);
// A text NULL when the text is exactly empty, otherwise the text trimmed of spaces.
QVariant textOrNull(const QString &s);
// A text NULL when the text is exactly empty, otherwise the text as typed.
QVariant untrimmedOrNull(const QString &s);
// 对应部门代号 from the department field ("code name" or a bare code): Null when the field is
// exactly empty, otherwise its first word.
QVariant departmentCode(const QString &field);
// 开户银行 and 银行账号 from the bank and account fields.
QPair<QVariant, QVariant> bankColumns(const QString &bankField, const QString &accountField);
// The two bank fields shown for a stored project.
QPair<QString, QString> bankFields(const QVariant &bankColumn, const QVariant &accountColumn);
// A field saved as a text column of 设置管理处 (a Text9 index), with the label its messages use.
struct TextField {
    int field;
    const char *column;
    const char *label;
};
const QVector<TextField> &textFields();
// The first failing check of a save, if any.
std::optional<SaveCheckFailure> checkForSave(const ProjectForm &form);
// Every column a save writes, in both modes (GYD_DH trimmed only for a new project).
db::FieldValues saveValues(const ProjectForm &form, bool newProject, const QDateTime &now, const QString &employeeNo,
                           const QVariant &keptStatus = QVariant());
} // namespace projectvalues

namespace projectstore {
// Projects that have not ended, in code order.
QVector<ProjectRow> currentProjects();
// The project with the given GYD_ID; empty when there is none.
ProjectRow project(const QVariant &id);
// Whether a project (ended ones included) has this code; exceptId leaves one row out.
bool codeExists(const QString &code, const QVariant &exceptId = QVariant());
QVariant insertProject(const db::FieldValues &values);
// Adds a project unless one (ended ones included) already has its code: the code is looked up again
// inside the transaction that adds the row, held against other writers until the end. Null (nothing
// written) when the code is taken.
QVariant insertNewProject(const db::FieldValues &values);
// Writes the values over the row, refused (DbError::RowChanged) when the row no longer holds `original`.
void updateProject(const QVariant &id, const db::FieldValues &values, const ProjectRow &original);
// The number of rows deleted: 0 when someone else deleted the project first.
int deleteProject(const QVariant &id);
// Name of a department; empty when there is none. Throws DbError.
QString departmentName(const QString &code);
// Departments in force in code order, with their latest parent.
QVector<Department> departments();
// The project's first lock row (lowest ID), as other programs read it.
LockState lockState(const QString &projectCode);
// Locks or unlocks a project. The lock row is looked up again inside one transaction (held against
// other writers until the end): the first row is updated when there is one, otherwise a row is added.
// Returns the ID of the row written; 0 (nothing written) when there is no project with this code.
qint64 writeLock(const QString &projectCode, bool locked, const QDateTime &now, const QString &employeeName,
                 const QString &employeeNo);
// Sets 接口调用 of the project with this code, looked up again inside one transaction; false (nothing
// written) when there is no such project.
bool writeInterfaceFlag(const QString &projectCode, int state);
} // namespace projectstore

} // namespace editors
