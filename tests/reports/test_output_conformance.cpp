// Every registered report, in every format it writes, from every front end, follows the output-file
// rules on the files themselves; every .xlsx carries its print setup. A report added to the registry is
// checked here without a test of its own. The window is run as its user runs it (统计, then its export
// buttons answered through the file dialog); the tool as cron runs it.
#include "OutputRules.h"
#include "ScriptedDialogs.h"
#include "XlsxReadBack.h"

#include "db/Connection.h"
#include "db/Schema.h"
#include "demo/DemoData.h"
#include "login/LoginState.h"
#include "reports/registry/ReportRegistry.h"
#include "spreadsheet/Workbook.h"
#include "ui/FlexGrid.h"
#include "ui/LocalPath.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using testing_support::checkOutputRules;
using testing_support::OutputWriterUnderTest;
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

// The window's button that writes a format, found by its caption as a user finds it; none when the
// window does not write that format itself.
QPushButton *buttonFor(QWidget &window, const QString &format)
{
    static const QHash<QString, QString> captions{{QStringLiteral(".xlsx"), QStringLiteral("导出Excel")},
                                                  {QStringLiteral(".csv"), QStringLiteral("导出CSV")},
                                                  {QStringLiteral(".pdf"), QStringLiteral("导出PDF")}};
    for (QPushButton *b : window.findChildren<QPushButton *>())
        if (b->text() == captions.value(format))
            return b;
    return nullptr;
}

// Presses the button and answers as a user: the path in the file dialog, yes to replacing a file there.
// Written is what the window's last message says: its success, naming the file.
WriteOutcome pressExport(testing_support::ScriptedDialogs &dialogs, QPushButton &button, const QString &path)
{
    dialogs.clear();
    dialogs.saveNames.clear();
    dialogs.saveNames.enqueue(path);
    dialogs.answers.clear();
    dialogs.answers.enqueue(true);
    button.click();
    dialogs.saveNames.clear();
    dialogs.answers.clear();
    if (dialogs.shown.isEmpty() || dialogs.shown.last().kind != testing_support::Shown::Message)
        return {false, QStringLiteral("the window said nothing")};
    const testing_support::Shown &last = dialogs.shown.last();
    const bool written = last.icon == ui::Icon::Information && last.text.contains(QStringLiteral("导出成功")) &&
                         last.text.contains(QDir::toNativeSeparators(path));
    return {written, last.text};
}

} // namespace

TEST_F(Conformance, EveryReportEveryFormatEveryFrontEnd)
{
    ASSERT_GE(reports::reportRegistry().size(), 5);
    testing_support::ScriptedDialogs dialogs;
    // the tree offers every project
    struct AuditRight {
        bool was = std::exchange(login::SpecialAuditAllowed(), true);
        ~AuditRight() { login::SpecialAuditAllowed() = was; }
    } audit;
    for (const reports::ReportDescription &r : reports::reportRegistry()) {
        SCOPED_TRACE(r.name.toStdString());
        reports::ReportInputs inputs;
        inputs.today = QDate::currentDate();

        // the window as a user runs it: every project ticked, the start values kept, 统计
        const std::unique_ptr<QWidget> window(r.window(nullptr));
        window->resize(1600, 1000);
        window->show();
        window->findChild<QCheckBox *>(QStringLiteral("Check1"))->click();
        window->findChild<QPushButton *>(QStringLiteral("Command5"))->click();
        const auto *grid = window->findChild<ui::FlexGrid *>(QStringLiteral("MSFlexGrid1"));
        ASSERT_GT(grid->rows(), grid->fixedRows()) << "the demo data gives the window no rows: "
                                                   << dialogs.messages().join(QLatin1Char('|')).toStdString();
        const auto windowWrite = [&](const QString &format) -> OutputWriterUnderTest {
            QPushButton *b = buttonFor(*window, format);
            return b ? OutputWriterUnderTest([&dialogs, b](const QString &path) { return pressExport(dialogs, *b, path); })
                     : OutputWriterUnderTest();
        };

        QStringList windowFormats;
        for (const QString &format : formats()) {
            SCOPED_TRACE(format.toStdString());
            if (const OutputWriterUnderTest write = windowWrite(format)) {
                SCOPED_TRACE("window");
                windowFormats << format;
                checkOutputRules(write, format);
            }
            {
                SCOPED_TRACE("ops-report");
                checkOutputRules([&](const QString &path) { return toolWrite(r, path); }, format);
            }
        }
        EXPECT_TRUE(windowFormats.contains(QStringLiteral(".xlsx"))) << "the window has no 导出Excel";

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
