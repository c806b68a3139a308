#pragma once
// Fills an embedded database for one DemoSpec. The organisation, rights, code tables and charge
// items are the same for every spec; projects, customers, contracts, billing lines, receipts and
// expense claims grow with the DemoSpec sizes. Each project's contracts, billing lines and receipts
// draw from the project's own random stream: they do not depend on how many projects there are.
#include "demo/DemoData.h"
#include "demo/DemoNames.h"
#include "demo/DemoRandom.h"
#include "demo/TableWriter.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace demo {

// Charge item codes of setupsfxm, named by what they bill.
namespace item {
inline const QString PropertyFee = QStringLiteral("001");
inline const QString SharedAreaFee = QStringLiteral("002");
inline const QString Water = QStringLiteral("003");
inline const QString Electricity = QStringLiteral("004");
inline const QString Repairs = QStringLiteral("005");
inline const QString Renovation = QStringLiteral("006");
inline const QString TemporaryParking = QStringLiteral("007");
inline const QString MonthlyParking = QStringLiteral("008");
inline const QString Vacancy = QStringLiteral("009");
inline const QString Garbage = QStringLiteral("010");     // ended
inline const QString OldWater = QStringLiteral("011");    // ended
inline const QString Deposit = QStringLiteral("012");     // in no set
} // namespace item

struct Project {
    int number = 0;             // from 1
    QString code;               // GYD_DH
    QString name;
    ProjectKind kind = ProjectKind::Residential;
    QString deptCode;
    QString status;             // "在管", "撤管", or empty for NULL
    bool ended = false;
    bool hasOperations = true;
    QString managerName;
    QDate start;
    QDate lastMonth;            // first day of the last month of service (withdrawn projects stop early)
};

struct Contract {
    QString number;
    QString customer;
};

class Generator {
public:
    Generator(const QSqlDatabase &db, const DemoSpec &spec);
    // Into a server database, through the database layer.
    Generator(db::Connection &server, const DemoSpec &spec);
    void run();   // every row written when it returns
    TableCounts counts() const;

private:
    // organisation, rights, code tables, charge items (DemoOrganisation.cpp)
    void departmentsAndPeople();
    void rights();
    void codeTables();
    void chargeItems();
    void addDepartment(const QString &code, const QString &name, const QString &category, const QString &ended = {});
    void addParent(const QString &dept, const QString &parent, const QDate &from);
    QString addPost(const QString &dept, const QString &name, const QString &category);
    void addEmployee(const QString &no, const QString &name, const QString &password, const QString &left = {});
    void assign(const QString &employee, const QString &post, bool main, const QString &until = {});

    // projects and their operations rows (DemoProjects.cpp)
    void projects();
    Project makeProject(int number);
    void operationsRows(const Project &p, Rng &rng);

    // contracts, billing lines, receipts, expense claims (DemoBusiness.cpp)
    void contractTypes();
    void business(const Project &p);
    void customers(const Project &p, Rng &rng);
    void billing(const QString &contract, const QDate &start, const QDate &lastBilled, double area, ProjectKind kind,
                 bool parkingOnly, int payer, Rng &rng);
    void receipts(const Project &p, Rng &rng);
    void claims(const QString &dept, Rng &rng, int perMonth);
    // customers who paid late and who owe 1, 3 and 14 months (DemoCollections.cpp)
    void collectionExamples();

    QString date(const QDate &d) const { return d.toString(QStringLiteral("yyyy-MM-dd")); }
    QString stamp() const { return m_stamp; }
    TableWriter &table(const QString &name);
    void insert(const QString &tableName, const QVariantList &values) { table(tableName).insert(values); }

    QSqlDatabase m_db;
    db::Connection *m_server = nullptr;
    DemoSpec m_spec;
    QDate m_today;
    QDate m_firstMonth, m_lastMonth;   // first days of the first and the current billing month
    QString m_stamp;                   // updatedate of the rows this system's editors would have written
    std::vector<Project> m_projects;
    std::vector<std::unique_ptr<TableWriter>> m_writers;
    QHash<QString, TableWriter *> m_byName;
    std::map<QString, QString> m_deptManagers;   // department -> name of its project manager
    QStringList m_codeEntries[5];                // "code name" texts of the five code tables
    QSet<QString> m_posts;
    QString m_opsManagerPost, m_financePost;
    std::vector<Contract> m_contracts;           // of the project being filled
    QString m_previousFirstCustomer;
    qint64 m_receiptId = 0, m_claimId = 0;
    int m_nextEmployee = 2001;
};

// The columns each table is filled with.
QStringList columnsOf(const QString &table);

} // namespace demo
