#pragma once
// A fresh embedded database in a temporary folder, opened as MainConnection.
#include "db/Connection.h"
#include "db/Sql.h"

#include <QTemporaryDir>

namespace testing_support {

class TestDb {
public:
    TestDb();            // creates the schema and makes it MainConnection
    QString path() const { return m_path; }
    QString connectionString() const;
    QString dir() const { return m_dir.path(); }
    // Runs a statement on MainConnection (fixtures); throws on failure.
    void exec(const QString &sql, const QVariantList &params = {}) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Points the per-user settings store (and the system-wide one, in its "system" subfolder) at a temporary
// folder for the life of the object.
class TempSettings {
public:
    TempSettings();
private:
    QTemporaryDir m_dir;
};

} // namespace testing_support
