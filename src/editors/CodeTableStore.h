#pragma once
// The five classification code tables and every statement their editor runs. No widgets here.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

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
    QString code;
    QString name;    // empty when NULL
    QVariant remark; // NULL stays NULL
};

struct GeneratedCode {
    qint64 serial = 0;
    QString code;
};

class CodeTableStore {
public:
    explicit CodeTableStore(const CodeTableDefinition &definition);

    // "code name" texts, shorter codes first, then by code.
    QStringList entries() const;
    std::optional<CodeTableRow> find(const QString &code) const;
    bool exists(const QString &code) const;
    // The next serial after the highest 流水号, moved on past every code that is already taken.
    GeneratedCode nextGeneratedCode() const;
    // Adds an entry with the operator and the time of writing.
    void add(const QString &code, const QString &name, const QVariant &remark, qint64 serial) const;
    // Rewrites name and remark of the entry with that code; the audit columns stay.
    void change(const QString &code, const QString &name, const QString &remark) const;
    void remove(const QString &code) const;

    // At least three digits with leading zeros: 1 -> "001", 1000 -> "1000".
    static QString formatSerial(qint64 n);

private:
    const CodeTableDefinition &m_def;
};

// The code of a list entry: its text up to the first blank.
QString entryCode(const QString &entryText);

} // namespace editors
