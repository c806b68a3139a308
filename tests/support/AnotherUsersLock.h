#pragma once
// Another user's connection to the same embedded database holding its write lock, as a save of
// theirs in progress does: a write of this program then waits its bounded time and fails. While it
// lives, the program's connection waits only `waitMs` (so that tests do not wait seconds).
#include "db/Connection.h"
#include "db/ConnectionString.h"

#include <QCursor>
#include <QGuiApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <stdexcept>

namespace testing_support {

class AnotherUsersLock {
public:
    explicit AnotherUsersLock(const QString &connectionString, int waitMs = 300) : m_oldTimeout(db::lockTimeoutMs())
    {
        db::setLockTimeoutMs(waitMs);
        db::ReopenMainConnection();
        m_other.open(connectionString);
        QSqlQuery q(m_other.database());
        if (!q.exec(QStringLiteral("Begin Immediate")))
            throw std::runtime_error(q.lastError().text().toStdString());
        m_held = true;
    }
    ~AnotherUsersLock()
    {
        release();
        m_other.close();
        db::setLockTimeoutMs(m_oldTimeout);
        db::ReopenMainConnection();
    }
    AnotherUsersLock(const AnotherUsersLock &) = delete;
    AnotherUsersLock &operator=(const AnotherUsersLock &) = delete;

    // The other user's save ends (without a change): the record is free again.
    void release()
    {
        if (!m_held)
            return;
        QSqlQuery q(m_other.database());
        q.exec(QStringLiteral("Rollback"));
        m_held = false;
    }

    // Watches the program's connection: each time one of its statements finds the lock held, the
    // cursor shape the user sees at that moment is noted (Qt::ArrowCursor when none is set). It stops
    // the wait at once, so the statement fails as after the time-out.
    void watchCursorWhileWaiting()
    {
        const QVariant v = db::MainConnection().database().driver()->handle();
        sqlite3 *h = *static_cast<sqlite3 *const *>(v.constData());
        sqlite3_busy_handler(h, &AnotherUsersLock::noteCursor, this);
    }
    QList<Qt::CursorShape> cursorsWhileWaiting() const { return m_cursors; }

private:
    static int noteCursor(void *self, int)
    {
        const QCursor *c = QGuiApplication::overrideCursor();
        static_cast<AnotherUsersLock *>(self)->m_cursors << (c ? c->shape() : Qt::ArrowCursor);
        return 0;
    }

    int m_oldTimeout;
    db::Connection m_other;
    bool m_held = false;
    QList<Qt::CursorShape> m_cursors;
};

} // namespace testing_support
