// ops-report: the client's reports without its windows, for scheduled and scripted reporting.
// The login is checked as the login window checks it, and the tool sees exactly the projects that
// the report tree would show that login.
#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "report/ToolDatabase.h"
#include "report/ToolError.h"
#include "report/ToolLogin.h"
#include "report/ToolOptions.h"
#include "reports/output/GridCsv.h"
#include "reports/registry/ReportFile.h"
#include "reports/registry/ReportRegistry.h"
#include "spreadsheet/OutputFile.h"
#include "ui/Application.h"
#include "ui/ConsoleText.h"
#include "ui/Dialogs.h"
#include "ui/LocalPath.h"
#include "ui/Platform.h"
#include "OpsVersion.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include <functional>
#include <iostream>

namespace {

using reporttool::DatabaseFailed;
using reporttool::LoginRefused;
using reporttool::Ok;
using reporttool::OutputFailed;
using reporttool::shownPath;
using reporttool::shownValue;
using reporttool::ToolError;
using reporttool::Usage;
using reporttool::checkDatabaseFile;
using reporttool::connectionStringFor;
using reporttool::databaseFailed;
using reporttool::embeddedFile;
using reporttool::logIn;
using reporttool::ReadSnapshot;
using reporttool::selectedProjects;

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
            t.replace(g_pendingOutput, shownPath(g_targetOutput));
        const bool named = g_databaseFile.isEmpty() || t.contains(g_databaseFile);
        if (!g_databaseFile.isEmpty())
            t.replace(g_databaseFile, shownPath(g_databaseFile));
        printErr(QStringLiteral("ops-report: ") + t +
                 (named ? QString() : QStringLiteral("（数据库文件：") + shownPath(g_databaseFile) + QStringLiteral("）")));
    }
};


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

int run(const QStringList &arguments)
{
    reporttool::ToolArguments args = reporttool::parseArguments(arguments);
    if (args.help) {
        writeStdout(reporttool::helpText().toUtf8());
        return Ok;
    }
    if (args.version) {
        writeStdout(QByteArrayLiteral("ops-report " OPS_VERSION "\n"));
        return Ok;
    }
    const reports::ReportDescription &report = *args.report;

    QDate today = QDate::currentDate();
    if (args.has(QStringLiteral("today"))) {
        const QString text = args.value(QStringLiteral("today"));
        // exactly four, two and two digits: Qt would also read a sign or a year of other length
        static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
        today = form.match(text).hasMatch() ? QDate::fromString(text, QStringLiteral("yyyy-MM-dd")) : QDate();
        if (!today.isValid())
            throw ToolError{Usage, QStringLiteral("--today：日期无效（应为 YYYY-MM-DD）：") + shownValue(text)};
    }
    args.inputs.today = today;
    const QString out = args.value(QStringLiteral("out"));
    if (args.has(QStringLiteral("out")) && out.isEmpty())
        throw ToolError{Usage, QStringLiteral("--out 不能为空（省略 --out 时 CSV 写到标准输出）。")};
    if (!out.isEmpty() && !reports::reportFormatOf(out))
        throw ToolError{Usage, QStringLiteral("--out：输出文件须以 .xlsx、.pdf 或 .csv 结尾：") + shownValue(out)};

    const QString dbArg = args.value(QStringLiteral("db"));
    db::ConnectionString() = connectionStringFor(dbArg);
    const QString dbFile = embeddedFile(dbArg);
    if (!dbFile.isEmpty())
        checkDatabaseFile(dbFile);
    g_databaseFile = dbFile;   // for the connection's own message
    if (!db::OpenMainConnection())
        return DatabaseFailed;   // the connection's own message has been printed
    g_databaseFile.clear();
    // A value the report refuses is named by the option it came from, or by --today when the report
    // took its default from there.
    const auto refused = [&args](const reports::ReportInputError &e) {
        if (e.option.isEmpty())
            return ToolError{Usage, e.message};
        if (args.inputs.has(e.option))
            return ToolError{Usage, QStringLiteral("--") + e.option + QStringLiteral("：") + e.message};
        return ToolError{Usage, QStringLiteral("--today：") + args.inputs.today.toString(QStringLiteral("yyyy-MM-dd")) +
                                    QStringLiteral(" 不能用作报表的年月（未给出 --") + e.option +
                                    QStringLiteral(" 时取当天的年月，年份须为 1000 至 9999）")};
    };
    const ui::GridData grid = [&] {
        try {
            const ReadSnapshot snapshot(db::MainConnection(), dbFile);
            logIn(args.value(QStringLiteral("user")), args.value(QStringLiteral("post")).trimmed());
            const QStringList projects =
                selectedProjects(report, args.has(QStringLiteral("projects")) ? args.value(QStringLiteral("projects")) : QString());
            const ui::GridData g = report.run(db::MainConnection(), projects, args.inputs);
            snapshot.checkUnchanged();
            return g;
        } catch (const db::DbError &e) {
            throw databaseFailed(dbFile, e);
        } catch (const reports::ReportInputError &e) {
            throw refused(e);
        } catch (const reports::ReportRefused &e) {
            throw ToolError{Usage, e.message};
        } catch (const reports::ReportNothingToSend &e) {
            throw ToolError{reporttool::NothingToSend, e.message};
        }
    }();
    QString written, note;
    try {
        if (out.isEmpty()) {
            writeStdout(reports::gridToCsv(grid));
        } else {
            const QString target = output::absolutePath(out);
            // while a workbook is written under its pending name, messages name the file asked for
            written = reports::writeReportFile(report, db::MainConnection(), grid, args.inputs, out, &note,
                                               [&target](const QString &pending) {
                                                   g_pendingOutput = pending;
                                                   g_targetOutput = target;
                                               });
        }
    } catch (const output::OutputFailure &e) {
        throw ToolError{OutputFailed, output::OutputFailure{shownPath(e.target), e.reason}.message()};
    } catch (const reports::PrintError &e) {
        // it names the file and the reason
        QString message = e.message();
        const QString target = output::absolutePath(out);
        throw ToolError{OutputFailed, message.replace(target, shownPath(target))};
    } catch (const reports::ReportInputError &e) {
        throw refused(e);
    } catch (const reports::ReportNothingToSend &e) {
        throw ToolError{reporttool::NothingToSend, e.message};
    } catch (const db::DbError &e) {
        throw databaseFailed(dbFile, e);
    }
    // silent on success (a scheduler mails whatever a job prints), unless asked
    if (args.verbose && !note.isEmpty())
        printErr(note);
    if (args.verbose && !written.isEmpty())
        printErr(QStringLiteral("已写入：") + shownPath(written));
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
