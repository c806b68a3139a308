/*
 * Gives end-to-end suites a demo database: a new one in a temporary directory, or a given file,
 * named in the settings as an SQLite file. The destructor closes the shared connection before the
 * directory is removed.
 */
#include "DemoDatabase.h"

#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "demo/DemoData.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace e2e {

void nameInSettings(const QString &embeddedFile)
{
    db::DbSettings s;
    s.provider = QStringLiteral("SQLite");
    s.svr = embeddedFile;
    db::writeDbSettings(s);
}

DemoDatabase::DemoDatabase(const QString &existing) : m_dir(std::make_unique<QTemporaryDir>()), m_file(existing)
{
    EXPECT_TRUE(m_dir->isValid());
    if (m_file.isEmpty()) {
        m_file = m_dir->filePath(QStringLiteral("demo.db"));
        demo::createDemoDatabase(m_file, demo::DemoSpec::demo());
    }
    nameInSettings(m_file);
}

DemoDatabase::~DemoDatabase()
{
    db::MainConnection().close();
}

} // namespace e2e
