#pragma once
// A fresh demo database for a suite of end-to-end tests.
#include <QString>

#include <memory>

class QTemporaryDir;

namespace e2e {

// Names an embedded database file in the client's settings, as the first-start dialog would.
void nameInSettings(const QString &embeddedFile);

// Made and named in the client's settings; given `existing`, that file is named instead (the pictures of a
// larger company). The shared connection is closed when it goes.
class DemoDatabase {
public:
    explicit DemoDatabase(const QString &existing = QString());
    ~DemoDatabase();
    DemoDatabase(const DemoDatabase &) = delete;
    DemoDatabase &operator=(const DemoDatabase &) = delete;
    QString file() const { return m_file; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

} // namespace e2e
