/*
 * Tests the command-line hand-off. parseLaunchHandoff splits a line into three fields separated by
 * 【】, the first of which holds ten values separated by {}, and LoginWindow::start then either
 * opens the main window from those values or falls back to the normal login. start returns false
 * when it takes the hand-off and true when the login window stays for the user. Before each test
 * the fixture seeds the organisation, points the settings at the test database and clears the
 * shared login state; LoginHooks counts main-window opens and program ends, and ScriptedDialogs
 * records each message shown.
 */
#include "LoginTestSupport.h"
#include "OrgFixture.h"
#include "ScriptedDialogs.h"
#include "TestDb.h"

#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "login/LaunchHandoff.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace login;
using namespace testing_support;

namespace {
// Joins the login values and the connection string into a command line, with a fixed third field.
QString handoff(const QString &loginValues, const QString &connection)
{
    return loginValues + QStringLiteral("【】") + connection + QStringLiteral("【】x");
}
// Ten values in field order: employee number and name, department code and name, post code and
// name, department category code and name, and post category code and name. These match E002's
// secondary post in the seeded data.
const QString kE002 = QStringLiteral("E002{}李四{}D02{}青岚湾管理处{}P02{}专员{}C2{}管理处{}K2{}职能");
} // namespace

TEST(HandoffParse, ShapesOfTheCommandLine)
{
    const HandoffParse ok = parseLaunchHandoff(
        QStringLiteral("E0012{}张三{}D01{}工程部{}P05{}主管{}C1{}职能{}K2{}管理【】Provider=SQLOLEDB.1;Password=p【】x"));
    ASSERT_TRUE(ok.valid);
    const LoginState &s = ok.handoff.state;
    const QStringList got{s.EmployeeNo, s.EmployeeName, s.DeptCode, s.DeptName, s.PostCode,
                          s.PostName, s.DeptCategoryCode, s.DeptCategoryName, s.PostCategoryCode, s.PostCategoryName};
    // The values land in LoginState in the same order in which they appear on the line.
    EXPECT_EQ(got.join(QLatin1Char('|')), QStringLiteral("E0012|张三|D01|工程部|P05|主管|C1|职能|K2|管理"));
    EXPECT_EQ(ok.handoff.connectionString, QStringLiteral("Provider=SQLOLEDB.1;Password=p"));
    EXPECT_EQ(ok.handoff.thirdField, QStringLiteral("x"));

    // values are taken as they are
    const HandoffParse padded = parseLaunchHandoff(QStringLiteral(" E1 {}a{}b{}c{}d{}e{}f{}g{}h{}i 【】【】"));
    ASSERT_TRUE(padded.valid);
    EXPECT_EQ(padded.handoff.state.EmployeeNo, QStringLiteral(" E1 "));
    EXPECT_EQ(padded.handoff.state.PostCategoryName, QStringLiteral("i "));
    // Two 【】 with nothing after them still make three fields, and the empty second field gives an
    // empty connection string.
    EXPECT_TRUE(padded.handoff.connectionString.isEmpty());

    // These are refused: a single field, two fields, only nine values, three empty fields, and
    // braces with no 【】. Each refusal must also carry an error text.
    for (const char *bad : {"E1", "x【】y", "E1{}a{}b{}c{}d{}e{}f{}g{}h【】cs【】x", "【】【】", "{}{}{}"}) {
        const HandoffParse r = parseLaunchHandoff(QString::fromUtf8(bad));
        EXPECT_FALSE(r.valid) << bad;
        EXPECT_FALSE(r.error.isEmpty()) << bad;
    }
}

class HandoffTest : public ::testing::Test {
protected:
    TempSettings settings;
    ScriptedDialogs dlg;
    TestDb db;
    LoginHooks hooks;
    void SetUp() override
    {
        seedOrganisation(db);
        pointSettingsAt(db);
        // The login state is shared between tests, so it is cleared here so that a value left by
        // an earlier test cannot make a check pass.
        loginState().clear();
    }
};

TEST_F(HandoffTest, ValidHandoffOpensTheMainWindowWithoutShowingTheLogin)
{
    LoginWindow w;
    // the connection string of field 2, not the settings: point the settings elsewhere
    db::writeDbSettings({});
    // The blank added after the last value checks that the values are kept untrimmed; the false
    // result means the hand-off was taken and the window was never shown.
    EXPECT_FALSE(w.start(handoff(kE002 + QStringLiteral(" "), db.connectionString())));
    EXPECT_EQ(hooks.opens, 1);
    EXPECT_TRUE(dlg.shown.isEmpty()) << dlg.lastText().toStdString();
    // The hand-off's connection string becomes the program's current one, even though the settings
    // now name no database.
    EXPECT_EQ(db::ConnectionString(), db.connectionString());
    EXPECT_EQ(loginState().EmployeeNo, QStringLiteral("E002"));
    EXPECT_EQ(loginState().PostCode, QStringLiteral("P02"));
    EXPECT_EQ(loginState().PostCategoryName, QStringLiteral("职能 ")); // untrimmed
    EXPECT_FALSE(w.isVisible());
    // The dialog ends accepted even though it was never shown.
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(HandoffTest, EmptyConnectionFieldUsesTheSettings)
{
    LoginWindow w;
    // With an empty second field, start connects using the string built from the stored settings.
    EXPECT_FALSE(w.start(handoff(kE002, QString())));
    EXPECT_EQ(hooks.opens, 1);
    EXPECT_EQ(db::ConnectionString(), db::buildConnectionString(db::readDbSettings()));
    EXPECT_TRUE(db::MainConnection().isOpen());
    EXPECT_EQ(loginState().DeptName, QStringLiteral("青岚湾管理处"));
}

TEST_F(HandoffTest, RefusedHandoffsFallBackToTheLogin)
{
    struct Case {
        const char *what;
        QString commandLine;
        QString messageContains;
    };
    // Each message must contain the given text; for the last four cases this is the employee
    // number, or the marker, that was refused.
    const Case cases[] = {
        {"too few fields", QStringLiteral("E002{}李四【】cs"), QStringLiteral("三段")},
        {"too few values", handoff(QStringLiteral("E002{}李四{}D02"), QString()), QStringLiteral("十项")},
        {"unknown employee",
         handoff(QStringLiteral("E999{}谁{}D02{}青岚湾管理处{}P02{}专员{}C2{}管理处{}K2{}职能"), QString()),
         QStringLiteral("E999")},
        {"left employee",
         handoff(QStringLiteral("E003{}王五{}D01{}工程部{}P01{}主管{}C1{}职能部门{}K1{}管理"), QString()),
         QStringLiteral("E003")},
        {"post in another department",
         handoff(QStringLiteral("E002{}李四{}D01{}工程部{}P02{}专员{}C1{}职能部门{}K2{}职能"), QString()),
         QStringLiteral("E002")},
        {"super user marker", handoff(QStringLiteral("超级用户{}{}{}{}{}{}{}{}{}"), QString()),
         QStringLiteral("超级用户")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole loop, so the dialogs, the state and the open count are
        // reset for each case.
        dlg.clear();
        loginState().clear();
        hooks.opens = 0;
        LoginWindow w;
        // true means the hand-off was refused and the window stays; the main window does not open
        // and the program does not end.
        EXPECT_TRUE(w.start(c.commandLine));
        EXPECT_EQ(hooks.opens, 0);
        EXPECT_EQ(hooks.ends, 0);
        EXPECT_TRUE(loginState().EmployeeNo.isEmpty());
        ASSERT_EQ(dlg.shown.size(), 1);
        EXPECT_TRUE(dlg.shown[0].text.contains(c.messageContains)) << dlg.shown[0].text.toStdString();
        EXPECT_EQ(dlg.shown[0].title, QStringLiteral("系统提示"));
        // the normal login still works afterwards
        w.findChild<QLineEdit *>(QStringLiteral("TxtUser"))->setText(QStringLiteral("E001"));
        w.findChild<QLineEdit *>(QStringLiteral("txtPassword"))->setText(QStringLiteral("abc"));
        w.login();
        EXPECT_EQ(hooks.opens, 1);
        EXPECT_EQ(loginState().EmployeeNo, QStringLiteral("E001"));
    }
}

TEST_F(HandoffTest, FailedConnectionShowsBothMessagesAndKeepsTheLogin)
{
    LoginWindow w;
    // A path that cannot exist makes the connection fail. The window stays and shows an error and
    // then the failure message, and the program is not ended.
    EXPECT_TRUE(w.start(handoff(kE002, QStringLiteral("Provider=SQLite;Data Source='/nonexistent/x.db'"))));
    ASSERT_EQ(dlg.shown.size(), 2);
    EXPECT_EQ(dlg.shown[0].title, QStringLiteral("信息文本"));
    EXPECT_EQ(dlg.shown[1].text, QStringLiteral("数据库连接失败!"));
    EXPECT_EQ(hooks.opens, 0);
    EXPECT_EQ(hooks.ends, 0);
    EXPECT_TRUE(loginState().EmployeeNo.isEmpty());
}
