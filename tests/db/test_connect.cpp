#include "ScriptedDialogs.h"
#include "TestDb.h"

#include "db/Schema.h"
#include "ui/Application.h"

#include <QPushButton>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace db;
using testing_support::ScriptedDialogs;

namespace {
// A port on 127.0.0.1 that nothing listens on.
quint16 closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd); // bound but never listened: connections are refused
    return ntohs(a.sin_port);
}
} // namespace

TEST(Connect, AbsentSettingsFailWithBothMessagesInOrder)
{
    testing_support::TempSettings settings;
    ScriptedDialogs dlg;
    EXPECT_FALSE(ConnectToDatabase(QString(), QString()));
    EXPECT_EQ(ConnectionString(), QStringLiteral("Provider=SQLOLEDB.1;Password=;Persist Security Info=False;User ID=;"
                                                 "Initial Catalog='';Data Source=''"));
    ASSERT_EQ(dlg.shown.size(), 2);
    EXPECT_TRUE(dlg.shown[0].text.startsWith(QStringLiteral("错误信息：")));
    EXPECT_EQ(dlg.shown[0].title, QStringLiteral("信息文本"));
    EXPECT_EQ(dlg.shown[1].text, QStringLiteral("数据库连接失败!"));
    EXPECT_EQ(dlg.shown[1].title, QStringLiteral("连接提示"));
    EXPECT_FALSE(MainConnection().isOpen());
}

TEST(Connect, ClosedPortThroughFreeTdsFailsFast)
{
    ScriptedDialogs dlg;
    const QString cs = QStringLiteral("Provider=SQLOLEDB.1;Password=x;Persist Security Info=False;User ID=sa;"
                                      "Initial Catalog='wy';Data Source='127.0.0.1,%1'").arg(closedPort());
    EXPECT_FALSE(ConnectToDatabase(cs, QString()));
    EXPECT_EQ(ConnectionString(), cs);
    ASSERT_EQ(dlg.messages().size(), 2);
    EXPECT_TRUE(dlg.messages()[0].startsWith(QStringLiteral("错误信息：")));
    // the driver's own reason reaches the user, not a blank
    EXPECT_GT(dlg.messages()[0].size(), QStringLiteral("错误信息：").size()) << dlg.messages()[0].toStdString();
}

TEST(Connect, SecondConnectReplacesTheFirst)
{
    ScriptedDialogs dlg;
    testing_support::TestDb a;
    testing_support::TestDb b;
    execute(QStringLiteral("Insert Into 设置管理处 (GYD_DH) Values ('only-in-b')"));
    ASSERT_TRUE(ConnectToDatabase(a.connectionString(), QString()));
    auto first = mainConnectionHandle();
    EXPECT_EQ(Query(QStringLiteral("Select * From 设置管理处")).size(), 0);
    ASSERT_TRUE(ConnectToDatabase(b.connectionString(), QString()));
    EXPECT_NE(first.get(), mainConnectionHandle().get());
    EXPECT_EQ(ConnectionString(), b.connectionString());
    EXPECT_EQ(Query(QStringLiteral("Select * From 设置管理处")).size(), 1);
    EXPECT_TRUE(dlg.shown.isEmpty());
    // a failed connect leaves an unopened connection in place
    EXPECT_FALSE(ConnectToDatabase(QStringLiteral("Provider=SQLite;Data Source='/nonexistent/x.db'"), QString()));
    EXPECT_FALSE(MainConnection().isOpen());
    EXPECT_THROW(Query(QStringLiteral("Select 1")), DbError);
}

TEST(Connect, OdbcPluginRunsParameterisedCjkQuery)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("odbc.db"));
    createEmbeddedDatabase(file);
    Connection c;
    c.open(QStringLiteral("Driver={SQLite3};Database=") + file);
    EXPECT_EQ(c.database().driverName(), QStringLiteral("QODBC"));
    // the schema's text columns compare through a collation only the embedded path registers
    execute(c, QStringLiteral("Create Table 员工 (工号 TEXT, 姓名 TEXT)"));
    execute(c, QStringLiteral("Insert Into 员工 (工号, 姓名) Values (?, ?)"), {QStringLiteral("E01"), QStringLiteral("青岚湾·张三")});
    Query q(c, QStringLiteral("Select 姓名 From 员工 Where 工号 = N'E01' And 姓名 = ?"), {QStringLiteral("青岚湾·张三")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), QStringLiteral("青岚湾·张三"));
}

TEST(CentralHandler, ReportsNumberAndDescriptionAndKeepsRunning)
{
    ScriptedDialogs dlg;
    QPushButton button;
    int after = 0;
    QObject::connect(&button, &QPushButton::clicked, &button, ui::guarded([] {
        Query q(QStringLiteral("Select * From 不存在的表"));
    }));
    QObject::connect(&button, &QPushButton::clicked, &button, [&] { ++after; });
    testing_support::TestDb t;
    button.click();
    ASSERT_EQ(dlg.messages().size(), 1);
    EXPECT_TRUE(dlg.messages()[0].contains(QStringLiteral("不存在的表")));
    EXPECT_TRUE(dlg.messages()[0].contains(QLatin1Char(' ')));
    EXPECT_EQ(after, 1);

    // the last resort: an exception thrown while an event is delivered
    struct Thrower : QObject {
        bool event(QEvent *) override { throw DbError(42, QStringLiteral("坏了")); }
    } thrower;
    QEvent ev(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &ev);
    ASSERT_EQ(dlg.messages().size(), 2);
    EXPECT_EQ(dlg.messages()[1], QStringLiteral("42 坏了"));
}
