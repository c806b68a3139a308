#pragma once
// The five classification code tables and every statement their editor runs. No widgets here.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace db {
class Connection;
}

namespace editors {

enum class CodeTableKind { ProjectCategory, ServiceNature, OwnerNature, Region, ParkNature };

// What tells the five editors apart: window, table, columns and label texts.
struct CodeTableDefinition {
    QString windowName; // objectName of the window
    QString caption;    // window caption and title label
    QString table;
    QString codeColumn;
    QString nameColumn;
    QString listLabel;
    QString codeLabel;
    QString nameLabel;
};

const CodeTableDefinition &codeTableDefinition(CodeTableKind kind);
QList<CodeTableKind> codeTableKinds();

struct CodeTableRow {
    QVariant id;     // ID: what a change or a delete is keyed by, since codes may repeat on the server
    QString code;
    QString name;    // empty when NULL
    QVariant remark; // NULL stays NULL
    QVariant storedName; // the name as read, NULL included: what a change expects to find
};

struct GeneratedCode {
    qint64 serial = 0;
    QString code;
};

class CodeTableStore {
public:
    // Without a connection the store works on MainConnection, whichever connection that is when called.
    explicit CodeTableStore(const CodeTableDefinition &definition, db::Connection *connection = nullptr);

    // "code name" texts, shorter codes first, then by code.
    QStringList entries() const;
    std::optional<CodeTableRow> find(const QString &code) const;
    // Adds an entry with the next serial after the highest 流水号, moved on past every code that is
    // already taken. Numbering and insert are one transaction, so two operators never get one code.
    GeneratedCode addGenerated(const QString &name, const QVariant &remark) const;
    // Adds an entry with a typed code (流水号 0); false, and nothing written, when the code is taken.
    bool addTyped(const QString &code, const QString &name, const QVariant &remark) const;
    // Rewrites name and remark of the row as read, unless someone changed them since
    // (DbError::RowChanged); the audit columns stay.
    void change(const CodeTableRow &original, const QString &name, const QString &remark) const;
    // Deletes the row that was read, and only that one.
    void remove(const CodeTableRow &row) const;

    // At least three digits with leading zeros: 1 -> "001", 1000 -> "1000".
    static QString formatSerial(qint64 n);

private:
    db::Connection &connection() const;
    // Inserts unless the code is taken, checked in the same statement; true when written.
    bool insertIfAbsent(const QString &code, const QString &name, const QVariant &remark, qint64 serial) const;

    const CodeTableDefinition &m_def;
    db::Connection *m_connection;
};

// A text holds a blank (or another white-space character): such a code could not be found
// again from its list entry, which ends the code at the first blank.
bool holdsBlank(const QString &code);

// The code of a list entry: its text up to the first blank.
QString entryCode(const QString &entryText);

} // namespace editors
