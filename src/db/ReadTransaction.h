#pragma once
// A reader's one state of the embedded database from its first statement to its last: a read
// transaction that nothing is written in. SQL Server's reports read under its own rules; a database
// opened without locks cannot be held still this way (its reader checks the file instead).
#include "db/Connection.h"
#include "db/Sql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace db {

class ReadTransaction {
public:
    explicit ReadTransaction(Connection &c) : m_c(c)
    {
        if (c.backend() != Backend::Sqlite || c.isLockFree())
            return;
        QSqlDatabase d = c.database();
        if (!d.transaction())
            throw toDbError(d.lastError());
        m_open = true;
        // the transaction's state is fixed by its first read: now, not at the first report statement
        QSqlQuery first(d);
        if (!first.exec(QStringLiteral("Select Count(*) From sqlite_master")))
            throw toDbError(first.lastError());
    }
    ~ReadTransaction()
    {
        if (m_open)
            m_c.database().rollback();   // nothing was written: ends the read
    }
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    Connection &m_c;
    bool m_open = false;
};

} // namespace db
