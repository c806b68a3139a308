#include "ToolDatabase.h"

#include "db/ConnectionString.h"
#include "db/Schema.h"
#include "spreadsheet/OutputFile.h"
#include "ui/LocalPath.h"
#include "ui/Platform.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace reporttool {

// "--db" is a connection string as the client accepts it when it reads as one with a key that names
// a database, else the path of an embedded database file, taken as it is ("=" and quotes included).
// The tool only reads: an embedded database is opened read-only, so that a read-only copy serves.
QString connectionStringFor(const QString &db)
{
    if (db.isEmpty())
        throw ToolError{Usage, QStringLiteral("--db 不能为空。")};
    static const QStringList databaseKeys{QStringLiteral("provider"), QStringLiteral("driver"),
                                          QStringLiteral("data source"), QStringLiteral("server"), QStringLiteral("dsn")};
    bool connectionString = false;
    for (const auto &piece : db::connectionStringPieces(db))
        connectionString = connectionString || databaseKeys.contains(piece.first);
    if (!connectionString)
        return db::embeddedConnectionString(QFileInfo(db).absoluteFilePath()) + QStringLiteral(";Mode=Read");
    const db::DriverSpec spec = db::mapConnectionString(db);
    if (spec.backend == db::Backend::Sqlite && !spec.odbcSqlite)
        return db + QStringLiteral(";Mode=Read");
    return db;
}

// The embedded database file that --db names (absolute), or an empty text for a server.
QString embeddedFile(const QString &db)
{
    const db::DriverSpec spec = db::mapConnectionString(connectionStringFor(db));
    if (spec.qtDriver != QLatin1String("QSQLITE") || spec.databaseName.isEmpty())
        return QString();
    return output::absolutePath(spec.databaseName);
}

// What a file that SQLite would open and then fail on (or take for an empty database) is.
void checkDatabaseFile(const QString &file)
{
    QByteArray header;
    if (const int error = platform::readFileStart(ui::encodeLocalPath(file), 16, &header)) {
        if (error == ENOENT || error == EACCES)
            return;   // the connection says what is wrong with it, naming it
        throw ToolError{DatabaseFailed, QStringLiteral("无法读取数据库文件 ") + shownPath(file) + QStringLiteral("（") +
                                            output::systemReason(error) + QStringLiteral("）")};
    }
    if (header.isEmpty())
        throw ToolError{DatabaseFailed, QStringLiteral("数据库文件 ") + shownPath(file) + QStringLiteral(" 是空文件，不是数据库")};
    if (header.size() < 16 || std::memcmp(header.constData(), "SQLite format 3", 16) != 0)
        throw ToolError{DatabaseFailed, QStringLiteral("文件 ") + shownPath(file) + QStringLiteral(" 不是数据库文件（不是 SQLite 数据库）")};
}

// A database failure with the file it concerns and what it means.
ToolError databaseFailed(const QString &file, const db::DbError &e)
{
    QString what = e.description();
    if (e.number() == 5 || e.number() == 6)   // SQLITE_BUSY, SQLITE_LOCKED
        what = QStringLiteral("数据库被其他程序锁定，等待后仍无法读取（") + e.description() + QStringLiteral("）");
    else if (e.number() == 11 || e.number() == 26)   // SQLITE_CORRUPT, SQLITE_NOTADB
        what = QStringLiteral("文件已损坏或不是数据库（") + e.description() + QStringLiteral("）");
    const QString where = file.isEmpty() ? QStringLiteral("数据库") : QStringLiteral("数据库文件 ") + shownPath(file);
    return ToolError{DatabaseFailed, where + QStringLiteral("：") + what + QStringLiteral("（错误 %1）").arg(e.number())};
}


} // namespace reporttool
