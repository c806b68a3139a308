#pragma once
// A fresh embedded database in a temporary folder, opened as MainConnection.
//
// With OPS_TEST_SQLSERVER set to a connection string, the suites that opt in (ops_test(... SQLSERVER))
// run on that server instead: a database made with packaging/sqlserver/schema.sql, whose tables are
// emptied for every TestDb. Tests that need the embedded file itself skip there (OPS_EMBEDDED_ONLY).
#include "db/Connection.h"
#include "db/Sql.h"

#include <QTemporaryDir>

namespace testing_support {

class TestDb {
public:
    TestDb();            // creates the schema (or empties the server's tables) and makes it MainConnection
    // The embedded database file; on a server, empty.
    QString path() const { return m_path; }
    QString connectionString() const;
    // What `ops-report --db` is given for this database: the file, or the server's connection string.
    QString toolDatabase() const { return m_path.isEmpty() ? connectionString() : m_path; }
    QString dir() const { return m_dir.path(); }
    // Runs a statement on MainConnection (fixtures); throws on failure.
    void exec(const QString &sql, const QVariantList &params = {}) const;

    // The server's connection string when this suite runs on a server, else empty.
    static QString serverConnectionString();
    static bool onServer() { return !serverConnectionString().isEmpty(); }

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

// First statement of a test that needs the embedded database (its file, SQLite's own statements).
#define OPS_EMBEDDED_ONLY()                                                                                  \
    do {                                                                                                     \
        if (testing_support::TestDb::onServer())                                                             \
            GTEST_SKIP() << "needs the embedded database";                                                   \
    } while (false)
