/*
 * Drives the login window the way a user would: it types into the named child widgets and presses
 * OK, then checks the messages recorded by ScriptedDialogs, the shared login state, and the counts
 * of main-window opens and program ends kept by LoginHooks. Each test starts from the seeded
 * organisation with the settings pointing at its database, so a press of OK connects to it. The
 * tests cover a table of login outcomes, the post list shown for an employee with two posts, focus
 * and keys, a layout measured in twips, connection and query errors, and switch mode, in which a
 * successful login closes the window without opening the main window.
 */
#include "LoginTestSupport.h"
#include "OrgFixture.h"
#include "ScriptedDialogs.h"
#include "TestDb.h"

#include "db/Sql.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace login;
using namespace testing_support;

class LoginWindowTest : public ::testing::Test {
protected:
    TempSettings settings;
    ScriptedDialogs dlg;
    TestDb db;
    LoginHooks hooks;
    // The window is held by pointer so that fresh() can replace it with a new one between cases.
    std::unique_ptr<LoginWindow> w;

    void SetUp() override
    {
        seedOrganisation(db);
        pointSettingsAt(db);
        loginState().clear();
        fresh();
    }
    // Builds and shows a new window, which destroys the previous one; the window is shown so that
    // the visibility checks on it and its list have a meaning.
    void fresh()
    {
        w = std::make_unique<LoginWindow>();
        w->show();
    }
    // Looks up a child by object name. When no child has that name it records a test failure and
    // returns null to the caller.
    template <class T> T *child(const char *name) const
    {
        T *c = w->findChild<T *>(QString::fromUtf8(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QLineEdit *user() const { return child<QLineEdit>("TxtUser"); }
    QLineEdit *password() const { return child<QLineEdit>("txtPassword"); }
    QListWidget *list() const { return child<QListWidget>("List1"); }
    // Sets both fields and then clicks OK, which follows the same path as a user's click.
    void press(const QString &u, const QString &p)
    {
        user()->setText(u);
        password()->setText(p);
        child<QPushButton>("cmdOK")->click();
    }
};

TEST_F(LoginWindowTest, LoginCases)
{
    const QString su = superUserPassword();
    const QString wrong = QStringLiteral("用户名或密码不正确,请重新输入!");
    const QString noPost = QStringLiteral("对不起，您没有岗位，请选择系统管理员");
    struct Case {
        const char *what;
        QString user, password;
        QString message;    // empty: none
        ui::Icon icon;
        QString employeeNo; // empty: no login
    };
    // The rows show which texts are trimmed and which are not. The super user's name and password
    // must match exactly, and the employee number is searched exactly as typed. The password,
    // however, ignores blanks around it, so a blank-only password matches an empty stored one. The
    // rows with quotes check that typed text is only ever matched literally.
    const Case cases[] = {
        {"super user", QStringLiteral("wq"), su, {}, ui::Icon::None, QStringLiteral("超级用户")},
        {"name in other case is an employee number", QStringLiteral("WQ"), su, wrong, ui::Icon::Information, {}},
        {"super password untrimmed", QStringLiteral("wq"), su + QLatin1Char(' '), wrong, ui::Icon::Information, {}},
        {"wrong password", QStringLiteral("E001"), QStringLiteral("abd"), wrong, ui::Icon::Information, {}},
        // the database compares the password as the server's collation does: case-blind
        {"password in other case", QStringLiteral("E001"), QStringLiteral("ABC"), {}, ui::Icon::None,
         QStringLiteral("E001")},
        {"blank-padded password", QStringLiteral("E001"), QStringLiteral("  abc  "), {}, ui::Icon::None,
         QStringLiteral("E001")},
        {"padded number as typed", QStringLiteral(" E005 "), QStringLiteral("pw5"), {}, ui::Icon::None,
         QStringLiteral("E005")},
        {"number not trimmed for the search", QStringLiteral("E005"), QStringLiteral("pw5"), wrong,
         ui::Icon::Information, {}},
        {"left the company", QStringLiteral("E003"), QStringLiteral("pw3"), noPost, ui::Icon::None, {}},
        {"assignment ended", QStringLiteral("E004"), QStringLiteral("pw4"), noPost, ui::Icon::None, {}},
        {"quote cannot widen the search", QStringLiteral("x' or '1'='1"), QStringLiteral("x' or '1'='1"), wrong,
         ui::Icon::Information, {}},
        {"quote cannot cut off the password check", QStringLiteral("E001'--"), QStringLiteral("nothing"), wrong,
         ui::Icon::Information, {}},
        {"quote in a real number and password", QStringLiteral("O'Brien"), QStringLiteral("it's"), {},
         ui::Icon::None, QStringLiteral("O'Brien")},
        {"blanks match an empty stored password", QStringLiteral("E006"), QStringLiteral("   "), {}, ui::Icon::None,
         QStringLiteral("E006")},
        {"empty user", QString(), QStringLiteral("abc"), QStringLiteral("用户名不能为空!"), ui::Icon::Information, {}},
        {"empty password", QStringLiteral("E001"), QString(), QStringLiteral("密码不能为空!"), ui::Icon::Information, {}},
        {"blank user passes the empty test", QStringLiteral("  "), QStringLiteral("abc"), wrong,
         ui::Icon::Information, {}},
    };
    // Each case gets a new window, cleared dialogs, a zero open count and a cleared state, so
    // nothing left over from the previous case is seen.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        dlg.clear();
        hooks.opens = 0;
        loginState().clear();
        press(c.user, c.password);
        // An empty expected message means no dialog may be shown; otherwise exactly one must
        // appear, with no title and the given icon.
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dlg.shown.isEmpty()) << dlg.lastText().toStdString();
        } else {
            ASSERT_EQ(dlg.shown.size(), 1);
            EXPECT_EQ(dlg.shown[0].text, c.message);
            EXPECT_EQ(dlg.shown[0].title, QString());
            EXPECT_EQ(dlg.shown[0].icon, c.icon);
        }
        EXPECT_EQ(loginState().EmployeeNo, c.employeeNo);
        // A successful login opens the main window once and a failed one not at all; no case ends
        // the program.
        EXPECT_EQ(hooks.opens, c.employeeNo.isEmpty() ? 0 : 1);
        EXPECT_EQ(hooks.ends, 0);
    }
    // nothing was changed by the quotes
    EXPECT_EQ(db::scalar(db::MainConnection(), QStringLiteral("Select Count(*) From 员工档案")).toInt(), 7);
}

TEST_F(LoginWindowTest, SuperUserWithoutEmployees)
{
    TestDb empty;
    // From here on, the settings point at a second database that holds no seeded rows.
    pointSettingsAt(empty);
    // This stale post name must be gone after the super user logs in, leaving every field except
    // the number empty.
    loginState().PostName = QStringLiteral("old");
    press(QStringLiteral("wq"), superUserPassword());
    EXPECT_TRUE(dlg.shown.isEmpty());
    EXPECT_EQ(hooks.opens, 1);
    LoginState expected;
    expected.EmployeeNo = QStringLiteral("超级用户");
    const LoginState &s = loginState();
    EXPECT_EQ(s.EmployeeNo, expected.EmployeeNo);
    for (const QString &v : {s.EmployeeName, s.DeptCode, s.DeptName, s.PostCode, s.PostName, s.DeptCategoryCode,
                             s.DeptCategoryName, s.PostCategoryCode, s.PostCategoryName})
        EXPECT_TRUE(v.isEmpty());
}

TEST_F(LoginWindowTest, OnePostIsTakenDirectlyAndTrimmed)
{
    // The padded number has one open post, so OK takes it at once: no list appears and the window
    // hides.
    press(QStringLiteral(" E005 "), QStringLiteral("pw5"));
    EXPECT_EQ(hooks.opens, 1);
    EXPECT_FALSE(list()->isVisible());
    EXPECT_FALSE(w->isVisible());
    fresh();
    press(QStringLiteral("E001"), QStringLiteral("abc"));
    const LoginState &s = loginState();
    const QStringList got{s.EmployeeNo, s.EmployeeName, s.DeptCode, s.DeptName, s.PostCode,
                          s.PostName, s.DeptCategoryCode, s.DeptCategoryName, s.PostCategoryCode, s.PostCategoryName};
    // E001's stored name and post name carry blanks, and both come out trimmed when the single
    // post is taken.
    EXPECT_EQ(got.join(QLatin1Char('|')), QStringLiteral("E001|张三|D01|工程部|P01|主管|C1|职能部门|K1|管理"));
    EXPECT_EQ(hooks.opens, 2);
}

TEST_F(LoginWindowTest, TwoPostsShowTheListAndWait)
{
    // With two open posts, OK fills the list and waits, so no state is set and the main window
    // does not open yet.
    press(QStringLiteral("E002"), QStringLiteral("pw2"));
    EXPECT_EQ(hooks.opens, 0);
    EXPECT_TRUE(loginState().EmployeeNo.isEmpty());
    ASSERT_TRUE(list()->isVisible());
    EXPECT_TRUE(child<QLabel>("Label2")->isVisible());
    ASSERT_EQ(list()->count(), 2);
    // Each entry is the department name, a blank, the post name as read, and then the main or
    // secondary marker, so the blanks stored around the first post name show in it.
    EXPECT_EQ(list()->item(0)->text(), QStringLiteral("工程部  主管 (主要)"));
    EXPECT_EQ(list()->item(1)->text(), QStringLiteral("青岚湾管理处 专员(兼职)"));
    ASSERT_EQ(w->postChoices().size(), 2);
    EXPECT_EQ(w->postChoices()[0].values.PostName, QStringLiteral(" 主管 ")); // kept as read until taken

    // a second OK empties and rebuilds the list
    press(QStringLiteral("E002"), QStringLiteral("pw2"));
    // The count is still two, not four, after the second OK.
    EXPECT_EQ(list()->count(), 2);
    EXPECT_EQ(w->postChoices().size(), 2);

    // double-click on the second entry takes that post
    QListWidgetItem *second = list()->item(1);
    QApplication::processEvents(); // lets the list lay out its entries
    const QPoint at = list()->visualItemRect(second).center();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at); // a double-click starts as a click
    EXPECT_EQ(hooks.opens, 0);
    // Only the double-click takes the post.
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(hooks.opens, 1);
    EXPECT_EQ(loginState().EmployeeNo, QStringLiteral("E002"));
    // The codes come from the second entry, so the department and post set are those of the
    // secondary post.
    EXPECT_EQ(loginState().DeptCode, QStringLiteral("D02"));
    EXPECT_EQ(loginState().PostCode, QStringLiteral("P02"));
    EXPECT_FALSE(w->isVisible());
}

TEST_F(LoginWindowTest, FailedRetryLeavesNoListToTake)
{
    press(QStringLiteral("E002"), QStringLiteral("pw2"));
    ASSERT_TRUE(list()->isVisible());
    // A failed retry hides and empties the list and clears the choices, so a list left from before
    // cannot be taken after a wrong password.
    press(QStringLiteral("E002"), QStringLiteral("wrong"));
    EXPECT_FALSE(list()->isVisible());
    EXPECT_EQ(list()->count(), 0);
    EXPECT_TRUE(w->postChoices().isEmpty());
}

TEST_F(LoginWindowTest, FocusAndKeys)
{
    // The focus checks need the window to be active, and the wait fails the test if it never
    // becomes active.
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    user()->setFocus();
    // Return in the user field moves the focus to the password field, and Enter there moves it on
    // to OK without pressing it.
    QTest::keyClick(user(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), password());
    QTest::keyClick(password(), Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>("cmdOK"));
    EXPECT_TRUE(dlg.shown.isEmpty()); // Enter moved on, it pressed nothing
    QTest::keyClick(child<QPushButton>("cmdOK"), Qt::Key_Return); // on the button it presses it
    ASSERT_EQ(dlg.shown.size(), 1);
    // Both fields are still empty, so the press shows the empty-user message.
    EXPECT_EQ(dlg.shown[0].text, QStringLiteral("用户名不能为空!"));
    dlg.clear();
    // Tab from OK reaches Cancel.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>("cmdCancel"));

    // moving back into the user name hides a pending post list
    press(QStringLiteral("E002"), QStringLiteral("pw2"));
    ASSERT_TRUE(list()->isVisible());
    user()->setFocus();
    EXPECT_FALSE(list()->isVisible());
    EXPECT_FALSE(child<QLabel>("Label2")->isVisible());

    EXPECT_EQ(hooks.ends, 0);
    // Escape ends the program just as Cancel does, and each adds one to the count of program ends.
    QTest::keyClick(user(), Qt::Key_Escape);
    EXPECT_EQ(hooks.ends, 1);
    child<QPushButton>("cmdCancel")->click();
    EXPECT_EQ(hooks.ends, 2);
}

TEST_F(LoginWindowTest, LayoutInTwips)
{
    // Sizes and rectangles are given in twips and converted with ui::twips, so these checks hold
    // at whatever scale that conversion uses.
    EXPECT_EQ(w->size(), QSize(ui::twips(5115), ui::twips(3420)));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("运营管理"));
    const struct {
        const char *name;
        QRect rect;
    } controls[] = {
        {"TxtUser", ui::twipsRect(2070, 1050, 1755, 254)},  {"txtPassword", ui::twipsRect(2070, 1440, 1755, 254)},
        {"cmdOK", ui::twipsRect(2130, 1860, 746, 300)},      {"cmdCancel", ui::twipsRect(3060, 1860, 746, 300)},
        {"Label1", ui::twipsRect(4260, 600, 750, 300)},      {"List1", ui::twipsRect(2070, 1800, 2895, 930)},
        {"Label2", ui::twipsRect(990, 1785, 1020, 510)},
    };
    for (const auto &c : controls) {
        QWidget *cw = w->findChild<QWidget *>(QString::fromUtf8(c.name));
        ASSERT_NE(cw, nullptr) << c.name;
        // Each named control must sit exactly at its converted rectangle.
        EXPECT_EQ(cw->geometry(), c.rect) << c.name;
    }
    EXPECT_EQ(password()->echoMode(), QLineEdit::Password);
    // OK shows an icon and no text.
    EXPECT_TRUE(child<QPushButton>("cmdOK")->text().isEmpty());
    EXPECT_FALSE(child<QPushButton>("cmdOK")->icon().isNull());
    EXPECT_EQ(child<QLabel>("Label1")->text(), QStringLiteral("V1.0版"));
    EXPECT_EQ(child<QLabel>("Label2")->text(), QStringLiteral("请您选择要登录的岗位"));
    // The list and its label start out hidden.
    EXPECT_FALSE(list()->isVisible());
    EXPECT_FALSE(child<QLabel>("Label2")->isVisible());
}

TEST_F(LoginWindowTest, ConnectionFailureAtOkEndsTheProgram)
{
    db::DbSettings s;
    // The settings name a database file that does not exist in the test folder.
    s.svr = db.dir() + QStringLiteral("/missing.db");
    s.provider = QStringLiteral("SQLite");
    db::writeDbSettings(s);
    press(QStringLiteral("E001"), QStringLiteral("abc"));
    // Two messages appear, an error text and then the failure message, and a failed connection at
    // OK ends the program once.
    ASSERT_EQ(dlg.shown.size(), 2);
    EXPECT_TRUE(dlg.shown[0].text.startsWith(QStringLiteral("错误信息：")));
    EXPECT_EQ(dlg.shown[1].text, QStringLiteral("数据库连接失败!"));
    EXPECT_EQ(hooks.ends, 1);
    EXPECT_EQ(hooks.opens, 0);
}

TEST_F(LoginWindowTest, OtherErrorsAreShownAndTheWindowStays)
{
    // Dropping the assignment table makes the post query fail after the connection has succeeded.
    db.exec(QStringLiteral("Drop Table 岗位员工new"));
    press(QStringLiteral("E001"), QStringLiteral("abc"));
    ASSERT_EQ(dlg.shown.size(), 1);
    // The message starts with a number followed by a blank and names the missing table; in this
    // test the title is test_login.
    const QStringList parts = dlg.shown[0].text.split(QLatin1Char(' '));
    bool numeric = false;
    parts.value(0).toInt(&numeric);
    EXPECT_TRUE(numeric) << dlg.shown[0].text.toStdString();
    EXPECT_TRUE(dlg.shown[0].text.contains(QStringLiteral("岗位员工new"))) << dlg.shown[0].text.toStdString();
    EXPECT_EQ(dlg.shown[0].title, QStringLiteral("test_login"));
    EXPECT_EQ(dlg.shown[0].icon, ui::Icon::Information);
    // This kind of error leaves the window shown and the program running.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(hooks.ends, 0);
    EXPECT_EQ(hooks.opens, 0);
    EXPECT_TRUE(loginState().EmployeeNo.isEmpty());
}

TEST_F(LoginWindowTest, SwitchModeClosesWithoutOpeningTheMainWindow)
{
    // Both the super user and an employee are tried, and each must close the window as accepted
    // with the state set.
    for (const auto &[u, p, expected] :
         {std::tuple{QStringLiteral("wq"), superUserPassword(), QStringLiteral("超级用户")},
          std::tuple{QStringLiteral("E001"), QStringLiteral("abc"), QStringLiteral("E001")}}) {
        fresh();
        user()->setText(QStringLiteral("someone"));
        password()->setText(QStringLiteral("secret"));
        // prepareSwitch sets switch mode and empties the password field before the new login.
        w->prepareSwitch();
        EXPECT_EQ(w->windowMode(), QStringLiteral("切换"));
        EXPECT_TRUE(password()->text().isEmpty());
        press(u, p);
        EXPECT_EQ(loginState().EmployeeNo, expected);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->result(), QDialog::Accepted);
    }
    // No main window is opened by either switch login.
    EXPECT_EQ(hooks.opens, 0);
    // Cancel in switch mode ends the program as well
    fresh();
    w->prepareSwitch();
    child<QPushButton>("cmdCancel")->click();
    EXPECT_EQ(hooks.ends, 1);
}
