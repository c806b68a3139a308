#pragma once
// ops-report's database: what --db names, the checks of an embedded file before SQLite opens it, the
// messages of a failure, and the one state of the database a run reads.
#include "db/Connection.h"
#include "db/ReadTransaction.h"
#include "db/Sql.h"

#include "ToolError.h"

#include "ui/LocalPath.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <sys/stat.h>   // the snapshot watches the database file

namespace reporttool {

// "--db" is a connection string as the client accepts it when it reads as one with a key that names
// a database, else the path of an embedded database file, taken as it is ("=" and quotes included).
// The tool only reads: an embedded database is opened read-only, so that a read-only copy serves.
QString connectionStringFor(const QString &db);
// The embedded database file that --db names (absolute), or an empty text for a server.
QString embeddedFile(const QString &db);
// What a file that SQLite would open and then fail on (or take for an empty database) is. Throws ToolError.
void checkDatabaseFile(const QString &file);
// A database failure with the file it concerns and what it means.
ToolError databaseFailed(const QString &file, const db::DbError &e);

// The whole run reads one state of the database: one read transaction from the login to the last
// figure. A database read without locks (a read-only folder) cannot be held still that way; it is
// checked instead, and a change during the run is a failure, not figures from two states.
class ReadSnapshot {
public:
    ReadSnapshot(db::Connection &c, const QString &file) : m_read(c), m_file(file)
    {
        if (c.backend() == db::Backend::Sqlite && c.isLockFree())
            m_state = fileState();
    }
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

    void checkUnchanged() const
    {
        if (m_state.isEmpty() || fileState() == m_state)
            return;
        throw ToolError{DatabaseFailed, QStringLiteral("数据库文件 ") + shownPath(m_file) +
                                            QStringLiteral(" 在读取期间被其他程序改动（所在文件夹只读，无法加锁读取），"
                                                           "结果不可靠，未输出；请在数据库不被写入时重新运行")};
    }

private:
    // what changes when anything writes the file or starts a log beside it
    QByteArray fileState() const
    {
        QByteArray state;
        for (const QString &f : QStringList{m_file, m_file + QStringLiteral("-wal"), m_file + QStringLiteral("-shm")}) {
            struct stat st {};
            if (::stat(ui::encodeLocalPath(f).constData(), &st) != 0) {
                state += "-;";
                continue;
            }
            state += QByteArray::number(qulonglong(st.st_ino)) + ',' + QByteArray::number(qlonglong(st.st_size)) + ',' +
                     QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) +
                     ',' + QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + '.' +
                     QByteArray::number(qlonglong(st.st_ctim.tv_nsec)) + ';';
        }
        return state;
    }

    db::ReadTransaction m_read;
    QString m_file;
    QByteArray m_state;
};

} // namespace reporttool
