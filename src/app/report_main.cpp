// ops-report: the client's reports without its windows, for scheduled and scripted reporting.
// The login is checked as the login window checks it, and the tool sees exactly the projects that
// the report tree would show that login.
#include "db/Connection.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "login/Credentials.h"
#include "login/LoginService.h"
#include "login/LoginState.h"
#include "reports/GridCsv.h"
#include "reports/GridLayout.h"
#include "reports/LedgerEngine.h"
#include "reports/LedgerExport.h"
#include "reports/ProjectListEngine.h"
#include "reports/ProjectListExport.h"
#include "reports/ProjectTree.h"
#include "reports/ReportAccess.h"
#include "reports/UnreceivedEngine.h"
#include "reports/UnreceivedExport.h"
#include "spreadsheet/Workbook.h"
#include "ui/Application.h"
#include "OpsVersion.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <iostream>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace {

enum Exit { Ok = 0, Usage = 1, LoginRefused = 2, DatabaseFailed = 3, OutputFailed = 4 };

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
};

reports::LedgerPeriod ledgerPeriod(const RunContext &ctx)
{
    const QString month = QString::number(ctx.today.month());
    auto value = [&](const char *name, const QString &fallback) {
        const QString option = QString::fromLatin1(name);
        return ctx.args.isSet(option) ? ctx.args.value(option) : fallback;
    };
    QString error;
    const std::optional<reports::LedgerPeriod> p = reports::parseLedgerPeriod(
        value("year", QString::number(ctx.today.year())), value("from", month), value("to", month), &error);
    if (!p)
        throw ToolError{Usage, error};
    return *p;
}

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
                 }});
    // The receivable report's cut-off: --year and --month, by default the year and month of --today
    // (the window opens on the current ones).
    const QCommandLineOption yearOpt(QStringLiteral("year"), QStringLiteral("年份（四位数字）。"), QStringLiteral("年"));
    const QCommandLineOption monthOpt(QStringLiteral("month"), QStringLiteral("应收截止月份 01 至 12。"), QStringLiteral("月"));
    const auto cutOff = [](const RunContext &ctx) {
        const QString year = ctx.args.isSet(QStringLiteral("year")) ? ctx.args.value(QStringLiteral("year"))
                                                                     : QString::number(ctx.today.year());
        const QString month = ctx.args.isSet(QStringLiteral("month")) ? ctx.args.value(QStringLiteral("month"))
                                                                       : QString::number(ctx.today.month());
        QString error;
        const std::optional<reports::CutOff> cut = reports::parseCutOff(year, month, &error);
        if (!cut)
            throw ToolError{Usage, error};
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
        throw ToolError{Usage, QStringLiteral("未知的计算方式（应为 setbased 或 reference）：") + engine};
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
                 }});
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
            throw ToolError{Usage, QStringLiteral("未知的计算方式（应为 setbased 或 reference）：") + engine};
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

void printErr(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fprintf(stderr, "%s\n", utf8.constData());
}

QString readPassword()
{
    if (qEnvironmentVariableIsSet("OPS_PASSWORD"))
        return qEnvironmentVariable("OPS_PASSWORD");
    std::fprintf(stderr, "密码: ");
    std::fflush(stderr);
    std::string line;
#ifdef Q_OS_UNIX
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty && tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        std::getline(std::cin, line);
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    } else
#endif
        std::getline(std::cin, line);
    return QString::fromStdString(line);
}

// "--db" is a connection string as the client accepts it, or the path of an embedded database file.
QString connectionStringFor(const QString &db)
{
    if (!db.contains(QLatin1Char('=')) && QFileInfo(db).isFile())
        return db::embeddedConnectionString(QFileInfo(db).absoluteFilePath());
    if (!db.contains(QLatin1Char('=')))
        throw ToolError{Usage, QStringLiteral("找不到数据库文件：") + db};
    return db;
}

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
            if (post.isEmpty() ? r.posts.size() == 1 : code == post)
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
    QStringList wanted;
    for (const QString &code : requested.split(QLatin1Char(','))) {
        const QString c = code.trimmed();
        if (c.isEmpty())
            continue;
        if (!all.contains(c))
            throw ToolError{Usage, QStringLiteral("管理处不存在或该登录无权查看：") + c};
        wanted << c;
    }
    if (wanted.isEmpty())
        throw ToolError{Usage, QStringLiteral("请至少指定一个管理处（--projects）。")};
    QStringList ordered;
    for (const QString &c : all)
        if (wanted.contains(c))
            ordered << c;
    return ordered;
}

void writeCsv(const ui::GridData &grid, const QString &out)
{
    const QByteArray csv = reports::gridToCsv(grid);
    if (out.isEmpty()) {
        std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout);
        std::fflush(stdout);
        return;
    }
    QSaveFile f(out);
    // Unbuffered: a write cut short by a full disk must show here. Buffered, the failure happens in
    // the flush inside commit(), which then still renames the cut-off file over the target.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || f.write(csv) != csv.size() || !f.commit())
        throw ToolError{OutputFailed, QStringLiteral("无法写入文件：") + out + QStringLiteral("（") + f.errorString() +
                                          QStringLiteral("）")};
}

QString helpText(const QList<ReportCommand> &commands)
{
    QString reportsText;
    for (const ReportCommand &r : commands)
        reportsText += QStringLiteral("  ") + r.name + QStringLiteral("  ") + r.description + QLatin1Char('\n');
    return QStringLiteral(
               "运行报表并输出为 CSV 或 Excel 文件。\n"
               "密码取自环境变量 OPS_PASSWORD；未设置时在终端提示输入（不接受命令行传入）。\n"
               "报表：\n") +
           reportsText +
           QStringLiteral("退出状态：0 成功；1 参数错误（选项、日期、月份、管理处）；2 登录被拒绝；3 数据库错误；"
                          "4 无法写入输出文件。");
}

int run(QApplication &app)
{
    const QList<ReportCommand> commands = reportCommands();
    QCommandLineParser p;
    p.setApplicationDescription(helpText(commands));
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示本说明。"));
    const QCommandLineOption dbOpt(QStringLiteral("db"),
                                   QStringLiteral("数据库：客户端可用的连接字符串，或嵌入式数据库文件的路径。"),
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
                                    QStringLiteral("输出文件：.xlsx（与窗口导出的文件相同）或 .csv（UTF-8）；省略时 CSV 写到标准输出。"),
                                    QStringLiteral("文件"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("显示版本。"));
    p.addOptions({help, version, dbOpt, userOpt, postOpt, reportOpt, projectsOpt, todayOpt, outOpt});
    QStringList reportOptionNames;   // reports may share an option (--year): offer it once
    for (const ReportCommand &r : commands)
        for (const QCommandLineOption &o : r.options)
            if (!reportOptionNames.contains(o.names().constFirst())) {
                reportOptionNames << o.names().constFirst();
                p.addOption(o);
            }

    if (!p.parse(app.arguments()))
        throw ToolError{Usage, p.errorText()};
    if (p.isSet(help)) {
        std::fputs(p.helpText().toUtf8().constData(), stdout);
        return Ok;
    }
    if (p.isSet(version)) {
        std::printf("ops-report %s\n", OPS_VERSION);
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
        throw ToolError{Usage, QStringLiteral("未知的报表：") + reportName};
    for (const ReportCommand &r : commands)
        for (const QCommandLineOption &o : r.options)
            if (p.isSet(o) && !takesOption(*report, o))
                throw ToolError{Usage, QStringLiteral("报表 ") + report->name + QStringLiteral(" 不接受选项 --") +
                                           o.names().constFirst()};

    QDate today = QDate::currentDate();
    if (p.isSet(todayOpt)) {
        today = QDate::fromString(p.value(todayOpt), QStringLiteral("yyyy-MM-dd"));
        if (!today.isValid())
            throw ToolError{Usage, QStringLiteral("日期无效（应为 YYYY-MM-DD）：") + p.value(todayOpt)};
    }
    const QString out = p.value(outOpt);
    const QString suffix = QFileInfo(out).suffix().toLower();
    const bool workbook = suffix == QLatin1String("xlsx") || suffix == QLatin1String("xls");
    if (!out.isEmpty() && !workbook && suffix != QLatin1String("csv"))
        throw ToolError{Usage, QStringLiteral("输出文件须以 .xlsx 或 .csv 结尾：") + out};

    db::ConnectionString() = connectionStringFor(p.value(dbOpt));
    if (!db::OpenMainConnection())
        return DatabaseFailed;   // the connection's own message has been printed
    logIn(p.value(userOpt), p.value(postOpt).trimmed());

    const RunContext ctx{db::MainConnection(), selectedProjects(*report, p.isSet(projectsOpt) ? p.value(projectsOpt) : QString()),
                         today, p};
    const ui::GridData grid = report->run(ctx);
    if (workbook) {
        try {
            const QString written = report->writeWorkbook(grid, out, ctx);
            printErr(QStringLiteral("已写入：") + written);
        } catch (const sheet::SpreadsheetError &e) {
            throw ToolError{OutputFailed, QStringLiteral("无法写入文件：") + out + QStringLiteral("（") + e.message() +
                                              QStringLiteral("）")};
        }
    } else {
        writeCsv(grid, out);
    }
    return Ok;
}

} // namespace

int main(int argc, char **argv)
{
    // Text widths need a font engine, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ops-report"));
    QApplication::setApplicationVersion(QStringLiteral(OPS_VERSION));
    ui::installFonts();
    try {
        return run(app);
    } catch (const ToolError &e) {
        printErr(QStringLiteral("ops-report: ") + e.message);
        return e.status;
    } catch (const db::DbError &e) {
        printErr(QStringLiteral("ops-report: ") + QString::number(e.number()) + QLatin1Char(' ') + e.description());
        return DatabaseFailed;
    }
}
