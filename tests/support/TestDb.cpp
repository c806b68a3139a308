#include "TestDb.h"

#include "db/Schema.h"

#include <QRegularExpression>
#include <QSettings>

namespace testing_support {

namespace {

// Every table of the schema, emptied; identities start again where the server allows it.
void emptyServerTables()
{
    static const QRegularExpression create(QStringLiteral("^CREATE TABLE (\\S+) "));
    QStringList tables;
    for (const QString &s : db::embeddedSchemaStatements()) {
        const QRegularExpressionMatch m = create.match(s);
        if (m.hasMatch())
            tables << m.captured(1);
    }
    tables << QStringLiteral("设置管理处_日志");
    for (const QString &t : tables) {
        try {
            db::execute(db::MainConnection(), QStringLiteral("Truncate Table ") + t);
        } catch (const db::DbError &) {
            db::execute(db::MainConnection(), QStringLiteral("Delete From ") + t);
        }
    }
}

} // namespace

QString TestDb::serverConnectionString()
{
    // only suites that opt in (their ctest entry sets OPS_TEST_SQLSERVER_SUITE)
    if (qEnvironmentVariableIsEmpty("OPS_TEST_SQLSERVER_SUITE"))
        return QString();
    return qEnvironmentVariable("OPS_TEST_SQLSERVER");
}

TestDb::TestDb()
{
    const QString server = serverConnectionString();
    if (server.isEmpty()) {
        m_path = m_dir.filePath(QStringLiteral("test.db"));
        db::createEmbeddedDatabase(m_path);
    }
    db::ConnectionString() = connectionString();
    db::MainConnection().close();
    // a fresh MainConnection on the new file
    auto &c = db::MainConnection();
    (void)c;
    if (!db::OpenMainConnection())
        throw db::DbError(db::DbError::Unknown, QStringLiteral("test database did not open"));
    if (!server.isEmpty())
        emptyServerTables();
}

QString TestDb::connectionString() const
{
    const QString server = serverConnectionString();
    return server.isEmpty() ? db::embeddedConnectionString(m_path) : server;
}

void TestDb::exec(const QString &sql, const QVariantList &params) const
{
    db::execute(db::MainConnection(), sql, params);
}

TempSettings::TempSettings()
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    // the machine's system-wide settings (/etc/xdg) must not reach a test either
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, m_dir.filePath(QStringLiteral("system")));
}

} // namespace testing_support
