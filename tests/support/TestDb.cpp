#include "TestDb.h"

#include "db/Schema.h"

#include <QSettings>

namespace testing_support {

TestDb::TestDb() : m_path(m_dir.filePath(QStringLiteral("test.db")))
{
    db::createEmbeddedDatabase(m_path);
    db::ConnectionString() = connectionString();
    db::MainConnection().close();
    // a fresh MainConnection on the new file
    auto &c = db::MainConnection();
    (void)c;
    if (!db::OpenMainConnection())
        throw db::DbError(db::DbError::Unknown, QStringLiteral("test database did not open"));
}

QString TestDb::connectionString() const
{
    return db::embeddedConnectionString(m_path);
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
