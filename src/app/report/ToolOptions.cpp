/*
 * Builds one parser from the tool's own option table and from every option the registered reports
 * declare, then checks the result strictly, throwing ToolError with Usage on the first problem.
 * The same tables feed the help text and the roff manual pieces, so a report or option in the
 * registry appears in the parser, the help and the manual alike. Report options that share a name
 * are merged, keeping the first report's entry.
 */
#include "ToolOptions.h"

#include "ToolError.h"

#include "reports/registry/ReportRegistry.h"
#include "ui/ConsoleText.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace reporttool {

namespace {

// Reports may share an option (--year): it is offered once, worded as the first report words it.
QList<reports::ReportOption> reportOptions()
{
    // Registry order decides which entry survives: its help, value name, form and refusal are what
    // parseArguments checks against and what the help and manual print, for every report sharing
    // the name.
    QList<reports::ReportOption> list;
    QStringList seen;
    for (const reports::ReportDescription &r : reports::reportRegistry())
        for (const reports::ReportOption &o : r.options)
            if (!seen.contains(o.name)) {
                seen << o.name;
                list << o;
            }
    return list;
}

bool takes(const reports::ReportDescription &r, const QString &option)
{
    for (const reports::ReportOption &o : r.options)
        if (o.name == option)
            return true;
    return false;
}

// Single-letter names are short options: "h" gives "-h", while "db" gives "--db".
QString dashed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// Which reports take an option, for the manual: "ledger, unreceived".
QString reportsTaking(const QString &option)
{
    QStringList names;
    for (const reports::ReportDescription &r : reports::reportRegistry())
        if (takes(r, option))
            names << r.name;
    return names.join(QStringLiteral(", "));
}

// A text for roff: backslashes and leading dots or quotes neutralised, minus signs kept as hyphens.
QString roff(const QString &text)
{
    QString t = text;
    // Backslashes are replaced first, so the escape added for each hyphen is not escaped again:
    // a-b\c becomes a\-b\ec.
    t.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    t.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    // roff would read a line that starts with a dot or a quote as a request; the zero-width \& in
    // front keeps it as text.
    if (t.startsWith(QLatin1Char('.')) || t.startsWith(QLatin1Char('\'')))
        t.prepend(QStringLiteral("\\&"));
    return t;
}

} // namespace

const QList<ToolOption> &toolOptions()
{
    // Built once, on the first call. The last name of each entry is its long name, the key under
    // which parseArguments checks isSet and stores the value.
    static const QList<ToolOption> options{
        {{QStringLiteral("h"), QStringLiteral("help")}, QString(), QStringLiteral("显示本说明。")},
        {{QStringLiteral("version")}, QString(), QStringLiteral("显示版本。")},
        {{QStringLiteral("db")}, QStringLiteral("连接"),
         QStringLiteral("数据库：客户端可用的连接字符串，或嵌入式数据库文件的路径（见上）。")},
        {{QStringLiteral("user")}, QStringLiteral("工号"), QStringLiteral("员工工号。")},
        {{QStringLiteral("post")}, QStringLiteral("岗位"), QStringLiteral("岗位代号；员工只有一个在岗岗位时可省略。")},
        {{QStringLiteral("report")}, QStringLiteral("报表"), QStringLiteral("报表名称（见上）。")},
        {{QStringLiteral("projects")}, QStringLiteral("P1,P2"),
         QStringLiteral("以逗号分隔的管理处代号，须在该登录可查看的范围内；默认全部可查看的管理处。总按管理处列表的顺序统计。")},
        {{QStringLiteral("today")}, QStringLiteral("日期"),
         QStringLiteral("当天日期 YYYY-MM-DD，用于合同有效期和表中的日期；默认今天。")},
        {{QStringLiteral("out")}, QStringLiteral("文件"),
         QStringLiteral("输出文件：.xlsx（与窗口导出的文件内容相同）、.pdf（与窗口打印的页面相同）或 .csv（UTF-8），按给出的名字写入；省略时 CSV 写到标准输出。")},
        {{QStringLiteral("verbose")}, QString(),
         QStringLiteral("成功时在标准错误输出写出的文件（默认成功时不输出任何信息）。")},
    };
    return options;
}

ToolArguments parseArguments(const QStringList &arguments)
{
    QCommandLineParser p;
    // A single dash also introduces a long name, so -db x is read as --db x, and -h as the option
    // h.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const ToolOption &o : toolOptions())
        p.addOption(QCommandLineOption(o.names, o.help, o.valueName));
    const QList<reports::ReportOption> reportOpts = reportOptions();
    for (const reports::ReportOption &o : reportOpts)
        p.addOption(QCommandLineOption(o.name, o.help, o.valueName));

    // Parsing stops at the first problem; only the first unknown name is reported, with its dashes
    // restored.
    if (!p.parse(arguments)) {
        if (!p.unknownOptionNames().isEmpty())
            throw ToolError{Usage, QStringLiteral("未知的选项：") + shownValue(dashed(p.unknownOptionNames().constFirst()))};
        // the only other refusal: an option that takes a value was given none
        static const QRegularExpression named(QStringLiteral("'([^']*)'"));
        // The option's name is taken from between single quotes in the parser's error text; when
        // there are none, the whole text is shown.
        const QRegularExpressionMatch m = named.match(p.errorText());
        throw ToolError{Usage, QStringLiteral("选项 ") + shownValue(m.hasMatch() ? m.captured(1) : p.errorText()) +
                                   QStringLiteral(" 缺少值")};
    }
    // each option once: a second value would silently win over the first
    QStringList seen;
    // optionNames lists every occurrence in command-line order, so a repeat appears twice. Because
    // -h and --help are folded together, giving both counts as a repeat.
    for (const QString &name : p.optionNames()) {
        const QString canonical = name == QLatin1String("h") ? QStringLiteral("help") : name;
        if (seen.contains(canonical))
            throw ToolError{Usage, QStringLiteral("选项 --") + canonical + QStringLiteral(" 只能给出一次")};
        seen << canonical;
    }

    ToolArguments a;
    a.help = p.isSet(QStringLiteral("help"));
    a.version = p.isSet(QStringLiteral("version"));
    a.verbose = p.isSet(QStringLiteral("verbose"));
    // Help and version return before the checks below, so "--help extra" or a missing --db still
    // gets the help.
    if (a.help || a.version)
        return a;
    if (!p.positionalArguments().isEmpty())
        throw ToolError{Usage, QStringLiteral("多余的参数：") + shownValue(p.positionalArguments().join(QLatin1Char(' ')))};
    // Only options that take a value are stored, under their long name; switches live in the
    // booleans above.
    for (const ToolOption &o : toolOptions())
        if (!o.valueName.isEmpty() && p.isSet(o.names.constLast()))
            a.values.insert(o.names.constLast(), p.value(o.names.constLast()));
    for (const QString &required : {QStringLiteral("db"), QStringLiteral("user"), QStringLiteral("report")})
        if (!a.has(required))
            throw ToolError{Usage, QStringLiteral("缺少选项 --") + required};

    // A null result means no registered report has that name.
    a.report = reports::findReport(a.value(QStringLiteral("report")));
    if (!a.report)
        throw ToolError{Usage, QStringLiteral("--report：未知的报表：") + shownValue(a.value(QStringLiteral("report")))};
    // Checked once the report is known: an option is refused for a report that lacks it, even when
    // another report takes it.
    for (const reports::ReportOption &o : reportOpts) {
        if (!p.isSet(o.name))
            continue;
        if (!takes(*a.report, o.name))
            throw ToolError{Usage, QStringLiteral("报表 ") + a.report->name + QStringLiteral(" 不接受选项 --") + o.name};
        const QString value = p.value(o.name);
        // the whole value as the form says: no blank, sign or line break around the digits
        const QRegularExpression form(QRegularExpression::anchoredPattern(o.form));
        if (!form.match(value).hasMatch())
            throw ToolError{Usage, QStringLiteral("--") + o.name + QStringLiteral("：") + o.refusal +
                                       QStringLiteral("：") + shownValue(value)};
        // Only options actually given enter inputs; run in report_main uses inputs.has to tell a
        // given value from one the report derived.
        a.inputs.values.insert(o.name, value);
    }
    return a;
}

QString helpText()
{
    QString reportsText;
    for (const reports::ReportDescription &r : reports::reportRegistry())
        reportsText += QStringLiteral("  ") + r.name + QStringLiteral("  ") + r.summary + QLatin1Char('\n');
    const QString description =
        QStringLiteral("运行报表并输出为 CSV、Excel 或 PDF 文件。\n"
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
                       "选项的值：\n"
                       "  按所示格式原样给出（不去除空格，不接受正负号），每个选项只能给出一次。\n"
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
    // the option column aligned by the width the terminal gives each character
    QList<QPair<QString, QString>> rows;
    // The left column of each tool option: its dashed names joined by commas, then the value name
    // in angle brackets when the option takes one.
    for (const ToolOption &o : toolOptions()) {
        QStringList names;
        for (const QString &n : o.names)
            names << dashed(n);
        QString left = names.join(QStringLiteral(", "));
        if (!o.valueName.isEmpty())
            left += QStringLiteral(" <") + o.valueName + QLatin1Char('>');
        rows.append({left, o.help});
    }
    // Report options come after the tool's own, always with a value; their help ends with the
    // reports that take them, in parentheses.
    for (const reports::ReportOption &o : reportOptions())
        rows.append({dashed(o.name) + QStringLiteral(" <") + o.valueName + QLatin1Char('>'),
                     o.help + QStringLiteral("（") + reportsTaking(o.name) + QStringLiteral("）")});
    return QStringLiteral("用法：ops-report [选项]\n") + description + QStringLiteral("\n\n选项：\n") + ui::optionTable(rows);
}

QString manualReportNames()
{
    QStringList names;
    for (const reports::ReportDescription &r : reports::reportRegistry())
        names << r.name;
    return names.join(QStringLiteral(" | "));
}

QString manualReports()
{
    QString t;
    for (const reports::ReportDescription &r : reports::reportRegistry()) {
        // Each report is a .TP tagged paragraph with its name in bold; a report with options adds
        // a line break and then lists them.
        t += QStringLiteral(".TP\n.B ") + r.name + QLatin1Char('\n') + roff(r.summary) + QLatin1Char('\n');
        if (!r.options.isEmpty()) {
            QStringList names;
            for (const reports::ReportOption &o : r.options)
                names << QStringLiteral("\\-\\-") + o.name;
            t += QStringLiteral(".br\nOptions: ") + names.join(QStringLiteral(", ")) + QStringLiteral(".\n");
        }
    }
    return t;
}

QString manualReportOptions()
{
    QString t;
    for (const reports::ReportOption &o : reportOptions())
        t += QStringLiteral(".TP\n.BI \\-\\-") + o.name + QStringLiteral(" \" ") + roff(o.valueName) +
             QStringLiteral("\"\n") + roff(o.help) + QStringLiteral("\n.br\nWritten as ") + roff(o.formText) +
             QStringLiteral(", exactly (no blanks, no sign); taken by ") + reportsTaking(o.name) + QStringLiteral(".\n");
    return t;
}

} // namespace reporttool
