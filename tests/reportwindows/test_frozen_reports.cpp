// The report windows on a generated database of 300 projects: after a run, every fixed cell lies level
// with its row and under its column, at the two window sizes operators use, scrolled down and across.
#include "FrozenGeometry.h"
#include "ScriptedDialogs.h"

#include "db/Connection.h"
#include "db/Schema.h"
#include "demo/DemoData.h"
#include "login/LoginState.h"
#include "reports/arrears/ArrearsWindow.h"
#include "reports/ledger/LedgerWindow.h"
#include "reports/list/ProjectListWindow.h"
#include "reports/receivables/UnreceivedWindow.h"
#include "reports/reminders/RemindersWindow.h"
#include "ui/FlexGrid.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Builds one generated database of 300 projects, four customers each over one year, shared by
// every test in the suite, and points the application's connection string at it. Each test opens
// the main connection, logs in a supervisor with special audit allowed, and queues answers for the
// scripted dialogs. The test creates each report window, checks every tree node and runs it, and
// requires more than 100 rows below the fixed ones. Then, at two window sizes, it scrolls to five
// vertical and two horizontal positions, and frozen_geometry::expectLevel checks the fixed cells
// at each.
struct GeneratedProjects : ::testing::Test {
    static QTemporaryDir *s_dir;
    testing_support::ScriptedDialogs dialogs;

    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        demo::DemoSpec spec = demo::DemoSpec::demo();
        spec.projects = 300;
        spec.customersPerProject = 4;
        spec.years = 1;
        spec.today = QDate::currentDate();   // the windows' default periods hold figures
        const QString path = s_dir->filePath(QStringLiteral("generated.db"));
        demo::createDemoDatabase(path, spec);
        // Assigning through the returned reference makes every later connection use the generated
        // file.
        db::ConnectionString() = db::embeddedConnectionString(path);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(db::OpenMainConnection());
        login::LoginState &s = login::loginState();
        s.clear();
        s.EmployeeNo = QStringLiteral("1001");
        s.EmployeeName = QStringLiteral("张三");
        s.PostName = QStringLiteral("主管");
        login::SpecialAuditAllowed() = true;   // every project in the tree
        // Three yes answers are queued for any confirmation dialogs the runs raise.
        dialogs.answers << true << true << true;
    }
};

QTemporaryDir *GeneratedProjects::s_dir = nullptr;

// Saves a picture of the window only when OPS_SCREENSHOT_DIR is set; pending events are processed
// first so the picture shows the current layout.
void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("OPS_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QApplication::processEvents();
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

TEST_F(GeneratedProjects, EveryReportsFixedCellsLieLevelWithTheirRows)
{
    using Make = std::function<std::unique_ptr<reports::ReportFrame>()>;
    const std::pair<const char *, Make> windows[] = {
        {"list", [] { return std::make_unique<reports::ProjectListWindow>(); }},
        {"ledger", [] { return std::make_unique<reports::LedgerWindow>(); }},
        {"receivables", [] { return std::make_unique<reports::UnreceivedWindow>(); }},
        {"arrears", [] { return std::make_unique<reports::ArrearsWindow>(); }},
        {"reminders",
         [] {
             auto w = std::make_unique<reports::RemindersWindow>();
             w->findChild<QSpinBox *>(QStringLiteral("txtMinMonths"))->setValue(1);
             return w;
         }},
    };
    for (const auto &[name, make] : windows) {
        SCOPED_TRACE(name);
        std::unique_ptr<reports::ReportFrame> w = make();
        w->resize(1024, 768);
        w->show();
        // Tree nodes are numbered from 1 to nodeCount inclusive.
        for (int i = 1; i <= w->nodeCount(); ++i)
            w->node(i)->setCheckState(0, Qt::Checked);
        w->runClicked();
        ui::FlexGrid *grid = w->grid();
        // On failure, the messages the scripted dialogs received are printed, showing why the run
        // produced no rows.
        ASSERT_GT(grid->rows() - grid->fixedRows(), 100) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        dialogs.clear();
        for (const QSize size : {QSize(1024, 768), QSize(1600, 1000)}) {
            w->resize(size);
            QApplication::processEvents();
            QScrollBar *v = grid->verticalScrollBar(), *h = grid->horizontalScrollBar();
            ASSERT_GT(v->maximum(), 0);
            int checked = 0;
            for (double down : {0.0, 0.13, 0.5, 0.91, 1.0}) {
                for (double across : {0.0, 1.0}) {
                    // With a maximum of 2000, the position 0.13 scrolls to 260; positions 0.0 and
                    // 1.0 reach both ends.
                    v->setValue(int(v->maximum() * down));
                    h->setValue(int(h->maximum() * across));
                    QApplication::processEvents();
                    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << ", scrolled to "
                                                    << v->value() << "/" << v->maximum() << ", " << h->value());
                    checked += frozen_geometry::expectLevel(*grid);
                    // Stops at the first failing position, so one misaligned layout does not
                    // repeat its failure at every later position.
                    ASSERT_FALSE(HasFailure());
                }
            }
            // At least one fixed cell must have been checked at this window size.
            EXPECT_GT(checked, 0);
            v->setValue(int(v->maximum() * 0.5));
            h->setValue(0);
            shot(w.get(), QStringLiteral("generated-%1-%2x%3").arg(QString::fromUtf8(name)).arg(size.width()).arg(size.height()));
        }
    }
}
