// ops-web: the reports in a browser, read-only, for the managers. The logins, rights and figures are
// the client's: the same login checks, the same report engines from the registry.
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/DbError.h"
#include "db/Sql.h"
#include "report/ToolDatabase.h"
#include "report/ToolError.h"
#include "ui/Application.h"
#include "web/WebAccess.h"
#include "web/WebServer.h"
#include "web/WebSettings.h"
#include "OpsVersion.h"

#include <QApplication>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <thread>

namespace {

// Writes one line to standard error, prefixed with the program's name; every message of main, the
// serving address included, goes this way.
void say(const QString &text)
{
    std::fprintf(stderr, "ops-web: %s\n", text.toUtf8().constData());
}

// Printed for -h and --help; the exit statuses it lists are the ones main returns: 1 for arguments
// and settings, 3 for the database check, 4 for a failed bind.
const char *kHelp =
    "用法：ops-web [选项]\n"
    "在浏览器中查看报表（只读）：看板与五张报表，表格、图表及 Excel、CSV、PDF 下载。\n"
    "登录与权限同客户端：员工工号和密码，看到的管理处与报表窗口相同。\n"
    "数据库取自与客户端相同的设置文件（[DBConfig]），或 --db。\n"
    "设置文件的 [Web] 节：Address（默认 127.0.0.1）、Port（默认 8080）、Certificate 与 PrivateKey（TLS）、\n"
    "  SessionKey（会话签名密钥，至少 32 个字符；多个实例或重启后保持登录须设置）、SecureCookies（反向代理提供 TLS 时为 true）、\n"
    "  Workers（统计线程数，默认为处理器核数）。\n"
    "\n选项：\n"
    "  -h, --help           显示本说明。\n"
    "  --version            显示版本。\n"
    "  --db <连接>          数据库：客户端可用的连接字符串，或嵌入式数据库文件的路径（以只读方式打开）。\n"
    "  --address <地址>     监听地址（覆盖 [Web] Address）。\n"
    "  --port <端口>        监听端口 1 至 65535（覆盖 [Web] Port）。\n"
    "\n退出状态：0 正常停止（SIGTERM、SIGINT）；1 参数或设置错误；3 无法连接数据库；4 无法监听。\n";

} // namespace

int main(int argc, char **argv)
{
    // a server has no display; fonts and PDF pages need only the offscreen platform
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ops-web"));
    QApplication::setApplicationVersion(QStringLiteral(OPS_VERSION));
    // the fonts the client and ops-report measure texts with: the same column widths in every file
    ui::installFonts();

    // An empty address or port leaves the settings file's value in place. dbGiven is kept apart
    // from dbArg because an empty --db still replaces [DBConfig] and goes to connectionStringFor
    // as it is.
    QString dbArg, address, port;
    bool dbGiven = false;
    const QStringList args = QApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Takes the next argument and moves i past it, so a value is never read as an option; with
        // none left the process exits with 1.
        const auto value = [&](QString &into) {
            if (i + 1 >= args.size()) {
                say(a + QStringLiteral(" 缺少值。"));
                std::exit(1);
            }
            into = args.at(++i);
        };
        // Help and version end the run at once, so options after them are not checked; an unknown
        // option before them has already returned 1.
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (a == QLatin1String("--version")) {
            std::printf("ops-web %s\n", OPS_VERSION);
            return 0;
        }
        if (a == QLatin1String("--db")) {
            value(dbArg);
            dbGiven = true;
        } else if (a == QLatin1String("--address")) {
            value(address);
        } else if (a == QLatin1String("--port")) {
            value(port);
        } else {
            // At most 100 characters of the unknown argument are echoed.
            say(QStringLiteral("未知的选项：") + a.left(100) + QStringLiteral("（--help 显示用法）"));
            return 1;
        }
    }

    QString error;
    // The settings file is read first; the command-line values below override it.
    web::WebSettings settings = web::readWebSettings(&error);
    if (!error.isEmpty()) {
        say(error);
        return 1;
    }
    if (!address.isEmpty())
        settings.address = address;
    if (!port.isEmpty()) {
        bool ok = false;
        settings.port = port.toInt(&ok);
        // toInt accepts a leading '+', so "+8080" would pass the number and range test; the '+'
        // check refuses it, and "0" or "70000" fail the range.
        if (!ok || settings.port < 1 || settings.port > 65535 || port.contains(QLatin1Char('+'))) {
            say(QStringLiteral("--port 无效（应为 1 至 65535）：") + port.left(100));
            return 1;
        }
    }
    // A missing SessionKey only warns: the run goes on.
    if (settings.sessionKey.isEmpty())
        say(QStringLiteral("[Web] SessionKey 未设置：本次运行使用随机密钥，重启后所有用户须重新登录。"));

    QString connectionString;
    try {
        // connectionStringFor turns the --db argument into a connection string; when embeddedFile
        // finds a file in it, checkDatabaseFile examines that file. Either may throw ToolError,
        // caught below.
        if (dbGiven) {
            connectionString = reporttool::connectionStringFor(dbArg);
            const QString file = reporttool::embeddedFile(dbArg);
            if (!file.isEmpty())
                reporttool::checkDatabaseFile(file);
        } else {
            const db::DbSettings s = db::readDbSettings(&error);
            // A read error and a [DBConfig] without a server both end with 1; the read error's
            // text is shown when there is one.
            if (!error.isEmpty() || !db::hasConnectionSettings(s)) {
                say(error.isEmpty() ? QStringLiteral("设置文件中没有数据库连接（[DBConfig]），请先用客户端设置或给出 --db。") : error);
                return 1;
            }
            connectionString = db::buildConnectionString(s);
            const db::DriverSpec spec = db::mapConnectionString(connectionString);
            // An embedded SQLite database from the settings gets ";Mode=Read", which
            // mapConnectionString turns into a read-only open; the ODBC SQLite form is left as it
            // is, and Connection::open refuses it.
            if (spec.backend == db::Backend::Sqlite && !spec.odbcSqlite)
                connectionString += QStringLiteral(";Mode=Read");   // only reads
        }
    } catch (const reporttool::ToolError &e) {
        say(e.message);
        // ToolError carries its own exit status, returned as it is.
        return e.status;
    }
    // the database is reached and is this system's before anyone is let in
    try {
        // A throwaway connection, closed when the block ends, proves that the string opens and
        // that the 员工档案 table answers; any DbError exits with 3 before a port is bound.
        db::Connection check;
        check.open(connectionString);
        db::scalar(check, QStringLiteral("Select Count(*) From 员工档案"));
    } catch (const db::DbError &e) {
        say(QStringLiteral("无法使用数据库（错误 %1）：%2").arg(e.number()).arg(e.description()));
        return 3;
    }

    // SIGTERM and SIGINT end the serving; every thread started below inherits the blocked set
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    // Blocked before the server and stopper threads exist, so no thread takes these signals by a
    // handler; only the stopper's sigwait receives them.
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    web::WebServer server(settings, connectionString);
    // A failed bind leaves its reason in error and exits with 4.
    if (!server.bind(&error)) {
        say(error);
        return 4;
    }
    say(QStringLiteral("在 %1://%2:%3/ 上服务").arg(settings.tls() ? QStringLiteral("https") : QStringLiteral("http"), settings.address).arg(server.port()));
    std::fflush(stderr);
    // The stopper waits for SIGTERM or SIGINT and then stops the server; the signal set is copied
    // into the lambda.
    std::thread stopper([&server, stopping] {
        int sig = 0;
        sigwait(&stopping, &sig);
        server.stop();
    });
    // Blocks until stop() is called or serving ends otherwise.
    server.serve();
    // If serving ended without a signal, the stopper still sits in sigwait; SIGTERM, blocked and
    // waited for there, wakes it so that join returns, and its stop() then comes after serving has
    // already ended.
    pthread_kill(stopper.native_handle(), SIGTERM);   // when serving ended otherwise
    stopper.join();
    return 0;
}
