// Every registered report, in every format it writes, from every front end, follows the output-file
// rules on the files themselves; every .xlsx carries its print setup. A report added to the registry is
// checked here without a test of its own.
#include "OutputRules.h"
#include "ScriptedDialogs.h"
#include "XlsxReadBack.h"

#include "db/Connection.h"
#include "db/Schema.h"
#include "demo/DemoData.h"
#include "login/LoginState.h"
#include "reports/frame/ProjectTree.h"
#include "reports/output/GridCsv.h"
#include "reports/output/ReportPrint.h"
#include "reports/registry/ReportRegistry.h"
#include "spreadsheet/OutputFile.h"
#include "spreadsheet/Workbook.h"
#include "ui/LocalPath.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using testing_support::checkOutputRules;
using testing_support::WriteOutcome;

namespace {

// One demo database for every case: every report has figures in it.
struct Demo {
    QTemporaryDir dir;
    QString path;
    demo::DemoLogin login;
    Demo()
    {
        path = dir.filePath(QStringLiteral("demo.db"));
        demo::createDemoDatabase(path);
        for (const demo::DemoLogin &l : demo::demoLogins())
            if (l.currentPosts == 1) {
                login = l;
                break;
            }
    }
};

Demo &demoDatabase()
{
    static Demo d;
    return d;
}

// Every report writes its grid as .xlsx and .csv, and a PDF: the printed pages, or its own (the notices).
const QStringList &formats()
{
    static const QStringList list{QStringLiteral(".xlsx"), QStringLiteral(".csv"), QStringLiteral(".pdf")};
    return list;
}

class Conformance : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Demo &d = demoDatabase();
        db::ConnectionString() = db::embeddedConnectionString(d.path);
        ASSERT_TRUE(db::OpenMainConnection());
    }
};

// The tool writes exactly the file it is given; its arguments go as bytes (a path that is not UTF-8
// included), its messages to a file outside the folder under test.
WriteOutcome toolWrite(const reports::ReportDescription &r, const QString &path)
{
    const Demo &d = demoDatabase();
    const QList<QByteArray> args{QFile::encodeName(qEnvironmentVariable("OPS_BINARY_DIR") + QStringLiteral("/src/app/ops-report")),
                                 "--db", QFile::encodeName(d.path), "--user", d.login.employeeNo.toUtf8(),
                                 "--report", r.name.toUtf8(), "--out", ui::encodeLocalPath(path)};
    const QByteArray errFile = QFile::encodeName(d.dir.filePath(QStringLiteral("tool.stderr")));
    const QByteArray password = d.login.password.toUtf8();
    const pid_t child = ::fork();
    if (child == 0) {
        const int e = ::open(errFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(e, STDERR_FILENO);
        ::setenv("OPS_PASSWORD", password.constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::vector<char *> argv;
        for (const QByteArray &a : args)
            argv.push_back(const_cast<char *>(a.constData()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    QFile err(QFile::decodeName(errFile));
    const QString message = err.open(QIODevice::ReadOnly) ? QString::fromUtf8(err.readAll()) : QString();
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, message};
}

} // namespace

TEST_F(Conformance, EveryReportEveryFormatEveryFrontEnd)
{
    ASSERT_GE(reports::reportRegistry().size(), 5);
    testing_support::ScriptedDialogs dialogs;
    for (const reports::ReportDescription &r : reports::reportRegistry()) {
        SCOPED_TRACE(r.name.toStdString());
        reports::ReportInputs inputs;
        inputs.today = QDate::currentDate();
        QStringList projects;
        for (const reports::ProjectEntry &p : reports::visibleProjects(db::MainConnection(), true, QString(), r.departmentClause))
            projects << p.code;
        ASSERT_FALSE(projects.isEmpty());
        const ui::GridData grid = r.run(db::MainConnection(), projects, inputs);
        ASSERT_GT(grid.rows(), grid.fixedRows()) << "the demo data gives the report no rows";

        // in process, as the windows write: the export, the CSV through the door, the printed pages
        // or the report's own PDF
        const auto windowWrite = [&](const QString &format) {
            return [&, format](const QString &path) -> WriteOutcome {
                try {
                    if (format == QLatin1String(".xlsx"))
                        r.writeWorkbook(grid, path, inputs);
                    else if (format == QLatin1String(".csv"))
                        output::writeOutputFile(path, reports::gridToCsv(grid));
                    else if (r.writeOwnPdf)
                        r.writeOwnPdf(db::MainConnection(), grid, path, inputs, nullptr);
                    else
                        reports::writeReportPdf(grid, r.printHeading(inputs), path);
                    return {true, {}};
                } catch (const sheet::SpreadsheetError &e) {
                    return {false, e.message()};
                } catch (const reports::PrintError &e) {
                    return {false, e.message()};
                } catch (const output::OutputFailure &e) {
                    return {false, e.message()};
                }
            };
        };
        for (const QString &format : formats()) {
            SCOPED_TRACE(format.toStdString());
            {
                SCOPED_TRACE("window");
                checkOutputRules(windowWrite(format), format);
            }
            {
                SCOPED_TRACE("ops-report");
                checkOutputRules([&](const QString &path) { return toolWrite(r, path); }, format);
            }
        }

        // every sheet prints as its report: landscape A4, header rows on every page, the title and the
        // date above, page numbers below, the header frozen
        QTemporaryDir dir;
        for (const bool tool : {false, true}) {
            SCOPED_TRACE(tool ? "ops-report sheet" : "window sheet");
            const QString file = dir.filePath(QStringLiteral("sheet%1.xlsx").arg(int(tool)));
            const WriteOutcome w = tool ? toolWrite(r, file) : windowWrite(QStringLiteral(".xlsx"))(file);
            ASSERT_TRUE(w.ok) << w.message.toStdString();
            const QJsonObject page = testing_support::readWorkbook(file).value(QStringLiteral("page")).toObject();
            EXPECT_EQ(page.value(QStringLiteral("orientation")).toString(), QStringLiteral("landscape"));
            EXPECT_EQ(page.value(QStringLiteral("paperSize")).toInt(), 9);
            EXPECT_FALSE(page.value(QStringLiteral("printTitleRows")).toString().isEmpty());
            const QString header = page.value(QStringLiteral("header")).toString();
            EXPECT_TRUE(header.contains(sheet::Workbook::headerText(r.printHeading(inputs).title))) << header.toStdString();
            EXPECT_TRUE(header.contains(QStringLiteral("制表日期："))) << header.toStdString();
            EXPECT_EQ(page.value(QStringLiteral("footer")).toString(), QStringLiteral("&C第 &P 页 / 共 &N 页"));
            EXPECT_FALSE(page.value(QStringLiteral("freeze")).toString().isEmpty());
        }
    }
}
