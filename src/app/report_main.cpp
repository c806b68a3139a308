// ops-report: the client's reports without its windows, for scheduled and scripted reporting.
// The login is checked as the login window checks it, and the tool sees exactly the projects that
// the report tree would show that login.
#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "login/Credentials.h"
#include "login/LoginService.h"
#include "login/LoginState.h"
#include "reports/output/GridCsv.h"
#include "reports/frame/GridLayout.h"
#include "reports/ledger/LedgerEngine.h"
#include "reports/ledger/LedgerExport.h"
#include "reports/list/ProjectListEngine.h"
#include "reports/list/ProjectListExport.h"
#include "reports/frame/ProjectTree.h"
#include "reports/frame/ReportAccess.h"
#include "reports/output/ReportPrintHeadings.h"
#include "reports/receivables/UnreceivedEngine.h"
#include "reports/receivables/UnreceivedExport.h"
#include "reports/arrears/ArrearsEngine.h"
#include "reports/arrears/ArrearsExport.h"
#include "reports/reminders/ReminderEngine.h"
#include "reports/reminders/ReminderExport.h"
#include "reports/reminders/ReminderPrint.h"
#include "spreadsheet/OutputFile.h"
#include "spreadsheet/Workbook.h"
#include "ui/Application.h"
#include "ui/ConsoleText.h"
#include "ui/Dialogs.h"
#include "ui/LocalPath.h"
#include "ui/Platform.h"
#include "OpsVersion.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>   // the snapshot watches the database file
#endif
#include <functional>
#include <iostream>

namespace {

enum Exit { Ok = 0, Usage = 1, LoginRefused = 2, DatabaseFailed = 3, OutputFailed = 4, NothingToSend = 5 };

// A failure that ends the tool with its message and exit status.
struct ToolError {
    Exit status;
    QString message;
};

// What every report gets to run.
struct RunContext {
    db::Connection &connection;
    QStringList projects;   // visible, selected, in tree order
    QDate today;
    const QCommandLineParser &args;
};

// A report the tool can run. Reports that take further options (a year, a month range) list them
// in `options`; the parser offers the union and refuses an option the chosen report does not take.
struct ReportCommand {
    QString name;
    QString description;
    QString departmentClause;
    QList<QCommandLineOption> options;
    std::function<ui::GridData(const RunContext &)> run;
    // Writes the workbook the window's export writes for the grid; returns the file written.
    std::function<QString(const ui::GridData &, const QString &out, const RunContext &)> writeWorkbook;
    // What the printed pages (--out .pdf) carry above the grid, as the window prints it.
    std::function<reports::PrintHeading(const RunContext &)> printHeading;
    // A PDF of the report's own (the reminders' notices) instead of the grid's pages; returns the file written.
    std::function<QString(const ui::GridData &, const QString &out, const RunContext &)> writePdf = {};
};

// A report's year and months are its options or, left out, the year and month of --today. A value
// the report refuses is named by the option it came from.
QString periodValue(const RunContext &ctx, const QString &option, int fromToday)
{
    return ctx.args.isSet(option) ? ctx.args.value(option) : QString::number(fromToday);
}

[[noreturn]] void refusePeriodValue(const RunContext &ctx, const QString &option, const QString &error)
{
    if (ctx.args.isSet(option))
        throw ToolError{Usage, QStringLiteral("--") + option + QStringLiteral("：") + error};
    throw ToolError{Usage, QStringLiteral("--today：") + ctx.args.value(QStringLiteral("today")) +
                               QStringLiteral(" 不能用作报表的年月（未给出 --") + option +
                               QStringLiteral(" 时取当天的年月，年份须为 1000 至 9999）")};
}

reports::LedgerPeriod ledgerPeriod(const RunContext &ctx)
{
    const QString year = periodValue(ctx, QStringLiteral("year"), ctx.today.year());
    const QString from = periodValue(ctx, QStringLiteral("from"), ctx.today.month());
    const QString to = periodValue(ctx, QStringLiteral("to"), ctx.today.month());
    // each value checked on its own, so that the message names the option that is wrong
    const std::pair<QString, std::array<QString, 3>> checks[] = {
        {QStringLiteral("year"), {year, QStringLiteral("1"), QStringLiteral("1")}},
        {QStringLiteral("from"), {QStringLiteral("2000"), from, from}},
        {QStringLiteral("to"), {QStringLiteral("2000"), to, to}},
    };
    QString error;
    for (const auto &[option, values] : checks)
        if (!reports::parseLedgerPeriod(values[0], values[1], values[2], &error))
            refusePeriodValue(ctx, option, error);
    const std::optional<reports::LedgerPeriod> p = reports::parseLedgerPeriod(year, from, to, &error);
    // each value is sound, the two months together may not be: name both options
    if (!p || p->endBeforeStart())
        throw ToolError{Usage, QStringLiteral("--from ") + from + QStringLiteral(" --to ") + to + QStringLiteral("：")
                                   + (p ? reports::ledgerEndBeforeStartMessage() : error)};
    return *p;
}

void printErr(const QString &text);

QList<ReportCommand> reportCommands()
{
    QList<ReportCommand> list;
    list.append({QStringLiteral("list"), QStringLiteral("在管项目一览表"), reports::listDepartmentClause(), {},
                 [](const RunContext &ctx) {
                     return reports::ProjectListEngine(reports::fontTextWidth(reports::reportFont()))
                         .run(ctx.connection, ctx.projects, ctx.today);
                 },
                 [](const ui::GridData &grid, const QString &out, const RunContext &ctx) {
                     return reports::ExportProjectListSheet(grid, out, ctx.today);
                 },
                 [](const RunContext &ctx) { return reports::projectListPrintHeading(ctx.today); }});
    // The receivable report's cut-off: --year and --month, by default the year and month of --today
    // (the window opens on the current ones).
    const QCommandLineOption yearOpt(QStringLiteral("year"), QStringLiteral("年份（四位数字）。"), QStringLiteral("年"));
    const QCommandLineOption monthOpt(QStringLiteral("month"), QStringLiteral("应收截止月份 01 至 12。"), QStringLiteral("月"));
    const auto cutOff = [](const RunContext &ctx) {
        const QString year = periodValue(ctx, QStringLiteral("year"), ctx.today.year());
        const QString month = periodValue(ctx, QStringLiteral("month"), ctx.today.month());
        QString error;
        if (!reports::parseCutOff(year, QStringLiteral("1"), &error))
            refusePeriodValue(ctx, QStringLiteral("year"), error);
        const std::optional<reports::CutOff> cut = reports::parseCutOff(year, month, &error);
        if (!cut)
            refusePeriodValue(ctx, QStringLiteral("month"), error);
        return *cut;
    };
    // --engine reference runs the report one statement per figure, to check the grouped run against it.
    const QCommandLineOption unreceivedEngineOpt(
        QStringLiteral("engine"), QStringLiteral("计算方式：setbased（默认，分组汇总）或 reference（逐项语句，用于对照）。"),
        QStringLiteral("方式"));
    const auto unreceivedMethod = [](const RunContext &ctx) {
        const QString engine = ctx.args.isSet(QStringLiteral("engine")) ? ctx.args.value(QStringLiteral("engine"))
                                                                         : QStringLiteral("setbased");
        if (engine == QLatin1String("setbased"))
            return reports::UnreceivedMethod::SetBased;
        if (engine == QLatin1String("reference"))
            return reports::UnreceivedMethod::PerFigure;
        throw ToolError{Usage, QStringLiteral("--engine：未知的计算方式（应为 setbased 或 reference）：") + engine};
    };
    list.append({QStringLiteral("unreceived"), QStringLiteral("项目应收未收款明细表（--year、--month 为应收截止年月）"),
                 reports::periodDepartmentClause(), {yearOpt, monthOpt, unreceivedEngineOpt},
                 [cutOff, unreceivedMethod](const RunContext &ctx) {
                     const reports::CutOff cut = cutOff(ctx);
                     const reports::UnreceivedMethod method = unreceivedMethod(ctx);
                     if (!reports::anyOperationsData(ctx.connection, ctx.projects))
                         throw ToolError{Usage, reports::unreceivedNoOperationsDataMessage()};
                     return reports::UnreceivedEngine(reports::fontTextWidth(reports::reportFont()), method)
                         .run(ctx.connection, ctx.projects, cut);
                 },
                 [cutOff](const ui::GridData &grid, const QString &out, const RunContext &ctx) {
                     return reports::ExportUnreceivedSheet(grid, out, cutOff(ctx), ctx.today);
                 },
                 [cutOff](const RunContext &ctx) { return reports::unreceivedPrintHeading(cutOff(ctx), ctx.today); }});
    // The ledger's period: --year, --from and --to, by default the year and month of --today (the
    // window opens on the current ones).
    const QCommandLineOption fromOpt(QStringLiteral("from"), QStringLiteral("台账开始月份 01 至 12。"), QStringLiteral("月"));
    const QCommandLineOption toOpt(QStringLiteral("to"), QStringLiteral("台账截止月份 01 至 12。"), QStringLiteral("月"));
    // The ledger takes the same --engine: grouped statements unless the reference is asked for.
    const auto ledgerMethod = [](const RunContext &ctx) {
        const QString engine = ctx.args.isSet(QStringLiteral("engine")) ? ctx.args.value(QStringLiteral("engine"))
                                                                         : QStringLiteral("setbased");
        const std::optional<reports::LedgerMethod> method = reports::ledgerMethodNamed(engine);
        if (!method)
            throw ToolError{Usage, QStringLiteral("--engine：未知的计算方式（应为 setbased 或 reference）：") + engine};
        return *method;
    };
    list.append({QStringLiteral("ledger"), QStringLiteral("项目经营分析台账（--year、--from、--to 为台账年月）"),
                 reports::periodDepartmentClause(), {yearOpt, fromOpt, toOpt, unreceivedEngineOpt},
                 [ledgerMethod](const RunContext &ctx) {
                     const reports::LedgerPeriod period = ledgerPeriod(ctx);
                     const reports::LedgerEngine engine(reports::makeLedgerFigures(ledgerMethod(ctx)));
                     reports::LedgerRun run = engine.run(ctx.connection, ctx.projects, period);
                     if (run.error)
                         throw *run.error;
                     if (run.outcome != reports::LedgerOutcome::Completed)
                         throw ToolError{Usage, run.messages.join(QLatin1Char('\n')).replace(QLatin1String("\r\n"), QLatin1String("\n"))};
                     return run.grid;
                 },
                 [](const ui::GridData &grid, const QString &out, const RunContext &ctx) {
                     return reports::ExportLedgerSheet(grid, out, ledgerPeriod(ctx), ctx.today);
                 },
                 [](const RunContext &ctx) { return reports::ledgerPrintHeading(ledgerPeriod(ctx), ctx.today); }});
    // The collections reports: the arrears trend (--months months ending with --year/--month) and the
    // payment reminders (--min-months, --min-amount); the reminders' PDF holds the notices.
    const QCommandLineOption monthsOpt(QStringLiteral("months"), QStringLiteral("欠费趋势的月数 1 至 36（默认 12）。"),
                                       QStringLiteral("月数"));
    const auto arrearsPeriod = [cutOff](const RunContext &ctx) {
        const reports::CutOff cut = cutOff(ctx);
        const QString months = ctx.args.isSet(QStringLiteral("months")) ? ctx.args.value(QStringLiteral("months"))
                                                                       : QString::number(reports::kArrearsDefaultMonths);
        QString error;
        const std::optional<reports::ArrearsPeriod> p =
            reports::parseArrearsPeriod(cut.yearText(0), cut.month, months, &error);
        if (!p)
            throw ToolError{Usage, QStringLiteral("--months：") + error};
        return *p;
    };
    list.append({QStringLiteral("arrears"), QStringLiteral("项目欠费趋势表（--year、--month 为最后一个月，--months 为月数）"),
                 reports::periodDepartmentClause(), {yearOpt, monthOpt, monthsOpt},
                 [arrearsPeriod](const RunContext &ctx) {
                     const reports::ArrearsPeriod period = arrearsPeriod(ctx);
                     if (!reports::anyOperationsData(ctx.connection, ctx.projects))
                         throw ToolError{Usage, reports::arrearsNoOperationsDataMessage()};
                     return reports::ArrearsEngine(reports::fontTextWidth(reports::reportFont()))
                         .run(ctx.connection, ctx.projects, period);
                 },
                 [arrearsPeriod](const ui::GridData &grid, const QString &out, const RunContext &ctx) {
                     return reports::ExportArrearsSheet(grid, out, arrearsPeriod(ctx), ctx.today);
                 },
                 [arrearsPeriod](const RunContext &ctx) { return reports::arrearsPrintHeading(arrearsPeriod(ctx), ctx.today); }});
    const QCommandLineOption minMonthsOpt(QStringLiteral("min-months"), QStringLiteral("催缴：至少欠费的月数（默认 3）。"),
                                          QStringLiteral("月数"));
    const QCommandLineOption minAmountOpt(QStringLiteral("min-amount"), QStringLiteral("催缴：至少欠费的金额（默认 0.01）。"),
                                          QStringLiteral("金额"));
    const auto reminderFilter = [](const RunContext &ctx) {
        const QString months = ctx.args.isSet(QStringLiteral("min-months")) ? ctx.args.value(QStringLiteral("min-months"))
                                                                           : QString::number(reports::ReminderFilter::kDefaultMinMonths);
        const QString amount = ctx.args.isSet(QStringLiteral("min-amount")) ? ctx.args.value(QStringLiteral("min-amount"))
                                                                           : QStringLiteral("0.01");
        QString error;
        const std::optional<reports::ReminderFilter> f = reports::parseReminderFilter(months, QStringLiteral("1"), &error);
        if (!f)
            throw ToolError{Usage, QStringLiteral("--min-months：") + error};
        const std::optional<reports::ReminderFilter> g = reports::parseReminderFilter(months, amount, &error);
        if (!g)
            throw ToolError{Usage, QStringLiteral("--min-amount：") + error};
        return *g;
    };
    list.append({QStringLiteral("reminders"),
                 QStringLiteral("催缴通知单（--year、--month 为截止年月；.pdf 为通知单，.xlsx、.csv 为登记表）"),
                 reports::periodDepartmentClause(), {yearOpt, monthOpt, minMonthsOpt, minAmountOpt},
                 [cutOff, reminderFilter](const RunContext &ctx) {
                     const reports::CutOff cut = cutOff(ctx);
                     const reports::ReminderFilter filter = reminderFilter(ctx);
                     if (!reports::anyOperationsData(ctx.connection, ctx.projects))
                         throw ToolError{Usage, reports::reminderNoOperationsDataMessage()};
                     const QVector<reports::ReminderEntry> entries = reports::selectReminders(ctx.connection, ctx.projects, cut, filter);
                     // nobody to remind is its own status in every format: no file, nothing on standard output
                     if (entries.isEmpty())
                         throw ToolError{NothingToSend, reports::reminderNothingToSendMessage()};
                     return reports::reminderRegister(entries);
                 },
                 [](const ui::GridData &grid, const QString &out, const RunContext &) {
                     return reports::ExportReminderRegister(grid, out);
                 },
                 [cutOff, reminderFilter](const RunContext &ctx) {
                     return reports::reminderRegisterPrintHeading(cutOff(ctx), reminderFilter(ctx), ctx.today);
                 },
                 [cutOff](const ui::GridData &grid, const QString &out, const RunContext &ctx) {
                     const reports::NoticeIssue issue{cutOff(ctx), ctx.today, reports::readReminderSettings()};
                     const QVector<reports::ReminderEntry> entries = reports::entriesOfRegister(grid);
                     int pages = 0, notices = 0;
                     bool allRead = false;
                     QString written;
                     try {
                         written = reports::writeNoticesPdf(
                             [&](const std::function<void(const reports::ReminderNotice &)> &take) {
                                 reports::forEachNotice(ctx.connection, entries, issue.cut, [&](const reports::ReminderNotice &n) {
                                     ++notices;
                                     take(n);
                                 });
                                 allRead = true;
                             },
                             issue, out, &pages);
                     } catch (const reports::PrintError &) {
                         if (allRead && notices == 0)   // every customer of the register has paid since
                             throw ToolError{NothingToSend, reports::reminderNothingToSendMessage()};
                         throw;
                     }
                     if (ctx.args.isSet(QStringLiteral("verbose")))
                         printErr(QStringLiteral("通知单 %1 份，共 %2 页").arg(notices).arg(pages));
                     return written;
                 }});
    return list;
}

bool takesOption(const ReportCommand &report, const QCommandLineOption &option)
{
    for (const QCommandLineOption &o : report.options)
        if (o.names() == option.names())
            return true;
    return false;
}

// Names, paths and database texts can hold control characters (a terminal would act on them) and
// bytes that are not UTF-8: they are shown as escapes.
void printErr(const QString &text)
{
    const QByteArray utf8 = ui::printableText(text, true).toUtf8();
    std::fprintf(stderr, "%s\n", utf8.constData());
}

// What shared code would show in a message box (the connection's failure) is one of the tool's
// messages on standard error.
// The embedded database file of the run, named by messages that come without it.
QString g_databaseFile;

// While a workbook is written under its pending name, messages name the file the user asked for.
QString g_pendingOutput, g_targetOutput;

class ToolDialogs : public ui::ConsoleDialogs {
public:
    void message(const QString &text, const QString &, ui::Icon) override
    {
        QString t = text;
        if (!g_pendingOutput.isEmpty())
            t.replace(g_pendingOutput, g_targetOutput);
        const bool named = g_databaseFile.isEmpty() || t.contains(g_databaseFile);
        printErr(QStringLiteral("ops-report: ") + t +
                 (named ? QString() : QStringLiteral("（数据库文件：") + g_databaseFile + QStringLiteral("）")));
    }
};

QString readPassword()
{
    if (qEnvironmentVariableIsSet("OPS_PASSWORD"))
        return qEnvironmentVariable("OPS_PASSWORD");
    std::fprintf(stderr, "密码: ");
    std::fflush(stderr);
    const std::string line = platform::readLineWithoutEcho();
    return QString::fromStdString(line);
}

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
        throw ToolError{DatabaseFailed, QStringLiteral("无法读取数据库文件 ") + file + QStringLiteral("（") +
                                            output::systemReason(error) + QStringLiteral("）")};
    }
    if (header.isEmpty())
        throw ToolError{DatabaseFailed, QStringLiteral("数据库文件 ") + file + QStringLiteral(" 是空文件，不是数据库")};
    if (header.size() < 16 || std::memcmp(header.constData(), "SQLite format 3", 16) != 0)
        throw ToolError{DatabaseFailed, QStringLiteral("文件 ") + file + QStringLiteral(" 不是数据库文件（不是 SQLite 数据库）")};
}

// A database failure with the file it concerns and what it means.
ToolError databaseFailed(const QString &file, const db::DbError &e)
{
    QString what = e.description();
    if (e.number() == 5 || e.number() == 6)   // SQLITE_BUSY, SQLITE_LOCKED
        what = QStringLiteral("数据库被其他程序锁定，等待后仍无法读取（") + e.description() + QStringLiteral("）");
    else if (e.number() == 11 || e.number() == 26)   // SQLITE_CORRUPT, SQLITE_NOTADB
        what = QStringLiteral("文件已损坏或不是数据库（") + e.description() + QStringLiteral("）");
    const QString where = file.isEmpty() ? QStringLiteral("数据库") : QStringLiteral("数据库文件 ") + file;
    return ToolError{DatabaseFailed, where + QStringLiteral("：") + what + QStringLiteral("（错误 %1）").arg(e.number())};
}

// The whole run reads one state of the database: one read transaction from the login to the last
// figure. A database read without locks (a read-only folder) cannot be held still that way; it is
// checked instead, and a change during the run is a failure, not figures from two states.
class ReadSnapshot {
public:
    ReadSnapshot(db::Connection &c, const QString &file) : m_c(c), m_file(file)
    {
        if (c.backend() != db::Backend::Sqlite)
            return;
        if (c.isLockFree()) {
            m_state = fileState();
            return;
        }
        QSqlDatabase d = c.database();
        if (!d.transaction())
            throw db::toDbError(d.lastError());
        m_open = true;
        // the transaction's state is fixed by its first read: now, not at the first report statement
        QSqlQuery first(d);
        if (!first.exec(QStringLiteral("Select Count(*) From sqlite_master")))
            throw db::toDbError(first.lastError());
    }
    ~ReadSnapshot()
    {
        if (m_open)
            m_c.database().rollback();   // nothing was written: ends the read
    }
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

    void checkUnchanged() const
    {
        if (m_state.isEmpty() || fileState() == m_state)
            return;
        throw ToolError{DatabaseFailed, QStringLiteral("数据库文件 ") + m_file +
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

    db::Connection &m_c;
    QString m_file;
    QByteArray m_state;
    bool m_open = false;
};

// The login as the login window checks it; sets the login state and the special-audit flag.
void logIn(const QString &user, const QString &post)
{
    const login::CredentialResult r = login::LoginService::check(user, readPassword());
    login::LoginState &state = login::loginState();
    state.clear();
    switch (r.outcome) {
    case login::CredentialCheck::WrongPassword:
        throw ToolError{LoginRefused, QStringLiteral("用户名或密码不正确。")};
    case login::CredentialCheck::NoPost:
        throw ToolError{LoginRefused, QStringLiteral("对不起，您没有岗位，请选择系统管理员")};
    case login::CredentialCheck::SuperUser:
        if (!post.isEmpty())
            throw ToolError{LoginRefused, QStringLiteral("超级用户没有岗位，不能指定 --post。")};
        state.EmployeeNo = login::superUserMarker();
        break;
    case login::CredentialCheck::Posts: {
        const login::PostChoice *chosen = nullptr;
        QStringList offered;
        for (const login::PostChoice &c : r.posts) {
            const QString code = login::trimBlanks(c.values.PostCode);
            offered << code + QLatin1Char(' ') + c.entryText();
            if (post.isEmpty() ? r.posts.size() == 1 : db::serverTextKey(code) == db::serverTextKey(post))
                chosen = &c;
        }
        if (!chosen) {
            const QString why = post.isEmpty() ? QStringLiteral("该员工有多个岗位，请用 --post 指定：")
                                               : QStringLiteral("该员工没有岗位 ") + post + QStringLiteral("，可用的岗位：");
            throw ToolError{LoginRefused, why + QStringLiteral("\n  ") + offered.join(QStringLiteral("\n  "))};
        }
        state = login::takePostValues(*chosen);
        break;
    }
    }
    login::SpecialAuditAllowed() = reports::readSpecialAuditRight(db::MainConnection(), state.DeptCode, state.PostCode);
}

// The visible projects in tree order, narrowed to --projects when given.
QStringList selectedProjects(const ReportCommand &report, const QString &requested)
{
    const login::LoginState &s = login::loginState();
    const QVector<reports::ProjectEntry> visible =
        reports::visibleProjects(db::MainConnection(), login::SpecialAuditAllowed(), s.DeptCode, report.departmentClause);
    QStringList all;
    for (const reports::ProjectEntry &p : visible)
        all << p.code;
    if (requested.isNull()) {
        if (all.isEmpty())
            throw ToolError{Usage, QStringLiteral("该登录没有可查看的管理处。")};
        return all;
    }
    // codes match as the database compares them (letter case, trailing blanks); the tree's own
    // spelling is what the reports are run with
    QSet<QString> wanted;
    QSet<QString> known;
    for (const QString &c : all)
        known.insert(db::serverTextKey(c));
    for (const QString &code : requested.split(QLatin1Char(','))) {
        const QString c = code.trimmed();
        if (c.isEmpty())
            continue;
        if (!known.contains(db::serverTextKey(c)))
            throw ToolError{Usage, QStringLiteral("--projects：管理处不存在或该登录无权查看：") + c};
        wanted.insert(db::serverTextKey(c));
    }
    if (wanted.isEmpty())
        throw ToolError{Usage, QStringLiteral("请至少指定一个管理处（--projects）。")};
    QStringList ordered;
    for (const QString &c : all)
        if (wanted.contains(db::serverTextKey(c)))
            ordered << c;
    return ordered;
}

// Standard output was closed when the tool started; its descriptor then holds /dev/null, so that
// no file the tool opens can take its place.
bool g_stdoutClosed = false;

// Writes to standard output, all of it or a failure with the system's reason (a full disk, a closed
// descriptor, a reader that went away).
void writeStdout(const QByteArray &data)
{
    const auto fail = [](int error) {
        throw ToolError{OutputFailed, QStringLiteral("无法写入标准输出（") +
                                          QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral("）")};
    };
    if (g_stdoutClosed)
        fail(EBADF);
    if (const int error = platform::writeStandardOutput(data))
        fail(error);
}

ToolError outputFailed(const QString &file, const QString &why)
{
    return ToolError{OutputFailed, QStringLiteral("无法写入文件：") + file + QStringLiteral("（") + why + QStringLiteral("）")};
}

// Returns the file written (absolute), or an empty text for standard output.
QString writeCsv(const ui::GridData &grid, const QString &out)
{
    const QByteArray csv = reports::gridToCsv(grid);
    if (out.isEmpty()) {
        writeStdout(csv);
        return QString();
    }
    const QString target = output::absolutePath(out);
    try {
        output::PendingFile file(target, QStringLiteral(".~csv-"), QStringLiteral(".tmp"));
        file.write(csv);
        file.commit();
    } catch (const output::FileError &e) {
        throw outputFailed(target, e.reason);
    }
    return target;
}

// The window's export names its file by cutting the chosen name at the first "."; the tool writes
// exactly the file it is given. The export writes a pending file beside the target whose name it
// keeps as it is ("~ops-report-XXXXXX.xlsx"), which then takes the target's place.
QString writeWorkbookExactly(const std::function<QString(const QString &)> &exportTo, const QString &out)
{
    const QString target = output::absolutePath(out);
    try {
        output::PendingFile file(target, QStringLiteral("~ops-report-"), QStringLiteral(".xlsx"));
        g_pendingOutput = file.path();
        g_targetOutput = target;
        try {
            exportTo(file.path());
        } catch (const sheet::SpreadsheetError &e) {
            g_pendingOutput.clear();
            QString why = e.message();
            throw outputFailed(target, why.replace(file.path(), target));
        }
        g_pendingOutput.clear();
        file.commit();
    } catch (const output::FileError &e) {
        throw outputFailed(target, e.reason);
    }
    return target;
}

QString helpText(const QList<ReportCommand> &commands)
{
    QString reportsText;
    for (const ReportCommand &r : commands)
        reportsText += QStringLiteral("  ") + r.name + QStringLiteral("  ") + r.description + QLatin1Char('\n');
    return QStringLiteral(
               "运行报表并输出为 CSV、Excel 或 PDF 文件。\n"
               "密码取自环境变量 OPS_PASSWORD；未设置时在终端提示输入（不接受命令行传入）。\n"
               "报表：\n") +
           reportsText +
           QStringLiteral("输出文件：\n"
                          "  --out 的文件名原样使用（不截断、不改扩展名），须以 .xlsx、.pdf 或 .csv 结尾。\n"
                          "  文件先写到同一文件夹中的临时文件，写完整后才换上该名字；写入失败时同名的原有文件保持不变，\n"
                          "  也不留下临时文件（被 SIGTERM、SIGINT、SIGHUP 中止时也删除）。写到标准输出时无法收回已写出的部分：以退出状态为准。\n"
                          "  新文件的权限取自 umask；替换的文件保留原有权限。--out 是符号链接时替换链接本身，不写入它指向的文件；\n"
                          "  已有的文件受写保护（没有写权限）时不予替换。三种格式规则相同。\n"
                          "  CSV 为带字节顺序标记（BOM）的 UTF-8，CRLF 换行，以便 Excel 正确识别中文；\n"
                          "  以 =、+、-、@、制表符或回车开头的文本前加单引号，以免被表格程序当作公式；数字不变。\n"
                          "  成功时不输出任何信息（--verbose 时在标准错误输出写出的文件的绝对路径）。\n"
                          "数据库：\n"
                          "  --db 含 Provider、Driver、Data Source、Server 或 DSN 键时是连接字符串，否则是文件路径（原样使用，\n"
                          "  引号、等号均属路径）。嵌入式数据库以只读方式打开，整个运行在一个读事务中，统计的是同一时刻的数据；\n"
                          "  不改动数据库文件（WAL 数据库所在文件夹可写时，SQLite 照常在旁边留下 -wal、-shm 文件）。\n"
                          "  文件夹只读时不加锁读取，运行期间数据库文件被改动则报错（退出状态 3），不输出结果。\n"
                          "退出状态：\n"
                          "  0 成功；1 参数错误（选项、日期、年月、管理处、输出文件名）；2 登录被拒绝；\n"
                          "  3 数据库错误（含数据库文件不存在）；4 无法写入输出（文件或标准输出，附系统给出的原因）；\n"
                          "  5 催缴通知单没有符合条件的欠费客户（任何格式都不写出文件，标准输出也没有内容）。\n"
                          "出错时在标准错误输出说明原因，并指出有误的选项。");
}

// The help in Chinese, the option column aligned by the width the terminal gives each character.
QString usageText(const QString &description, const QList<QCommandLineOption> &options)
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
    return QStringLiteral("用法：ops-report [选项]\n") + description + QStringLiteral("\n\n选项：\n") + ui::optionTable(rows);
}

int run(const QStringList &arguments)
{
    const QList<ReportCommand> commands = reportCommands();
    QCommandLineParser p;
    p.setApplicationDescription(helpText(commands));
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示本说明。"));
    const QCommandLineOption dbOpt(QStringLiteral("db"),
                                   QStringLiteral("数据库：客户端可用的连接字符串，或嵌入式数据库文件的路径（见上）。"),
                                   QStringLiteral("连接"));
    const QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("员工工号。"), QStringLiteral("工号"));
    const QCommandLineOption postOpt(QStringLiteral("post"), QStringLiteral("岗位代号；员工只有一个在岗岗位时可省略。"),
                                     QStringLiteral("岗位"));
    const QCommandLineOption reportOpt(QStringLiteral("report"), QStringLiteral("报表名称（见上）。"), QStringLiteral("报表"));
    const QCommandLineOption projectsOpt(
        QStringLiteral("projects"),
        QStringLiteral("以逗号分隔的管理处代号，须在该登录可查看的范围内；默认全部可查看的管理处。总按管理处列表的顺序统计。"),
        QStringLiteral("P1,P2"));
    const QCommandLineOption todayOpt(QStringLiteral("today"),
                                      QStringLiteral("当天日期 YYYY-MM-DD，用于合同有效期和表中的日期；默认今天。"),
                                      QStringLiteral("日期"));
    const QCommandLineOption outOpt(QStringLiteral("out"),
                                    QStringLiteral("输出文件：.xlsx（与窗口导出的文件内容相同）、.pdf（与窗口打印的页面相同）或 .csv（UTF-8），按给出的名字写入；省略时 CSV 写到标准输出。"),
                                    QStringLiteral("文件"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("显示版本。"));
    const QCommandLineOption verboseOpt(QStringLiteral("verbose"),
                                        QStringLiteral("成功时在标准错误输出写出的文件（默认成功时不输出任何信息）。"));
    p.addOptions({help, version, dbOpt, userOpt, postOpt, reportOpt, projectsOpt, todayOpt, outOpt, verboseOpt});
    QList<QCommandLineOption> helpOptions{help, version, dbOpt, userOpt, postOpt, reportOpt, projectsOpt, todayOpt, outOpt, verboseOpt};
    QStringList reportOptionNames;   // reports may share an option (--year): offer it once
    for (const ReportCommand &r : commands)
        for (const QCommandLineOption &o : r.options)
            if (!reportOptionNames.contains(o.names().constFirst())) {
                reportOptionNames << o.names().constFirst();
                p.addOption(o);
                helpOptions << o;
            }

    if (!p.parse(arguments))
        throw ToolError{Usage, ui::commandLineError(p)};
    if (p.isSet(help)) {
        writeStdout(usageText(p.applicationDescription(), helpOptions).toUtf8());
        return Ok;
    }
    if (p.isSet(version)) {
        writeStdout(QByteArrayLiteral("ops-report " OPS_VERSION "\n"));
        return Ok;
    }
    if (!p.positionalArguments().isEmpty())
        throw ToolError{Usage, QStringLiteral("多余的参数：") + p.positionalArguments().join(QLatin1Char(' '))};
    for (const QCommandLineOption &o : {dbOpt, userOpt, reportOpt})
        if (!p.isSet(o))
            throw ToolError{Usage, QStringLiteral("缺少选项 --") + o.names().constFirst()};

    const QString reportName = p.value(reportOpt);
    const ReportCommand *report = nullptr;
    for (const ReportCommand &r : commands)
        if (r.name == reportName)
            report = &r;
    if (!report)
        throw ToolError{Usage, QStringLiteral("--report：未知的报表：") + reportName};
    for (const ReportCommand &r : commands)
        for (const QCommandLineOption &o : r.options)
            if (p.isSet(o) && !takesOption(*report, o))
                throw ToolError{Usage, QStringLiteral("报表 ") + report->name + QStringLiteral(" 不接受选项 --") +
                                           o.names().constFirst()};

    QDate today = QDate::currentDate();
    if (p.isSet(todayOpt)) {
        // exactly four, two and two digits: Qt would also read a sign or a year of other length
        static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
        today = form.match(p.value(todayOpt)).hasMatch() ? QDate::fromString(p.value(todayOpt), QStringLiteral("yyyy-MM-dd"))
                                                         : QDate();
        if (!today.isValid())
            throw ToolError{Usage, QStringLiteral("--today：日期无效（应为 YYYY-MM-DD）：") + p.value(todayOpt)};
    }
    const QString out = p.value(outOpt);
    if (p.isSet(outOpt) && out.isEmpty())
        throw ToolError{Usage, QStringLiteral("--out 不能为空（省略 --out 时 CSV 写到标准输出）。")};
    const QString suffix = QFileInfo(out).suffix().toLower();
    const bool workbook = suffix == QLatin1String("xlsx");
    const bool pdf = suffix == QLatin1String("pdf");
    if (!out.isEmpty() && !workbook && !pdf && suffix != QLatin1String("csv"))
        throw ToolError{Usage, QStringLiteral("--out：输出文件须以 .xlsx、.pdf 或 .csv 结尾：") + out};

    const QString dbArg = p.value(dbOpt);
    db::ConnectionString() = connectionStringFor(dbArg);
    const QString dbFile = embeddedFile(dbArg);
    if (!dbFile.isEmpty())
        checkDatabaseFile(dbFile);
    g_databaseFile = dbFile;   // for the connection's own message
    if (!db::OpenMainConnection())
        return DatabaseFailed;   // the connection's own message has been printed
    g_databaseFile.clear();
    const ui::GridData grid = [&] {
        try {
            const ReadSnapshot snapshot(db::MainConnection(), dbFile);
            logIn(p.value(userOpt), p.value(postOpt).trimmed());
            const RunContext ctx{db::MainConnection(),
                                 selectedProjects(*report, p.isSet(projectsOpt) ? p.value(projectsOpt) : QString()), today, p};
            const ui::GridData g = report->run(ctx);
            snapshot.checkUnchanged();
            return g;
        } catch (const db::DbError &e) {
            throw databaseFailed(dbFile, e);
        }
    }();
    const RunContext ctx{db::MainConnection(), {}, today, p};
    QString written;
    if (workbook) {
        written = writeWorkbookExactly([&](const QString &name) { return report->writeWorkbook(grid, name, ctx); }, out);
    } else if (pdf) {
        try {
            written = report->writePdf ? report->writePdf(grid, out, ctx)
                                       : reports::writeReportPdf(grid, report->printHeading(ctx), out);
        } catch (const reports::PrintError &e) {
            throw ToolError{OutputFailed, e.message()};   // it names the file and the reason
        }
    } else {
        written = writeCsv(grid, out);
    }
    // silent on success (a scheduler mails whatever a job prints), unless asked
    if (p.isSet(verboseOpt) && !written.isEmpty())
        printErr(QStringLiteral("已写入：") + written);
    return Ok;
}

// A private XDG_RUNTIME_DIR when the environment has none, removed when the tool ends.
class RuntimeFolder {
public:
    RuntimeFolder()
    {
        if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            return;
        m_dir.emplace(QDir::tempPath() + QStringLiteral("/ops-report-XXXXXX"));   // made 0700
        if (m_dir->isValid()) {
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir->path()));
            output::removeFolderOnSignals(m_dir->path());   // a run stopped by a signal leaves it behind otherwise
        }
    }
    ~RuntimeFolder()
    {
        if (m_dir)
            output::removeFolderOnSignals(QString());
    }
    RuntimeFolder(const RuntimeFolder &) = delete;
    RuntimeFolder &operator=(const RuntimeFolder &) = delete;

private:
    std::optional<QTemporaryDir> m_dir;
};

} // namespace

int main(int argc, char **argv)
{
    // a standard descriptor closed at start would be handed to the next file opened (the database,
    // the output): it holds the null device instead, and standard output remembers that it was closed
    g_stdoutClosed = platform::holdStandardDescriptors();
    // The tool's own arguments, all of them: Qt does not get to take "-platform" or "-style" from them.
    // Bytes that are not UTF-8 (a file name from another system) are kept as they are (ui/LocalPath.h).
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << ui::decodeLocalBytes(QByteArray(argv[i]));
    output::removePendingFilesOnSignals();
    // Text widths need a font engine, not a display: offscreen whatever the environment names, since a
    // platform that cannot start would abort the program.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    char platformOption[] = "-platform";
    char platformName[] = "offscreen";
    char *qtArgv[] = {argv[0], platformOption, platformName, nullptr};
    int qtArgc = 3;
    // Under cron there is no XDG_RUNTIME_DIR: Qt would warn on every run and leave a runtime-<user>
    // folder in the temporary folder. A private one serves for the start-up and goes with it.
    const RuntimeFolder runtime;
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("ops-report"));
    QApplication::setApplicationVersion(QStringLiteral(OPS_VERSION));
    ui::installFonts();
    ToolDialogs toolDialogs;
    ui::setDialogs(&toolDialogs);
    try {
        return run(arguments);
    } catch (const ToolError &e) {
        printErr(QStringLiteral("ops-report: ") + e.message);
        return e.status;
    } catch (const db::DbError &e) {
        printErr(QStringLiteral("ops-report: ") + QString::number(e.number()) + QLatin1Char(' ') + e.description());
        return DatabaseFailed;
    }
}
