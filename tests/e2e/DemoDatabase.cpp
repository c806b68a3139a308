#include "DemoDatabase.h"

#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "demo/DemoData.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace e2e {

DemoDatabase::DemoDatabase() : m_dir(std::make_unique<QTemporaryDir>())
{
    EXPECT_TRUE(m_dir->isValid());
    m_file = m_dir->filePath(QStringLiteral("demo.db"));
    demo::createDemoDatabase(m_file, demo::DemoSpec::demo());
    db::DbSettings s;
    s.provider = QStringLiteral("SQLite");
    s.svr = m_file;
    db::writeDbSettings(s);
}

DemoDatabase::~DemoDatabase()
{
    db::MainConnection().close();
}

} // namespace e2e
