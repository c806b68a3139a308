#pragma once
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace demo {

// The sizes of a generated database. The demo is one spec; the scale specs feed benchmarks.
struct DemoSpec {
    int projects = 10;             // management projects (one department each, a few shared)
    int customersPerProject = 5;   // customers of each project's property contracts
    double contractsPerCustomer = 1.25;   // on average; a second contract at home is a parking space
    int years = 3;                 // billing months: this many years, ending with the current month
    quint64 seed = 20110518;       // same seed and date, same database
    QDate today;                   // the day the data is generated for; invalid = the current date

    static DemoSpec demo();
    static DemoSpec small();       // 10 projects
    static DemoSpec medium();      // 100 projects, about 2,000 customers
    static DemoSpec large();       // 300 projects, about 10,000 customers, about 2.5 million billing lines
    static DemoSpec xlarge();      // 2,500 projects, about 50,000 customers, about 10 million billing lines
    // "demo", "small", "medium", "large" or "xlarge"
    static std::optional<DemoSpec> named(const QString &name);
};

// A login of the demo data, for the README and the tests.
struct DemoLogin {
    QString employeeNo;
    QString password;
    QString name;
    int currentPosts;   // posts offered at login (0: refused)
    QString note;
};
QList<DemoLogin> demoLogins();

// Rows written per table, in the order the tables were filled.
using TableCounts = QList<QPair<QString, qint64>>;

// Creates a fresh embedded database at path (an existing file is replaced) filled by spec.
// Throws db::DbError when the file cannot be created or a row cannot be written.
TableCounts createDemoDatabase(const QString &path, const DemoSpec &spec);
// The demo spec.
void createDemoDatabase(const QString &path);
// Fills an empty database that already has the tables (on SQL Server: packaging/sqlserver/schema.sql)
// through the database layer, in one transaction. Refuses a database that holds data.
TableCounts fillServerDatabase(const QString &connectionString, const DemoSpec &spec);

} // namespace demo
