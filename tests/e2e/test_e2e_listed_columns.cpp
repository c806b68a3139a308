// ops-report on tables that have only the columns the program is known to use: every report in every
// format, as a scheduled job would run it on the company's database.
#include "ListedColumns.h"
#include "ReportTool.h"

#include "db/Connection.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "demo/DemoData.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One report to run: its name as passed to --report, and the options appended after the common
// --db, --user, --report and --out arguments. An empty list means the report is run with no period
// options.
struct ToolCase {
    const char *report;
    QStringList period;   // the report's own options
};

} // namespace

TEST(ListedColumnsDatabase, EveryReportInEveryFormatFromTheTool)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("listed.db"));
    // The database is created with only the listed columns before the demo data goes in. The fill
    // and every report below must therefore work without any column that was left out.
    testing_support::createListedColumnsDatabase(file);
    demo::DemoSpec spec = demo::DemoSpec::small();
    // A fixed day for the demo data, so the rows it writes fall within the year and months that
    // the report options below ask for.
    spec.today = QDate(2026, 11, 20);
    demo::fillServerDatabase(db::embeddedConnectionString(file), spec);
    {
        // the billing table really is without a row id here
        db::Connection c;
        c.open(db::embeddedConnectionString(file));
        // Selecting ID must throw DbError. The next check needs at least one row whose ZJ_SKRQ is
        // null, so the unreceived and arrears reports have open lines to show.
        EXPECT_THROW(db::Query(c, QStringLiteral("Select ID From WYZJ")), db::DbError);
        EXPECT_GT(db::scalar(c, QStringLiteral("Select Count(*) From WYZJ Where ZJ_SKRQ Is Null")).toInt(), 0);
    }
    const QString year = QStringLiteral("2026");
    const ToolCase cases[] = {
        {"list", {}},
        {"ledger", {QStringLiteral("--year"), year, QStringLiteral("--from"), QStringLiteral("01"), QStringLiteral("--to"), QStringLiteral("11")}},
        {"unreceived", {QStringLiteral("--year"), year, QStringLiteral("--month"), QStringLiteral("11")}},
        {"arrears", {QStringLiteral("--year"), year, QStringLiteral("--month"), QStringLiteral("11")}},
        {"reminders", {QStringLiteral("--year"), year, QStringLiteral("--month"), QStringLiteral("11"), QStringLiteral("--min-months"), QStringLiteral("1")}},
    };
    for (const ToolCase &tc : cases) {
        // Each of the 5 reports is written in each of 3 formats, giving 15 runs. Each run writes
        // its own file named report.format in the temporary directory, so one run never reads
        // another's output.
        for (const char *format : {"xlsx", "pdf", "csv"}) {
            SCOPED_TRACE(std::string(tc.report) + "." + format);
            const QString out = dir.filePath(QString::fromLatin1(tc.report) + QLatin1Char('.') + QString::fromLatin1(format));
            const testing_support::ToolRun r = testing_support::runReportTool(
                QStringList{QStringLiteral("--db"), file, QStringLiteral("--user"), QStringLiteral("1001"), QStringLiteral("--report"),
                            QString::fromLatin1(tc.report), QStringLiteral("--out"), out} +
                    tc.period,
                QStringLiteral("1001"));
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            QFile f(out);
            // ASSERT stops this format's case when no file was written, and prints the tool's
            // error output to show why.
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << r.err.toStdString();
            const QByteArray bytes = f.readAll();
            // Each format is checked only by its leading bytes: "PK" (the zip signature) for xlsx
            // and "%PDF-" for pdf. For csv the check is the UTF-8 byte order mark plus at least
            // two CRLF line ends.
            if (QByteArray(format) == "xlsx") {
                EXPECT_TRUE(bytes.startsWith("PK"));
            } else if (QByteArray(format) == "pdf") {
                EXPECT_TRUE(bytes.startsWith("%PDF-"));
            } else {
                EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
                // a heading and at least one row of figures
                EXPECT_GE(bytes.count("\r\n"), 2) << bytes.toStdString();
            }
        }
    }
}
