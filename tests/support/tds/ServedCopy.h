#pragma once
// A server of the test's own serving a copy of an embedded database (the demo's), set as the company's
// server runs: char(n) codes padded, no row counts sent. Listening on a free port once made.
#include "TdsDatabase.h"
#include "TdsEndpoint.h"

#include <QString>

#include <memory>

namespace tds {

class ServedCopy {
public:
    explicit ServedCopy(const QString &embeddedFile);
    ServedCopy(const ServedCopy &) = delete;
    ServedCopy &operator=(const ServedCopy &) = delete;

    // Empty when it serves; otherwise why it does not.
    QString error() const { return m_error; }
    Database &database() { return *m_database; }
    Endpoint &endpoint() { return m_endpoint; }

private:
    std::shared_ptr<Database> m_database;
    Endpoint m_endpoint;
    QString m_error;
};

} // namespace tds
