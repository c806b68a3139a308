/*
 * Command-line entry of ops-demo-data: it parses the options, takes a DemoSpec from the scale
 * name, optionally replaces its seed, and then either builds an embedded database file through
 * writeDatabaseFile or fills an existing server database through demo::fillServerDatabase. On
 * success it prints each table's row count and the elapsed time. Every failure goes through
 * refuse, which writes one prefixed line to stderr and gives the exit status: 2 for argument
 * errors and 1 when the database cannot be written.
 */
#include "demo/DemoData.h"

#include "db/DbError.h"
#include "spreadsheet/OutputFile.h"
#include "ui/ConsoleText.h"
#include "ui/LocalPath.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "OpsVersion.h"

namespace {

// Writes the UTF-8 bytes as they are, with no newline added, so every caller supplies its own line
// ends.
void print(FILE *to, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

// Returns the status it is given, so main can end with `return refuse(...)` in one step.
int refuse(const QString &message, int status)
{
    print(stderr, QStringLiteral("ops-demo-data：") + message + QLatin1Char('\n'));
    return status;
}

// Formats each option as its names, with a one-letter name shown as "-h" and a longer one as
// "--help", followed by "<value name>" when the option takes a value, next to its description.
QString usage(const QList<QCommandLineOption> &options)
{
    QList<QPair<QString, QString>> rows;
    for (const QCommandLineOption &o : options) {
        QStringList names;
        for (const QString &n : o.names())
            names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        QString left = names.join(QStringLiteral(", "));
        if (!o.valueName().isEmpty())
            left += QStringLiteral(" <") + o.valueName() + QLatin1Char('>');
        rows.append({left, o.description()});
    }
    return QStringLiteral("用法：ops-demo-data --out <文件> [选项]\n"
                          "      ops-demo-data --db <连接字符串> [选项]\n"
                          "生成项目运营管理客户端的嵌入式演示数据库（SQLite）。演示登录（工号/密码）为 1001/1001 至 1005/1005。\n\n"
                          "选项：\n")
        + ui::optionTable(rows)
        + QStringLiteral("\n退出状态：0 成功；1 无法写入数据库（附系统给出的原因）；2 参数错误。\n");
}

// Why the database file cannot be written there, in the system's words; empty when it can be tried.
QString placeProblem(const QString &path)
{
    // The checks run in order and only the first problem is reported; an empty result only means
    // the write can be tried, and it may still fail later with a FileError or DbError.
    const QFileInfo target(path);
    if (target.isDir())
        return QString::fromLocal8Bit(std::strerror(EISDIR));
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists())
        return QString::fromLocal8Bit(std::strerror(ENOENT));
    if (!folder.isDir())
        return QString::fromLocal8Bit(std::strerror(ENOTDIR));
    // Adding an entry to a folder needs both write and search permission on it, so either one
    // missing reports EACCES.
    if (!folder.isWritable() || !folder.isExecutable())
        return QString::fromLocal8Bit(std::strerror(EACCES));
    return QString();
}

// Builds the database in a temporary file beside the target and renames it over the target when it
// is complete: a failed generation leaves an existing file as it was. What is not a regular file (a
// device, a pipe, a folder) is refused; a symbolic link is replaced, never followed.
demo::TableCounts writeDatabaseFile(const QString &target, const demo::DemoSpec &spec)
{
    const QByteArray targetBytes = ui::encodeLocalPath(target);
    struct stat old {};
    // lstat does not follow a symbolic link, so only a target that is itself a regular file counts
    // as replaced and lends its mode; a link is renamed over, never written through.
    const bool replacing = ::lstat(targetBytes.constData(), &old) == 0 && S_ISREG(old.st_mode);
    output::PendingFile file(target, QStringLiteral(".~ops-demo-"), QStringLiteral(".db"));   // throws FileError
    const QByteArray temp = ui::encodeLocalPath(file.path());
    const QByteArray tempWal = temp + QByteArray("-wal"), tempShm = temp + QByteArray("-shm");
    // SQLite keeps its write-ahead log and shared-memory index beside the temporary file under
    // these names; they must not stay behind whether generation succeeds or fails.
    const auto removeTempLogs = [&] {
        ::unlink(tempWal.constData());
        ::unlink(tempShm.constData());
    };
    demo::TableCounts counts;
    try {
        counts = demo::createDemoDatabase(file.path(), spec);
    } catch (...) {
        removeTempLogs();
        throw;
    }
    // the last connection has closed: the log is in the file, nothing of it is left beside it
    struct stat wal {};
    // A non-empty log here means some pages never reached the main file; renaming the temporary
    // file alone would lose them, so the run fails instead.
    if (::stat(tempWal.constData(), &wal) == 0 && wal.st_size > 0) {
        removeTempLogs();
        throw output::FileError{QStringLiteral("数据库日志未能写回数据库文件")};
    }
    removeTempLogs();
    if (replacing)
        ::chmod(temp.constData(), old.st_mode & 07777);   // a replaced file keeps its mode
    // an old log beside the target belongs to the old file
    for (const char *suffix : {"-wal", "-shm"}) {
        const QByteArray log = targetBytes + QByteArray(suffix);
        struct stat st {};
        // Only regular files are removed; a link or anything else with a log's name is left alone.
        if (::lstat(log.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(log.constData());
    }
    // The rename happens only after every check above has passed, so any failure before this point
    // leaves the target untouched.
    file.commit();
    return counts;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Set up before any temporary file can exist, so an interrupted run does not leave one behind.
    output::removePendingFilesOnSignals();
    QCoreApplication::setApplicationName(QStringLiteral("ops-demo-data"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OPS_VERSION));
    QCommandLineParser p;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示本说明。"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("显示版本。"));
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("要生成的数据库文件：先写到同一文件夹中的临时文件，完整后才替换同名的普通文件\n"
                                                "（生成失败时原文件不变；不是普通文件的，如设备、管道、文件夹，不予替换）。"),
                                 QStringLiteral("文件"));
    const QCommandLineOption scale(QStringLiteral("scale"),
                                   QStringLiteral("规模：demo（默认）、small（10 个管理处）、medium（100 个管理处，约 2,000 个客户）、\n"
                                                  "large（300 个管理处，约 10,000 个客户、250 万条应收记录）或\n"
                                                  "xlarge（2,500 个管理处，约 50,000 个客户、1,000 万条应收记录）。"),
                                   QStringLiteral("规模"), QStringLiteral("demo"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("随机数种子（默认为固定的演示种子）。"),
                                  QStringLiteral("n"));
    const QCommandLineOption server(QStringLiteral("db"),
                                    QStringLiteral("改为填充一个已建好表的空数据库（SQL Server 上用 packaging/sqlserver/schema.sql 建表），\n"
                                                   "以连接字符串指定；与 --out 二选一。"),
                                    QStringLiteral("连接字符串"));
    const QList<QCommandLineOption> options{help, version, out, server, scale, seed};
    p.addOptions(options);
    if (!p.parse(QCoreApplication::arguments()))
        return refuse(ui::commandLineError(p), 2);
    // Help and version are handled before the other checks, so they work without --out or --db.
    if (p.isSet(help)) {
        print(stdout, usage(options));
        return 0;
    }
    if (p.isSet(version)) {
        std::printf("ops-demo-data %s\n", OPS_VERSION);
        return 0;
    }
    if (!p.positionalArguments().isEmpty())
        return refuse(QStringLiteral("多余的参数：") + p.positionalArguments().join(QLatin1Char(' ')), 2);
    const QString file = p.value(out);
    const QString connection = p.value(server);
    // Exactly one of the two must be given: neither or both gives status 2. An empty value counts
    // as not given.
    if (file.isEmpty() == connection.isEmpty())
        return refuse(QStringLiteral("须给出 --out <文件> 或 --db <连接字符串> 之一"), 2);
    std::optional<demo::DemoSpec> spec = demo::DemoSpec::named(p.value(scale));
    if (!spec)
        return refuse(QStringLiteral("--scale 应为 demo、small、medium、large 或 xlarge：") + p.value(scale), 2);
    if (p.isSet(seed)) {
        bool ok = false;
        // The parsed value replaces the scale's seed; a minus sign or any other non-digit makes
        // toULongLong fail, which gives status 2.
        spec->seed = p.value(seed).toULongLong(&ok);
        if (!ok)
            return refuse(QStringLiteral("--seed 应为非负整数：") + p.value(seed), 2);
    }
    // The place is checked only for a file, so a folder problem gives status 1 before any
    // generation time is spent.
    if (const QString problem = connection.isEmpty() ? placeProblem(file) : QString(); !problem.isEmpty())
        return refuse(QStringLiteral("无法写入“") + file + QStringLiteral("”：") + problem, 1);
    QElapsedTimer timer;
    timer.start();
    try {
        const demo::TableCounts counts = connection.isEmpty() ? writeDatabaseFile(output::absolutePath(file), *spec)
                                                              : demo::fillServerDatabase(connection, *spec);
        for (const auto &[table, rows] : counts)
            print(stdout, QStringLiteral("%1  %2\n").arg(rows, 10).arg(table));
    } catch (const db::DbError &e) {
        return refuse(QStringLiteral("无法写入“") + (connection.isEmpty() ? file : QStringLiteral("--db 指定的数据库")) +
                          QStringLiteral("”：") + e.description(), 1);
    } catch (const output::FileError &e) {
        return refuse(QStringLiteral("无法写入“") + output::absolutePath(file) + QStringLiteral("”：") + e.reason, 1);
    }
    if (connection.isEmpty())
        print(stdout, QStringLiteral("演示数据库已写入 %1（%2 秒）\n").arg(file).arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    else
        print(stdout, QStringLiteral("演示数据已写入 --db 指定的数据库（%1 秒）\n").arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    return 0;
}
