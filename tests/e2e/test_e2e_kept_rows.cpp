// Master data kept through the real client: a save after a delete, two new projects in a row, two
// clients locking one project, an empty code table and unsaved typing, each walked from the login
// window through the main window's menu and the windows' own buttons, with the rows checked in the
// database after each step.
#include "ClientDriver.h"
#include "ClientStart.h"
#include "DemoDatabase.h"
#include "ScriptedDialogs.h"

#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "login/LoginState.h"
#include "login/LoginWindow.h"
#include "login/ProgramEnd.h"
#include "mainwin/MainWindow.h"
#include "ui/FlexGrid.h"
#include "ui/Messages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace e2e;
using testing_support::Shown;

namespace {

// Runs one query on the client's own main connection with bound positional parameters and returns
// its single value; every database check here goes through it, so the checks see what the client
// itself would read.
QVariant scalar(const QString &sql, const QVariantList &params = {})
{
    return db::scalar(db::MainConnection(), sql, params);
}

// Counts every row of the project table; callers compare against a count they read earlier,
// because the demo database is built once per suite and the tests share it.
int projectCount()
{
    return scalar(QStringLiteral("Select count(*) From 设置管理处")).toInt();
}

// Reads one column of the project with the given code. The column name is joined into the SQL
// text, while the code is bound as a parameter. The first test expects an invalid value when no
// row has the code.
QVariant projectColumn(const QString &code, const QString &column)
{
    return scalar(QStringLiteral("Select ") + column + QStringLiteral(" From 设置管理处 Where GYD_DH = ?"), {code});
}

// Walks only the data rows, starting past the fixed header rows, and compares column 1 with the
// code. It returns the first match or -1, so callers test >= 0 for a listed project and < 0 for
// one gone from the grid.
int gridRowOf(ui::FlexGrid *g, const QString &code)
{
    for (int r = g->fixedRows(); r < g->rows(); ++r)
        if (g->textMatrix(r, 1) == code)
            return r;
    return -1;
}

// Clicks column 2 of row r with the mouse, the way an operator selects a project. A -1 from
// gridRowOf or a header row fails the assertion, which returns from this helper only; the calling
// test goes on.
void clickCell(ui::FlexGrid *g, int r)
{
    ASSERT_GE(r, g->fixedRows());
    // Scrolling first keeps the click point inside the viewport for rows below the visible area.
    g->scrollTo(g->model()->index(r, 2));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->cellRect(r, 2).center());
}

// One DemoDatabase serves the whole suite, so each test uses its own KR- codes or reads counts
// before it acts. Each test also replaces the program-end hook and makes the database layer refuse
// untyped NULLs.
class KeptRowsWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<DemoDatabase>(); }
    static void TearDownTestSuite() { s_db.reset(); }
    void SetUp() override
    {
        // Ending the program is turned into a counter, so a client that tries to quit shows up as
        // a nonzero count instead of stopping the run. The previous hook is kept for TearDown.
        m_oldHook = login::setEndProgramHook([this](int) { ++m_ends; });
        // every NULL a window sends says its type, as the server needs
        db::setRefuseUntypedNulls(true);
    }
    // Both global settings are restored before the check, so a failed check still leaves the next
    // test clean. Any call to end the program during a test fails it.
    void TearDown() override
    {
        db::setRefuseUntypedNulls(false);
        login::setEndProgramHook(m_oldHook);
        EXPECT_EQ(m_ends, 0);
    }



    // Hands this fixture's scripted dialogs to the client, so every message box it shows is
    // answered from m_dialogs' queues and recorded there.
    std::unique_ptr<client::Client> logIn(const QString &user) { return e2e::logIn(user, m_dialogs); }

    // Editor line edits are found by the name Text9_ plus an index; the tests type the code into
    // 0, the name into 1 and a value checked against GYD_tel into 4.
    QLineEdit *field(QWidget *w, int i) { return child<QLineEdit>(w, QStringLiteral("Text9_%1").arg(i)); }

    // A new project typed into the editor as an operator does, the department picked from the tree.
    void typeNewProject(QWidget *w, const QString &code, const QString &name)
    {
        // Command1 changing its text to 取消 shows that the editor has entered new-record mode;
        // pressing it again leaves that mode, as the third test does.
        click(button(w, "Command1"));
        ASSERT_EQ(button(w, "Command1")->text(), QStringLiteral("取消"));
        typeText(field(w, 0), code);
        typeText(field(w, 1), name);
        typeText(field(w, 2), QStringLiteral("中山路 8 号"));
        typeText(field(w, 3), QStringLiteral("周经理"));
        // After Command5 the tree TreeView1 must hold at least one top-level item; its first item
        // is double-clicked to pick a department.
        click(button(w, "Command5"));
        auto *tree = child<QTreeWidget>(w, QStringLiteral("TreeView1"));
        ASSERT_TRUE(tree && tree->topLevelItemCount() > 0);
        doubleClickIndex(tree, tree->model()->index(0, 0));
        // Combo1 is set to its first entry so that box always has a value before saving.
        child<QComboBox>(w, QStringLiteral("Combo1"))->setCurrentIndex(0);
    }

    // Clears earlier records and queues exactly one yes for the save confirmation; callers read
    // lastText for the result message.
    void saveAnsweringYes(QWidget *w)
    {
        m_dialogs.clear();
        m_dialogs.answers << true;
        click(button(w, "Command3D20"));
    }

    static std::unique_ptr<DemoDatabase> s_db;
    // Records every dialog shown and answers them in order: answers feeds yes/no questions,
    // threeWayAnswers feeds yes/no/cancel ones.
    testing_support::ScriptedDialogs m_dialogs;
    login::EndProgramHook m_oldHook;
    int m_ends = 0;
};
std::unique_ptr<DemoDatabase> KeptRowsWalk::s_db;

TEST_F(KeptRowsWalk, ProjectEditorSavesOnlyWhatItShowsAndKeepsEveryNewProject)
{
    const auto client = logIn(QStringLiteral("1001"));
    QWidget *w = openProjectEditor(*client);
    ASSERT_NE(w, nullptr);
    auto *grid = child<ui::FlexGrid>(w, QStringLiteral("Grid6"));
    // The count is read after login, so the later checks measure only this test's inserts and
    // deletes.
    const int before = projectCount();

    // 1. a new project saved, then deleted: the row that becomes current is shown, and a save writes it
    typeNewProject(w, QStringLiteral("KR-NEW"), QStringLiteral("临时项目"));
    saveAnsweringYes(w);
    ASSERT_EQ(m_dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    ASSERT_EQ(projectCount(), before + 1);
    const int newRow = gridRowOf(grid, QStringLiteral("KR-NEW"));
    ASSERT_GE(newRow, 0);
    clickCell(grid, newRow);
    m_dialogs.clear();
    m_dialogs.answers << true;
    // Command3D22 deletes the current project after the queued yes to its confirmation.
    click(button(w, "Command3D22"));
    ASSERT_EQ(m_dialogs.lastText(), QStringLiteral("管理项目删除成功！"));
    EXPECT_EQ(projectCount(), before);
    // After the delete the editor must show whichever row the grid made current: a non-empty code
    // matching column 1 of the grid's current row.
    const QString shownCode = field(w, 0)->text();
    ASSERT_FALSE(shownCode.isEmpty()) << "the row that became current is not shown";
    EXPECT_EQ(grid->textMatrix(grid->row(), 1), shownCode);
    EXPECT_TRUE(field(w, 0)->isReadOnly());
    // The ID is read now so the save below can be shown to update this row in place rather than
    // insert another.
    const QVariant shownId = projectColumn(shownCode, QStringLiteral("GYD_ID"));
    // The code field is read-only for a stored row, so this typing is ignored; the save must
    // neither change the code nor create a project KR-C.
    typeText(field(w, 0), QStringLiteral("KR-C")); // read-only: the code stays
    EXPECT_EQ(field(w, 0)->text(), shownCode);
    retype(field(w, 1), QStringLiteral("改名后的项目"));
    screenshot(w, QStringLiteral("kept-after-delete"));
    saveAnsweringYes(w);
    // For a stored row the save asks to confirm the modification and then reports success: exactly
    // these two messages, in this order.
    EXPECT_EQ(m_dialogs.messages(),
              (QStringList{QStringLiteral("您确定要保存修改的管理项目吗？"), QStringLiteral("管理项目保存成功！")}));
    EXPECT_EQ(projectColumn(shownCode, QStringLiteral("GYD_ID")), shownId);
    EXPECT_EQ(projectColumn(shownCode, QStringLiteral("GYD_Name")).toString(), QStringLiteral("改名后的项目"));
    EXPECT_FALSE(projectColumn(QStringLiteral("KR-C"), QStringLiteral("GYD_ID")).isValid());
    // An unchanged count confirms that the save updated and did not insert.
    EXPECT_EQ(projectCount(), before);

    // 2. two new projects in a row: both are kept
    typeNewProject(w, QStringLiteral("KR-N1"), QStringLiteral("新项目一"));
    saveAnsweringYes(w);
    ASSERT_EQ(m_dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    EXPECT_EQ(projectCount(), before + 1);
    // After the first save the editor sits on the stored KR-N1 with a read-only code. The next
    // typeNewProject must start a fresh record, so saving KR-N2 must not overwrite KR-N1.
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("KR-N1"));
    EXPECT_TRUE(field(w, 0)->isReadOnly());
    screenshot(w, QStringLiteral("kept-after-new-save"));
    typeNewProject(w, QStringLiteral("KR-N2"), QStringLiteral("新项目二"));
    saveAnsweringYes(w);
    ASSERT_EQ(m_dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    // before + 2 shows that both new projects are stored side by side.
    EXPECT_EQ(projectCount(), before + 2);
    EXPECT_EQ(projectColumn(QStringLiteral("KR-N1"), QStringLiteral("GYD_Name")).toString(), QStringLiteral("新项目一"));
    EXPECT_EQ(projectColumn(QStringLiteral("KR-N2"), QStringLiteral("GYD_Name")).toString(), QStringLiteral("新项目二"));
    EXPECT_GE(gridRowOf(grid, QStringLiteral("KR-N1")), 0);
    EXPECT_GE(gridRowOf(grid, QStringLiteral("KR-N2")), 0);

    // 9. typing, then another project picked: asked; 否 drops it, the stored row is untouched
    const int n1 = gridRowOf(grid, QStringLiteral("KR-N1"));
    clickCell(grid, n1);
    retype(field(w, 4), QStringLiteral("66668888"));
    m_dialogs.clear();
    // Leaving a row with typing asks a three-way question. Cancel must keep KR-N1 current along
    // with the typed value.
    m_dialogs.threeWayAnswers << ui::Answer::Cancel;
    clickCell(grid, gridRowOf(grid, QStringLiteral("KR-N2")));
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown[0].kind, Shown::ThreeWayQuestion);
    EXPECT_EQ(m_dialogs.shown[0].text, QStringLiteral("是否保存对管理项目【KR-N1 新项目一】的修改？"));
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("KR-N1"));
    EXPECT_EQ(field(w, 4)->text(), QStringLiteral("66668888"));
    // With 否 the switch goes ahead and the typing is dropped. GYD_tel of KR-N1 stays NULL because
    // it was saved without field 4.
    m_dialogs.threeWayAnswers << ui::Answer::No;
    clickCell(grid, gridRowOf(grid, QStringLiteral("KR-N2")));
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("KR-N2"));
    EXPECT_TRUE(projectColumn(QStringLiteral("KR-N1"), QStringLiteral("GYD_tel")).isNull());
    // the program's 退出 with typing: 取消 keeps the program and the typing
    retype(field(w, 4), QStringLiteral("12345"));
    m_dialogs.clear();
    m_dialogs.threeWayAnswers << ui::Answer::Cancel;
    // The main window's 退出 action asks the editor first. Cancel must stop the exit, so the end
    // hook stays uncalled and the typing stays in the field.
    client->mainWindow()->findChild<QAction *>(QStringLiteral("退出"))->trigger();
    EXPECT_EQ(m_ends, 0);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(m_dialogs.messages(), QStringList{QStringLiteral("是否保存对管理项目【KR-N2 新项目二】的修改？")});
    EXPECT_EQ(field(w, 4)->text(), QStringLiteral("12345"));
    // closing the main window, confirmed: the editor asks as well, and 取消 keeps both open
    m_dialogs.clear();
    // Closing the main window asks two questions in turn: the yes/no exit confirmation, answered
    // yes, and then the editor's three-way question, answered Cancel. close() returns false
    // because the close is refused.
    m_dialogs.answers << true;
    m_dialogs.threeWayAnswers << ui::Answer::Cancel;
    EXPECT_FALSE(client->mainWindow()->close());
    EXPECT_EQ(m_ends, 0);
    EXPECT_TRUE(client->mainWindow()->isVisible());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(m_dialogs.messages(), (QStringList{QStringLiteral("确认要退出系统吗？"),
                                                 QStringLiteral("是否保存对管理项目【KR-N2 新项目二】的修改？")}));
    // and the window's own 退出 with typing: 是 saves, then it closes
    m_dialogs.clear();
    m_dialogs.threeWayAnswers << ui::Answer::Yes;
    // QPointer turns null once the editor is deleted. Sending pending DeferredDelete events runs
    // any deleteLater queued by the close, so the check below can see the deletion.
    QPointer<QWidget> editor = w;
    click(button(w, "Command2"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_dialogs.messages(),
              (QStringList{QStringLiteral("是否保存对管理项目【KR-N2 新项目二】的修改？"), QStringLiteral("管理项目保存成功！")}));
    // 是 on the three-way question saves the typed 12345 into GYD_tel of KR-N2 before the editor
    // closes.
    EXPECT_EQ(projectColumn(QStringLiteral("KR-N2"), QStringLiteral("GYD_tel")).toString(), QStringLiteral("12345"));
    EXPECT_TRUE(editor.isNull()) << "退出 did not close the editor";
}

TEST_F(KeptRowsWalk, TwoClientsLockingOneProjectLeaveOneLockRow)
{
    const auto first = logIn(QStringLiteral("1001"));
    QWidget *a = openProjectEditor(*first);
    ASSERT_NE(a, nullptr);
    // A second login gives a separate client with its own main window on the same database; the
    // assertion rules out two handles to one window.
    const auto second = logIn(QStringLiteral("1003"));
    QWidget *b = openProjectEditor(*second);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(first->mainWindow(), second->mainWindow());

    // a project without a lock row, shown in both
    const QString code = scalar(QStringLiteral("Select Min(GYD_DH) From 设置管理处 Where 终止日期 is null And GYD_DH Not In "
                                               "(Select 管理处 From 房产信息编辑设定)"))
                             .toString();
    ASSERT_FALSE(code.isEmpty());
    // lockRows counts this project's lock rows; locked reads 锁定 of the row with the lowest ID.
    const auto lockRows = [&code] {
        return scalar(QStringLiteral("Select count(*) From 房产信息编辑设定 Where 管理处 = ?"), {code}).toInt();
    };
    const auto locked = [&code] {
        return scalar(QStringLiteral("Select 锁定 From 房产信息编辑设定 Where 管理处 = ? Order By ID"), {code}).toInt();
    };
    for (QWidget *w : {a, b}) {
        auto *grid = child<ui::FlexGrid>(w, QStringLiteral("Grid6"));
        clickCell(grid, gridRowOf(grid, code));
        ASSERT_EQ(field(w, 0)->text(), code);
        // With no lock row, Check1 shows the partial state in both windows.
        EXPECT_EQ(child<QCheckBox>(w, QStringLiteral("Check1"))->checkState(), Qt::PartiallyChecked);
    }
    ASSERT_EQ(lockRows(), 0);

    clickCheckBox(child<QCheckBox>(a, QStringLiteral("Check1")));
    EXPECT_EQ(lockRows(), 1);
    EXPECT_EQ(locked(), 1);
    // The second client's tick must reuse the existing row: still one row, and CzyDH now holds
    // 1003, the user who clicked last.
    clickCheckBox(child<QCheckBox>(b, QStringLiteral("Check1")));
    EXPECT_EQ(lockRows(), 1) << "the second client added a lock row of its own";
    EXPECT_EQ(locked(), 1);
    EXPECT_EQ(scalar(QStringLiteral("Select CzyDH From 房产信息编辑设定 Where 管理处 = ?"), {code}).toString(),
              QStringLiteral("1003"));
    screenshot(b, QStringLiteral("kept-second-client-locked"));
    auto *lockA = child<QCheckBox>(a, QStringLiteral("Check1"));
    // The first window still shows its own tick. Unticking it sets 锁定 to 0 on the one shared row
    // instead of adding a row.
    ASSERT_EQ(lockA->checkState(), Qt::Checked);
    clickCheckBox(lockA);
    EXPECT_EQ(lockA->checkState(), Qt::Unchecked);
    EXPECT_EQ(lockRows(), 1);
    EXPECT_EQ(locked(), 0) << "the one lock row does not say unlocked";

    // the interface flag, ticked by one client: one row, and the program works on
    auto *flag = child<QCheckBox>(b, QStringLiteral("Check2"));
    const bool flagBefore = flag->isChecked();
    clickCheckBox(flag);
    // Check2 writes 接口调用 on the project row directly; the expected value is the opposite of the
    // box before the click.
    EXPECT_EQ(projectColumn(code, QStringLiteral("接口调用")).toInt(), flagBefore ? 0 : 1);
    EXPECT_TRUE(db::MainConnection().isOpen());
    // No dialog may appear for these clicks; on failure the recorded texts are printed joined by
    // '|'.
    EXPECT_TRUE(m_dialogs.shown.isEmpty()) << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
    // No typing is pending, so Command2 closes both editors without a question.
    click(button(b, "Command2"));
    click(button(a, "Command2"));
}

TEST_F(KeptRowsWalk, TwoClientsDeletingAndLockingOneProject)
{
    const auto first = logIn(QStringLiteral("1001"));
    QWidget *a = openProjectEditor(*first);
    ASSERT_NE(a, nullptr);
    // two projects of their own, listed in both windows
    for (const QString &code : {QStringLiteral("KR-D1"), QStringLiteral("KR-D2")}) {
        typeNewProject(a, code, QStringLiteral("待删项目"));
        saveAnsweringYes(a);
        ASSERT_EQ(m_dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    }
    const auto second = logIn(QStringLiteral("1003"));
    QWidget *b = openProjectEditor(*second);
    ASSERT_NE(b, nullptr);
    auto *gridA = child<ui::FlexGrid>(a, QStringLiteral("Grid6"));
    auto *gridB = child<ui::FlexGrid>(b, QStringLiteral("Grid6"));

    // 1. the second client deletes KR-D1; the first one's delete says someone else did
    for (auto [w, g] : {std::pair{a, gridA}, std::pair{b, gridB}}) {
        clickCell(g, gridRowOf(g, QStringLiteral("KR-D1")));
        ASSERT_EQ(field(w, 0)->text(), QStringLiteral("KR-D1"));
    }
    m_dialogs.clear();
    m_dialogs.answers << true;
    click(button(b, "Command3D22"));
    ASSERT_EQ(m_dialogs.lastText(), QStringLiteral("管理项目删除成功！"));
    m_dialogs.clear();
    m_dialogs.answers << true;
    // The first window still shows KR-D1. Its delete must report changedBySomeoneElseMessage and
    // drop the row from its grid.
    click(button(a, "Command3D22"));
    EXPECT_EQ(m_dialogs.lastText(), ui::changedBySomeoneElseMessage());
    EXPECT_LT(gridRowOf(gridA, QStringLiteral("KR-D1")), 0);

    // 2. the second client deletes KR-D2; a lock click in the first writes no lock row for it
    for (auto [w, g] : {std::pair{a, gridA}, std::pair{b, gridB}}) {
        clickCell(g, gridRowOf(g, QStringLiteral("KR-D2")));
        ASSERT_EQ(field(w, 0)->text(), QStringLiteral("KR-D2"));
    }
    m_dialogs.clear();
    m_dialogs.answers << true;
    click(button(b, "Command3D22"));
    ASSERT_EQ(m_dialogs.lastText(), QStringLiteral("管理项目删除成功！"));
    m_dialogs.clear();
    // A lock click on a project deleted elsewhere must write no lock row. It shows the same single
    // message and removes the project from the first window's grid.
    clickCheckBox(child<QCheckBox>(a, QStringLiteral("Check1")));
    EXPECT_EQ(scalar(QStringLiteral("Select count(*) From 房产信息编辑设定 Where 管理处 = 'KR-D2'")).toInt(), 0);
    EXPECT_EQ(m_dialogs.messages(), QStringList{ui::changedBySomeoneElseMessage()});
    EXPECT_LT(gridRowOf(gridA, QStringLiteral("KR-D2")), 0);

    // 3. a project being typed offers neither box
    click(button(a, "Command1"));
    EXPECT_FALSE(child<QCheckBox>(a, QStringLiteral("Check1"))->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(a, QStringLiteral("Check2"))->isEnabled());
    click(button(a, "Command1"));
    click(button(b, "Command2"));
    click(button(a, "Command2"));
}

TEST_F(KeptRowsWalk, OperationsEntryDoesNotWriteOverAStatusSetMeanwhile)
{
    const auto client = logIn(QStringLiteral("1003"));
    mainwin::MainWindow *mw = client->mainWindow();
    ASSERT_NE(mw, nullptr);
    // Finds the project whose 对应部门代号 matches the logged-in department, the same project the entry
    // window opens on.
    const QString project = scalar(QStringLiteral("Select GYD_DH From 设置管理处 Where 对应部门代号 = ?"),
                                   {login::loginState().DeptCode})
                                .toString();
    ASSERT_FALSE(project.isEmpty());
    // 运营状态 is set to 在管 first, so the window must load that value into Combo2.
    db::execute(db::MainConnection(), QStringLiteral("Update 设置管理处 Set 运营状态 = '在管' Where GYD_DH = ?"), {project});
    // The callback is registered before the menu action fires. It runs on the modal window
    // frm运营信息录入, and the returned flag is checked after trigger returns.
    const bool &ran = whenModal(QStringLiteral("frm运营信息录入"), [&](QWidget *w) {
        auto *list = child<QComboBox>(w, QStringLiteral("Combo7"));
        ASSERT_GT(list->count(), 0);
        // Command4 showing 新增大合同 means the window is on a stored contract; otherwise it is clicked
        // to leave new-contract mode.
        if (button(w, "Command4")->text() != QStringLiteral("新增大合同"))
            click(button(w, "Command4"));
        ASSERT_EQ(child<QComboBox>(w, QStringLiteral("Combo2"))->currentText(), QStringLiteral("在管"));
        // another operator withdraws the project in 管理项目设置, through a connection of its own
        {
            // A separate connection to the same database file, closed at the end of the block,
            // changes the status without the window's knowledge.
            db::Connection other;
            other.open(db::embeddedConnectionString(s_db->file()));
            db::execute(other, QStringLiteral("Update 设置管理处 Set 运营状态 = '撤管' Where GYD_DH = ?"), {project});
        }
        auto *manager = child<QLineEdit>(w, QStringLiteral("Text1_1"));
        retype(manager, QStringLiteral("钱经理"));
        m_dialogs.clear();
        // yes confirms the save, and no answers the second question, changedBySomeoneElseQuestion.
        // The stored 撤管 must survive and the typed manager must stay in the field.
        m_dialogs.answers << true << false;
        click(button(w, "Command2"));
        ASSERT_EQ(m_dialogs.shown.size(), 2) << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(m_dialogs.shown[1].text, ui::changedBySomeoneElseQuestion());
        EXPECT_EQ(scalar(QStringLiteral("Select 运营状态 From 设置管理处 Where GYD_DH = ?"), {project}).toString(),
                  QStringLiteral("撤管"));
        EXPECT_EQ(manager->text(), QStringLiteral("钱经理")) << "the typing was replaced";
        // 否 kept the typing; the operator leaves without saving it
        m_dialogs.threeWayAnswers << ui::Answer::No;
        click(button(w, "Command1"));
    });
    mw->findChild<QAction *>(QStringLiteral("项目信息录入"))->trigger();
    EXPECT_TRUE(ran);
}

TEST_F(KeptRowsWalk, OperationsEntryWithAnEmptyCodeTableAndUnsavedTyping)
{
    const auto client = logIn(QStringLiteral("1003"));
    mainwin::MainWindow *mw = client->mainWindow();
    ASSERT_NE(mw, nullptr);
    auto *item = mw->findChild<QAction *>(QStringLiteral("项目信息录入"));
    ASSERT_NE(item, nullptr);
    // the operator's own project, as the window finds it
    const QString project = scalar(QStringLiteral("Select GYD_DH From 设置管理处 Where 对应部门代号 = ?"),
                                   {login::loginState().DeptCode})
                                .toString();
    ASSERT_FALSE(project.isEmpty());
    const auto contracts = [&project] {
        return scalar(QStringLiteral("Select count(*) From 运营_项目信息表 Where 管理处代号 = ?"), {project}).toInt();
    };
    // 6. a fresh installation: the park-nature table still empty
    db::execute(db::MainConnection(), QStringLiteral("Delete From 运营_园区性质设置"));
    const int before = contracts();

    const bool &ran = whenModal(QStringLiteral("frm运营信息录入"), [&](QWidget *w) {
        ASSERT_FALSE(child<QLineEdit>(w, QStringLiteral("Text1_0"))->text().isEmpty());
        EXPECT_EQ(child<QComboBox>(w, QStringLiteral("Combo5"))->count(), 0);
        QPushButton *toggle = button(w, "Command4");
        // Clicking 新增大合同 enters new-contract mode, and the button must then read 取消新增.
        if (toggle->text() == QStringLiteral("新增大合同"))
            click(toggle);
        ASSERT_EQ(toggle->text(), QStringLiteral("取消新增"));
        // Field index paired with the text typed into Text1_<index>; indexes 8 and 12 are not
        // typed.
        const struct {
            int index;
            const char *text;
        } typed[] = {{1, "孙经理"}, {2, "湖滨路 2 号"}, {3, "翠湖业委会"}, {4, "1200"}, {5, "1000"},
                     {6, "1100"},  {7, "100"},         {9, "3.5"},        {10, "60000"}, {11, "40"},
                     {13, "翠湖二期合同"}};
        for (const auto &t : typed)
            retype(child<QLineEdit>(w, QStringLiteral("Text1_%1").arg(t.index)), QString::fromUtf8(t.text));
        screenshot(w, QStringLiteral("kept-operations-typed"));
        m_dialogs.clear();
        m_dialogs.answers << true;
        click(button(w, "Command2"));
        ASSERT_GE(m_dialogs.shown.size(), 2);
        // The save still succeeds and stores the contract, ending with a note that 园区性质 was not
        // filled in; at least the confirmation and this message are shown.
        EXPECT_EQ(m_dialogs.lastText(), QStringLiteral("项目经营数据已保存！\n园区性质未填写：请先在“基础设置”菜单的“园区性质设置”中录入园区性质。"));
        EXPECT_EQ(contracts(), before + 1);
        // The highest ID among this project's contracts is taken as the row just saved.
        const qint64 id = scalar(QStringLiteral("Select Max(ID) From 运营_项目信息表 Where 管理处代号 = ?"), {project}).toLongLong();
        EXPECT_TRUE(scalar(QStringLiteral("Select 园区性质 From 运营_项目信息表 Where ID = ?"), {id}).isNull());
        EXPECT_EQ(scalar(QStringLiteral("Select 大合同名称 From 运营_项目信息表 Where ID = ?"), {id}).toString(),
                  QStringLiteral("翠湖二期合同"));
        auto *list = child<QComboBox>(w, QStringLiteral("Combo7"));
        // After the save Combo7 is on the new contract, holding its ID as item data.
        EXPECT_EQ(list->currentData().toLongLong(), id);

        // 9. typing, then the window's 退出: 取消 keeps it open with the typing, 是 saves and closes
        auto *manager = child<QLineEdit>(w, QStringLiteral("Text1_1"));
        retype(manager, QStringLiteral("周经理"));
        m_dialogs.clear();
        m_dialogs.threeWayAnswers << ui::Answer::Cancel;
        // Cancel keeps the window open with the typing, and the stored 项目经理 stays 孙经理.
        click(button(w, "Command1"));
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(m_dialogs.messages(), QStringList{QStringLiteral("是否保存对大合同【翠湖二期合同】的修改？")});
        EXPECT_EQ(manager->text(), QStringLiteral("周经理"));
        EXPECT_EQ(scalar(QStringLiteral("Select 项目经理 From 运营_项目信息表 Where ID = ?"), {id}).toString(),
                  QStringLiteral("孙经理"));
        m_dialogs.threeWayAnswers << ui::Answer::Yes;
        // 是 saves and hides the window. The contract count stays before + 1, so this was an
        // update.
        click(button(w, "Command1"));
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(scalar(QStringLiteral("Select 项目经理 From 运营_项目信息表 Where ID = ?"), {id}).toString(),
                  QStringLiteral("周经理"));
        EXPECT_EQ(contracts(), before + 1);
    });
    item->trigger();
    EXPECT_TRUE(ran);
    // No modal window may be left open once the menu action returns.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
