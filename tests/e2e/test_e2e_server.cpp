// The editors and the operations entry through the real client against a server that suppresses
// row counts for every session (NOCOUNT as a server option), its tables those of schema.sql filled
// with the demo data, every statement executed there; and a record held by another connection. Every
// registered report run over the same wire, compared cell for cell with the embedded database.
#include "ClientDriver.h"
#include "ClientStart.h"
#include "ScriptedDialogs.h"
#include "ServedCopy.h"

#include "db/Connection.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "db/ConnectionString.h"
#include "demo/DemoData.h"
#include "login/LoginState.h"
#include "login/LoginWindow.h"
#include "login/ProgramEnd.h"
#include "mainwin/MainWindow.h"
#include "reports/frame/ProjectTree.h"
#include "reports/registry/ReportRegistry.h"
#include "ui/FlexGrid.h"
#include "ui/Messages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace e2e;

namespace {

// Serves one copy of the demo database to the whole suite, so rows saved by one test remain for
// the tests after it. Each test runs the real client over the wire. TearDown then checks that
// statements reached the server without faults and that the program never tried to end.
class ServerWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_dir->isValid());
        const QString file = s_dir->filePath(QStringLiteral("demo.db"));
        demo::createDemoDatabase(file, demo::DemoSpec::demo());
        s_served = std::make_unique<tds::ServedCopy>(file);
        ASSERT_TRUE(s_served->error().isEmpty()) << s_served->error().toStdString();
        server().setLongestWait(1500);
        db::DbSettings s;
        s.svr = QStringLiteral("127.0.0.1,%1").arg(endpoint().port());
        s.uid = QStringLiteral("sa");
        s.pwd = QStringLiteral("pw");
        s.dbName = QStringLiteral("WYGL");
        db::writeDbSettings(s);
    }
    static void TearDownTestSuite()
    {
        // Shut down in order: the client's connection, then the served copy, then the temporary
        // directory that holds its file.
        db::MainConnection().close();
        s_served.reset();
        s_dir.reset();
    }
    void SetUp() override
    {
        // The hook counts attempts to end the program instead of ending the test process. TearDown
        // expects the count to be zero.
        m_oldHook = login::setEndProgramHook([this](int) { ++m_ends; });
        // Requests are cleared so that statements() in TearDown covers only this test.
        endpoint().clearRequests();
    }
    void TearDown() override
    {
        // the walk went over the wire, not to some other database
        EXPECT_GT(endpoint().statements().size(), 3);
        for (const tds::Request &r : endpoint().statements())
            EXPECT_TRUE(r.faults.isEmpty()) << r.statement.toStdString() << ": " << r.faults.join(QLatin1Char('\n')).toStdString();
        // The lock is released here as well, so a test that stopped while holding it does not
        // block the tests after it.
        server().releaseLock();
        login::setEndProgramHook(m_oldHook);
        EXPECT_EQ(m_ends, 0);
    }

    // Reads straight from the served database, bypassing the client, to see what a save really
    // stored.
    static QVariant stored(const QString &sql, const QVariantList &params = {}) { return server().scalar(sql, params); }



    std::unique_ptr<client::Client> logIn(const QString &user) { return e2e::logIn(user, m_dialogs); }

    // A stored project shown in the editor: its code.
    QString showProject(QWidget *w, int gridRow)
    {
        // gridRow counts from the first row below the fixed rows. For example, with 1 fixed row,
        // gridRow 1 is model row 2. Column 2 is scrolled into view before its centre is clicked,
        // and the code shown in Text9_0 is returned.
        auto *g = child<ui::FlexGrid>(w, QStringLiteral("Grid6"));
        const int r = g->fixedRows() + gridRow;
        g->scrollTo(g->model()->index(r, 2));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->cellRect(r, 2).center());
        return child<QLineEdit>(w, QStringLiteral("Text9_0"))->text();
    }

    // A new master contract typed into the operations entry as an operator does.
    void typeNewContract(QWidget *w, const QString &name)
    {
        // Command4 is clicked only while its caption reads 新增大合同. Otherwise it is left as it is.
        QPushButton *toggle = button(w, "Command4");
        if (toggle->text() == QStringLiteral("新增大合同"))
            click(toggle);
        const struct {
            int index;
            const char *text;
        } typed[] = {{1, "孙经理"}, {2, "湖滨路 2 号"}, {3, "翠湖业委会"}, {4, "1200"}, {5, "1000"},
                     {6, "1100"},  {7, "100"},         {9, "3.5"},        {10, "60000"}, {11, "40"}};
        for (const auto &t : typed)
            retype(child<QLineEdit>(w, QStringLiteral("Text1_%1").arg(t.index)), QString::fromUtf8(t.text));
        retype(child<QLineEdit>(w, QStringLiteral("Text1_13")), name);
    }

    void saveAnsweringYes(QWidget *w)
    {
        m_dialogs.clear();
        // A yes answer is queued before the save button is clicked, so the confirmation asked
        // during the save is answered yes.
        m_dialogs.answers << true;
        click(button(w, "Command3D20"));
    }

    static std::unique_ptr<QTemporaryDir> s_dir;
    static tds::Database &server() { return s_served->database(); }
    static tds::Endpoint &endpoint() { return s_served->endpoint(); }
    static std::unique_ptr<tds::ServedCopy> s_served;
    testing_support::ScriptedDialogs m_dialogs;
    login::EndProgramHook m_oldHook;
    int m_ends = 0;
};
std::unique_ptr<QTemporaryDir> ServerWalk::s_dir;
std::unique_ptr<tds::ServedCopy> ServerWalk::s_served;

TEST_F(ServerWalk, ACodeTableAddsOneGeneratedCodeWithoutCounts)
{
    const auto client = logIn(QStringLiteral("1001"));
    ASSERT_NE(client->mainWindow(), nullptr);
    const int before = stored(QStringLiteral("Select count(*) From 运营_区域设置")).toInt();
    const qint64 serial = stored(QStringLiteral("Select Max(流水号) From 运营_区域设置")).toLongLong();
    // a runaway add stops here instead of filling the table
    server().exec(QStringLiteral("Create Trigger runaway Before Insert On 运营_区域设置 When (Select count(*) From 运营_区域设置) >= %1 "
                                  "Begin Select Raise(Abort, 'runaway'); End")
                       .arg(before + 20));
    // whenModal returns a reference to a flag that is set once the body has run. The body is
    // registered before the trigger because the dialog is modal: it runs inside the trigger() call
    // below.
    const bool &ran = whenModal(QStringLiteral("frm所属区域设置"), [&](QWidget *w) {
        click(button(w, "Command1"));
        auto *automatic = child<QCheckBox>(w, QStringLiteral("Check1"));
        if (!automatic->isChecked())
            clickCheckBox(automatic);
        typeText(child<QLineEdit>(w, QStringLiteral("Text2")), QStringLiteral("西北区"));
        m_dialogs.clear();
        click(button(w, "Command2"));
        EXPECT_EQ(stored(QStringLiteral("Select count(*) From 运营_区域设置")).toInt(), before + 1)
            << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
        // The generated key must be the next serial. For example, with a maximum 流水号 of 37 before,
        // the new row must have 38 and the name typed.
        EXPECT_EQ(stored(QStringLiteral("Select 区域名称 From 运营_区域设置 Where 流水号 = ?"), {serial + 1}).toString(),
                  QStringLiteral("西北区"));
        click(button(w, "Command4"));
    });
    client->mainWindow()->findChild<QAction *>(QStringLiteral("所属区域设置"))->trigger();
    EXPECT_TRUE(ran);
    server().exec(QStringLiteral("Drop Trigger runaway"));
}

TEST_F(ServerWalk, TheProjectEditorSavesAndRefusesAConcurrentChangeWithoutCounts)
{
    const auto client = logIn(QStringLiteral("1001"));
    QWidget *w = openProjectEditor(*client);
    ASSERT_NE(w, nullptr);
    const QString code = showProject(w, 0);
    ASSERT_FALSE(code.isEmpty());
    auto *tel = child<QLineEdit>(w, QStringLiteral("Text9_4"));
    retype(tel, QStringLiteral("021-66668888"));
    saveAnsweringYes(w);
    EXPECT_EQ(m_dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    EXPECT_EQ(stored(QStringLiteral("Select GYD_tel From 设置管理处 Where GYD_DH = ?"), {code}).toString(), QStringLiteral("021-66668888"));

    // another operator saves the same project meanwhile: this save is refused, the other's value stays
    server().exec(QStringLiteral("Update 设置管理处 Set GYD_tel = '010-1', Updatedate = '2030-01-01 00:00:00' Where GYD_DH = ?"), {code});
    retype(tel, QStringLiteral("021-7"));
    saveAnsweringYes(w);
    EXPECT_NE(m_dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    // refused with the question whether to read the record again; unanswered (否), the typing stays
    EXPECT_TRUE(m_dialogs.messages().join(QLatin1Char('|')).contains(ui::changedBySomeoneElseQuestion()))
        << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
    // The refused save leaves the typed value in the box, and the stored value stays the one the
    // server wrote.
    EXPECT_EQ(tel->text(), QStringLiteral("021-7"));
    EXPECT_EQ(stored(QStringLiteral("Select GYD_tel From 设置管理处 Where GYD_DH = ?"), {code}).toString(), QStringLiteral("010-1"));
    click(button(w, "Command2"));
}

TEST_F(ServerWalk, TheOperationsEntrySavesAContractWithoutCounts)
{
    const auto client = logIn(QStringLiteral("1003"));
    ASSERT_NE(client->mainWindow(), nullptr);
    // The project of the logged-in user's department, found through its code. Contracts are
    // counted under it before and after the save.
    const QString project = stored(QStringLiteral("Select GYD_DH From 设置管理处 Where 对应部门代号 = ?"), {login::loginState().DeptCode}).toString();
    ASSERT_FALSE(project.isEmpty());
    const auto contracts = [&project] {
        return stored(QStringLiteral("Select count(*) From 运营_项目信息表 Where 管理处代号 = ?"), {project}).toInt();
    };
    const int before = contracts();
    const bool &ran = whenModal(QStringLiteral("frm运营信息录入"), [&](QWidget *w) {
        typeNewContract(w, QStringLiteral("翠湖三期合同"));
        m_dialogs.clear();
        m_dialogs.answers << true;
        click(button(w, "Command2"));
        EXPECT_TRUE(m_dialogs.lastText().startsWith(QStringLiteral("项目经营数据已保存！"))) << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(contracts(), before + 1);
        // the list entries the server gave with char(10) codes are stored as "code name", unpadded
        for (const char *column : {"管理处分类", "业主性质", "服务性质", "所属区域"}) {
            const QString entry = stored(QStringLiteral("Select ") + QString::fromUtf8(column)
                                         + QStringLiteral(" From 运营_项目信息表 Where 大合同名称 = '翠湖三期合同'"))
                                      .toString();
            EXPECT_FALSE(entry.isEmpty()) << column;
            EXPECT_FALSE(entry.contains(QStringLiteral("  "))) << column << ": " << entry.toStdString();
        }
        EXPECT_EQ(stored(QStringLiteral("Select 合同金额 From 运营_项目信息表 Where 大合同名称 = '翠湖三期合同'")).toDouble(), 60000.0);
        // a change saved again: found by its stored values (datetime stamp, decimal amounts) and written
        retype(child<QLineEdit>(w, QStringLiteral("Text1_1")), QStringLiteral("周经理"));
        m_dialogs.clear();
        m_dialogs.answers << true;
        click(button(w, "Command2"));
        EXPECT_TRUE(m_dialogs.lastText().startsWith(QStringLiteral("项目经营数据已保存！"))) << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(stored(QStringLiteral("Select 项目经理 From 运营_项目信息表 Where 大合同名称 = '翠湖三期合同'")).toString(), QStringLiteral("周经理"));
        EXPECT_EQ(contracts(), before + 1);
        // A No answer is queued for the three-way question that closing with Command1 may ask.
        m_dialogs.threeWayAnswers << ui::Answer::No;
        click(button(w, "Command1"));
    });
    client->mainWindow()->findChild<QAction *>(QStringLiteral("项目信息录入"))->trigger();
    EXPECT_TRUE(ran);
}

TEST_F(ServerWalk, ARecordHeldByAnotherConnectionIsNotReportedSaved)
{
    const auto client = logIn(QStringLiteral("1001"));
    QWidget *w = openProjectEditor(*client);
    ASSERT_NE(w, nullptr);
    const QString code = showProject(w, 1);
    ASSERT_FALSE(code.isEmpty());
    const QString before = stored(QStringLiteral("Select GYD_fzrName From 设置管理处 Where GYD_DH = ?"), {code}).toString();
    auto *manager = child<QLineEdit>(w, QStringLiteral("Text9_3"));
    // The lock is taken before typing and saving. The save must fail with the held-by-another-user
    // message, change nothing stored, keep the typing and leave the main connection open.
    server().holdLock();
    retype(manager, QStringLiteral("锁定时的经理"));
    saveAnsweringYes(w);
    EXPECT_NE(m_dialogs.lastText(), QStringLiteral("管理项目保存成功！")) << "a blocked save was reported as saved";
    EXPECT_TRUE(m_dialogs.lastText().contains(ui::heldByAnotherUserMessage())) << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stored(QStringLiteral("Select GYD_fzrName From 设置管理处 Where GYD_DH = ?"), {code}).toString(), before);
    EXPECT_EQ(manager->text(), QStringLiteral("锁定时的经理")) << "the typing was lost";
    EXPECT_TRUE(db::MainConnection().isOpen());
    // the other connection is done: the same typing saves
    server().releaseLock();
    // The text is retyped only if the failed save changed the box, so the second save sends the
    // same value.
    if (manager->text() != QStringLiteral("锁定时的经理"))
        retype(manager, QStringLiteral("锁定时的经理"));
    saveAnsweringYes(w);
    EXPECT_EQ(m_dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    EXPECT_EQ(stored(QStringLiteral("Select GYD_fzrName From 设置管理处 Where GYD_DH = ?"), {code}).toString(), QStringLiteral("锁定时的经理"));
    click(button(w, "Command2"));
}

TEST_F(ServerWalk, ACodeTableAndTheOperationsEntryUnderAnotherConnectionsLockSaveNothingAndGoOn)
{
    const auto client = logIn(QStringLiteral("1003"));
    ASSERT_NE(client->mainWindow(), nullptr);
    const int regions = stored(QStringLiteral("Select count(*) From 运营_区域设置")).toInt();
    const bool &ranCodes = whenModal(QStringLiteral("frm所属区域设置"), [&](QWidget *w) {
        // The lock is taken inside the dialog, before the add. The row count must stay unchanged,
        // and the reason must appear among the messages.
        server().holdLock();
        click(button(w, "Command1"));
        typeText(child<QLineEdit>(w, QStringLiteral("Text2")), QStringLiteral("锁定区"));
        m_dialogs.clear();
        click(button(w, "Command2"));
        EXPECT_EQ(stored(QStringLiteral("Select count(*) From 运营_区域设置")).toInt(), regions);
        EXPECT_TRUE(m_dialogs.messages().join(QLatin1Char('|')).contains(ui::heldByAnotherUserMessage()))
            << "a save that did not happen went without its reason: " << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
        server().releaseLock();
        click(button(w, "Command4"));
    });
    client->mainWindow()->findChild<QAction *>(QStringLiteral("所属区域设置"))->trigger();
    EXPECT_TRUE(ranCodes);
    EXPECT_TRUE(db::MainConnection().isOpen());

    const QString project = stored(QStringLiteral("Select GYD_DH From 设置管理处 Where 对应部门代号 = ?"), {login::loginState().DeptCode}).toString();
    const auto contracts = [&project] {
        return stored(QStringLiteral("Select count(*) From 运营_项目信息表 Where 管理处代号 = ?"), {project}).toInt();
    };
    const int before = contracts();
    const bool &ranEntry = whenModal(QStringLiteral("frm运营信息录入"), [&](QWidget *w) {
        typeNewContract(w, QStringLiteral("锁定时的合同"));
        // The lock is taken after the typing and just before the save, so only the save meets it.
        server().holdLock();
        m_dialogs.clear();
        m_dialogs.answers << true;
        click(button(w, "Command2"));
        EXPECT_FALSE(m_dialogs.lastText().startsWith(QStringLiteral("项目经营数据已保存！"))) << "a blocked save was reported as saved";
        EXPECT_TRUE(m_dialogs.lastText().contains(ui::heldByAnotherUserMessage())) << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(contracts(), before);
        server().releaseLock();
        m_dialogs.threeWayAnswers << ui::Answer::No;
        click(button(w, "Command1"));
    });
    client->mainWindow()->findChild<QAction *>(QStringLiteral("项目信息录入"))->trigger();
    EXPECT_TRUE(ranEntry);
    // After the dialog has closed, no contract was added, and the connection is still open for
    // further work.
    EXPECT_EQ(contracts(), before);
    EXPECT_TRUE(db::MainConnection().isOpen());
}

// Every report's statements on the server's tables and rules (char(n) codes padded, no row counts):
// over the wire each registered report gives, cell for cell, the grid it gives on the embedded
// database the server's copy was made from (a server of its own, untouched by the walks' saves).
TEST(ServerReports, EveryReportGivesOverTheWireTheGridOfTheEmbeddedDatabase)
{
    // Builds its own database and served copy, so these reports read data that the ServerWalk
    // tests never changed.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("demo.db"));
    demo::createDemoDatabase(file, demo::DemoSpec::demo());
    tds::ServedCopy served(file);
    ASSERT_TRUE(served.error().isEmpty()) << served.error().toStdString();
    tds::Endpoint &ep = served.endpoint();
    db::Connection wire;
    wire.open(ep.connectionString());
    db::Connection embedded;
    embedded.open(db::embeddedConnectionString(file));
    reports::ReportInputs inputs;
    // A fixed day for the reports, so both runs compute periods from the same date.
    inputs.today = QDate(2026, 12, 13);
    for (const reports::ReportDescription &r : reports::reportRegistry()) {
        SCOPED_TRACE(r.name.toStdString());
        QStringList projects;
        // The project codes come from the embedded database. The same codes are sent to both
        // connections, so any difference lies in how each side reads them.
        for (const reports::ProjectEntry &p : reports::visibleProjects(embedded, true, QString(), r.departmentClause))
            projects << p.code;
        ASSERT_FALSE(projects.isEmpty());
        const ui::GridData local = r.run(embedded, projects, inputs);
        EXPECT_GT(local.rows(), 2);
        // in one statement, and with the codes in slices as a company of more than 2,000 projects
        // sends them: the server's padded codes must match in every slice
        for (const int slice : {db::inListSliceSize(), 3}) {
            SCOPED_TRACE(slice);
            const int saved = db::inListSliceSize();
            db::setInListSliceSize(slice);
            const ui::GridData remote = r.run(wire, projects, inputs);
            // The slice size is restored before the ASSERTs, so a failing comparison never leaves
            // it changed for later reports.
            db::setInListSliceSize(saved);
            ASSERT_EQ(remote.rows(), local.rows());
            ASSERT_EQ(remote.cols(), local.cols());
            for (int row = 0; row < local.rows(); ++row)
                for (int col = 0; col < local.cols(); ++col)
                    EXPECT_EQ(remote.text(row, col), local.text(row, col)) << "row " << row << ", column " << col;
        }
        // The grid read over the wire with the default slice size. The drill-down and PDF checks
        // below use it.
        const ui::GridData remote = r.run(wire, projects, inputs);
        // the lines behind the first figure that has them (the drill-down) read on the server too
        if (r.detail) {
            bool compared = false;
            // Finds the first cell that has a detail on the embedded side. The same cell over the
            // wire must have one too with identical text. Only one cell per report is compared.
            for (int row = 0; row < local.rows() && !compared; ++row)
                for (int col = 0; col < local.cols() && !compared; ++col) {
                    const std::optional<ui::GridData> here = r.detail(embedded, local, row, col, inputs);
                    if (!here)
                        continue;
                    const std::optional<ui::GridData> there = r.detail(wire, remote, row, col, inputs);
                    ASSERT_TRUE(there);
                    ASSERT_EQ(there->rows(), here->rows());
                    EXPECT_GT(here->rows(), 1);
                    for (int i = 0; i < here->rows(); ++i)
                        for (int j = 0; j < here->cols(); ++j)
                            EXPECT_EQ(there->text(i, j), here->text(i, j)) << "detail row " << i << ", column " << j;
                    compared = true;
                }
            EXPECT_TRUE(compared);
        }
        // a report's own PDF (the notices) reads its lines on the server too
        if (r.writeOwnPdf) {
            const QString pdf = dir.filePath(r.name + QStringLiteral(".pdf"));
            // writeOwnPdf must return the path it was given and write a file larger than 1000
            // bytes.
            EXPECT_EQ(r.writeOwnPdf(wire, remote, pdf, inputs, nullptr), pdf);
            EXPECT_GT(QFileInfo(pdf).size(), 1000);
        }
    }
    // the figures were read on the server: the billing lines went over the wire, every statement sound
    int billing = 0;
    for (const tds::Request &q : ep.statements()) {
        // Counts the statements that name WYZJ in any case, and checks each statement for faults.
        billing += q.statement.contains(QStringLiteral("WYZJ"), Qt::CaseInsensitive) ? 1 : 0;
        EXPECT_TRUE(q.faults.isEmpty()) << q.statement.toStdString() << ": " << q.faults.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_GT(billing, 0);
    wire.close();
    // The connection is closed before the endpoint is stopped.
    ep.stop();
}

} // namespace
