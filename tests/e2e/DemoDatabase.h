#pragma once
// A fresh demo database for a suite of end-to-end tests.
#include <QString>

#include <memory>

class QTemporaryDir;

namespace e2e {

// Made and named in the client's settings (as the first-start dialog would name it); the shared
// connection is closed when it goes.
class DemoDatabase {
public:
    DemoDatabase();
    ~DemoDatabase();
    DemoDatabase(const DemoDatabase &) = delete;
    DemoDatabase &operator=(const DemoDatabase &) = delete;
    QString file() const { return m_file; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

} // namespace e2e
