/*
 * Exercises connecting end to end: ConnectToDatabase with an empty string (read from the settings
 * file), with a hand-off string, or with one that must be refused, plus direct Connection::open
 * and the central handler that reports a DbError in a dialog. ScriptedDialogs records every
 * message box, so a test can check what the user sees and in what order. TempSettings and TestDb
 * give each test its own settings file and database. Network cases run on loopback: a closed port,
 * a listener that accepts one connection and records the client's first byte, and a UDP responder
 * answering for a named instance on port 1434.
 */
#include "ScriptedDialogs.h"
#include "TestDb.h"

#include "db/Schema.h"
#include "ui/Application.h"
#include "ui/SupportLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace db;
using testing_support::ScriptedDialogs;

namespace {
// A port on 127.0.0.1 that nothing listens on.
quint16 closedPort()
{
    // The socket exists only to reserve a port number long enough to learn it; it never listens.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for any free port, and getsockname then reads back the one it picked.
    a.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd); // bound but never listened: connections are refused
    // Converted from network byte order; the socket is already closed by now, so nothing listens
    // on the returned port.
    return ntohs(a.sin_port);
}
} // namespace

TEST(Connect, AbsentSettingsFailWithBothMessagesInOrder)
{
    testing_support::TempSettings settings;
    ScriptedDialogs dlg;
    // No string is passed and TempSettings holds no values, so the string is built from empty
    // settings. The open fails and exactly two dialogs follow, each under its own title: first the
    // driver's reason after a fixed prefix, then the general connection-failed notice.
    EXPECT_FALSE(ConnectToDatabase(QString(), QString()));
    // ConnectionString() keeps the string that was tried even though the open failed.
    EXPECT_EQ(ConnectionString(), QStringLiteral("Provider=SQLOLEDB.1;Password=;Persist Security Info=False;User ID=;"
                                                 "Initial Catalog='';Data Source=''"));
    ASSERT_EQ(dlg.shown.size(), 2);
    EXPECT_TRUE(dlg.shown[0].text.startsWith(QStringLiteral("错误信息：")));
    EXPECT_EQ(dlg.shown[0].title, QStringLiteral("信息文本"));
    EXPECT_EQ(dlg.shown[1].text, QStringLiteral("数据库连接失败!"));
    EXPECT_EQ(dlg.shown[1].title, QStringLiteral("连接提示"));
    // A failed connect leaves the main connection closed, not half-open.
    EXPECT_FALSE(MainConnection().isOpen());
}

TEST(Connect, ClosedPortThroughFreeTdsFailsFast)
{
    ScriptedDialogs dlg;
    // The port goes in the 'host,port' form inside the quoted Data Source. A loopback port with no
    // listener refuses the connection at once, so the test does not wait out a timeout.
    const QString cs = QStringLiteral("Provider=SQLOLEDB.1;Password=x;Persist Security Info=False;User ID=sa;"
                                      "Initial Catalog='wy';Data Source='127.0.0.1,%1'").arg(closedPort());
    EXPECT_FALSE(ConnectToDatabase(cs, QString()));
    // Even on failure, the hand-off string is recorded as given, not rebuilt from the settings.
    EXPECT_EQ(ConnectionString(), cs);
    ASSERT_EQ(dlg.messages().size(), 2);
    // The first dialog must carry more than the prefix: the assertion below compares lengths.
    EXPECT_TRUE(dlg.messages()[0].startsWith(QStringLiteral("错误信息：")));
    // the driver's own reason reaches the user, not a blank
    EXPECT_GT(dlg.messages()[0].size(), QStringLiteral("错误信息：").size()) << dlg.messages()[0].toStdString();
}

TEST(Connect, SecondConnectReplacesTheFirst)
{
    ScriptedDialogs dlg;
    testing_support::TestDb a;
    testing_support::TestDb b;
    // The row goes in before either connect call, and only b's database shows it later, so this
    // execute reaches b's database.
    execute(QStringLiteral("Insert Into 设置管理处 (GYD_DH) Values ('only-in-b')"));
    ASSERT_TRUE(ConnectToDatabase(a.connectionString(), QString()));
    // The handle taken now is compared with the one after the second connect. A different object
    // shows that the first connection was replaced, not reopened.
    auto first = mainConnectionHandle();
    EXPECT_EQ(Query(QStringLiteral("Select * From 设置管理处")).size(), 0);
    ASSERT_TRUE(ConnectToDatabase(b.connectionString(), QString()));
    EXPECT_NE(first.get(), mainConnectionHandle().get());
    EXPECT_EQ(ConnectionString(), b.connectionString());
    // The same query now counts b's single row, so queries follow the replacement connection.
    EXPECT_EQ(Query(QStringLiteral("Select * From 设置管理处")).size(), 1);
    // Successful connects show no dialog at all.
    EXPECT_TRUE(dlg.shown.isEmpty());
    // a failed connect leaves an unopened connection in place
    EXPECT_FALSE(ConnectToDatabase(QStringLiteral("Provider=SQLite;Data Source='/nonexistent/x.db'"), QString()));
    EXPECT_FALSE(MainConnection().isOpen());
    // Queries through the unopened main connection throw DbError rather than reaching b's
    // database.
    EXPECT_THROW(Query(QStringLiteral("Select 1")), DbError);
}

TEST(Connect, OdbcHandOffToSqliteIsRefusedWithTheFormThatWorks)
{
    // The SQLite ODBC driver cannot compare the schema's text columns (their collation is registered
    // only on the embedded path): the first query would fail, so the open is refused and says why.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("odbc.db"));
    // The file gets the schema through the embedded path, so the ODBC open has a real database to
    // be refused on.
    createEmbeddedDatabase(file);
    // Byte snapshot taken before the ODBC attempt. Comparing it afterwards shows that the refused
    // open wrote nothing to the file.
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    Connection c;
    try {
        // Connection::open reports refusal by throwing DbError. Reaching the next line means the
        // string was accepted.
        c.open(QStringLiteral("Driver={SQLite3};Database=") + file);
        ADD_FAILURE() << "an ODBC string for the SQLite driver was opened";
    } catch (const DbError &e) {
        // The description names the embedded form, so the user learns which string would work.
        EXPECT_TRUE(e.description().contains(QStringLiteral("Provider=SQLite;Data Source="))) << e.description().toStdString();
    }
    // After a refused open the object stays closed, and the same object is reused for the embedded
    // open below.
    EXPECT_FALSE(c.isOpen());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // the embedded form of the same file opens and compares texts as the server does
    c.open(embeddedConnectionString(file));
    // A text parameter compared with a text column runs without error here, and no row matches.
    EXPECT_EQ(scalar(c, QStringLiteral("Select Count(*) From 设置管理处 Where GYD_DH = ?"), {QStringLiteral("x")}).toInt(), 0);
}

TEST(CentralHandler, ReportsNumberAndDescriptionAndKeepsRunning)
{
    ScriptedDialogs dlg;
    QPushButton button;
    int after = 0;
    // guarded wraps the slot so that an exception thrown inside it becomes one dialog instead of
    // leaving the signal emission. The slot connected next still runs, as after == 1 shows.
    QObject::connect(&button, &QPushButton::clicked, &button, ui::guarded([] {
        // The table does not exist, so building this Query throws DbError when the button is
        // clicked.
        Query q(QStringLiteral("Select * From 不存在的表"));
    }));
    QObject::connect(&button, &QPushButton::clicked, &button, [&] { ++after; });
    // The database is set up after the connections but before the click, which is when the query
    // runs.
    testing_support::TestDb t;
    button.click();
    ASSERT_EQ(dlg.messages().size(), 1);
    EXPECT_TRUE(dlg.messages()[0].contains(QStringLiteral("不存在的表")));
    // The message joins the error number and the description with a space, the same form checked
    // exactly for the event case below.
    EXPECT_TRUE(dlg.messages()[0].contains(QLatin1Char(' ')));
    EXPECT_EQ(after, 1);

    // the last resort: an exception thrown while an event is delivered
    struct Thrower : QObject {
        // Every event delivered to this object throws, so the exception leaves event delivery
        // itself rather than a guarded slot.
        bool event(QEvent *) override { throw DbError(42, QStringLiteral("坏了")); }
    } thrower;
    QEvent ev(QEvent::User);
    // sendEvent delivers synchronously. The test going on afterwards shows that the exception was
    // handled during delivery, and the second dialog reads "42", a space, then the description.
    QCoreApplication::sendEvent(&thrower, &ev);
    ASSERT_EQ(dlg.messages().size(), 2);
    EXPECT_EQ(dlg.messages()[1], QStringLiteral("42 坏了"));
}

namespace {
// A TCP listener on 127.0.0.1 that accepts one connection in its own thread (the open blocks the
// test's thread), records the first byte the client sent and closes, so the client fails at once.
class OneShotListener {
public:
    // Binding to port 0 lets the kernel choose. listen() runs before the thread starts, so a
    // client that connects at once is queued, with a backlog of 4, even before accept is reached.
    OneShotListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_fd, 4);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        // The thread waits up to 20 s for a client and up to 5 s for its first byte. The
        // connection is closed whatever arrives, so the client's open fails promptly.
        m_thread = std::thread([this] {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0)
                return;
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return;
            // Only one accept ever happens, so the count is 0 or 1.
            m_connections = 1;
            unsigned char b = 0;
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, 5000) > 0 && ::recv(c, &b, 1, 0) == 1)
                m_firstByte = b;
            ::close(c);
        });
    }
    // Joining before closing the listening socket keeps the thread from polling a closed
    // descriptor.
    ~OneShotListener()
    {
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
    }
    quint16 port() const { return m_port; }
    // Joins first, so the value is final. With no client, this returns only after the 20 s poll
    // runs out. Call it before firstByte(), which does not join.
    int connections()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_connections;
    }
    int firstByte() const { return m_firstByte; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    // Atomic because the listener thread writes both values and the test's thread reads them; -1
    // in m_firstByte means no byte arrived.
    std::atomic<int> m_connections{0};
    std::atomic<int> m_firstByte{-1};
};
} // namespace

TEST(Connect, ThePortNamedInTheSettingsIsTheOneConnectedTo)
{
    // written by hand as the README shows it; QSettings would have read "127.0.0.1,port" as a list
    testing_support::TempSettings settings;
    OneShotListener listener;
    QFile f(settingsFilePath());
    // The folder is created first, since opening a QFile for writing does not create missing
    // directories.
    QDir().mkpath(QFileInfo(f).absolutePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The password holds a comma as well as the server value; both must stay single strings.
    f.write(QStringLiteral("[DBConfig]\nSvr=127.0.0.1,%1\nUID=opsuser\nPWD=p,w\nDBname=WYGL\n").arg(listener.port()).toUtf8());
    f.close();

    ScriptedDialogs dlg;
    // The open fails because the listener hangs up; what matters here is where the client
    // connected.
    EXPECT_FALSE(ConnectToDatabase(QString(), QString()));
    EXPECT_TRUE(ConnectionString().endsWith(QStringLiteral("Data Source='127.0.0.1,%1'").arg(listener.port())))
        << ConnectionString().toStdString();
    // One connection on the listener's port shows that the port from Svr was used, not the
    // default.
    EXPECT_EQ(listener.connections(), 1);
    // the client spoke TDS to it: a pre-login packet comes first
    EXPECT_EQ(listener.firstByte(), 0x12);
    EXPECT_EQ(dlg.messages().size(), 2);
}

TEST(Connect, NamedInstanceReachesTheDriverAsSuch)
{
    const DriverSpec d = mapConnectionString(buildConnectionString(
        {QStringLiteral("dbserver\\SQLEXPRESS"), QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("WYGL"), {}}));
    ASSERT_TRUE(d.error.isEmpty());
    // Read back from the ODBC string, the server value keeps its backslash and instance name.
    EXPECT_EQ(parseConnectionString(d.databaseName).value(QStringLiteral("server")), QStringLiteral("dbserver\\SQLEXPRESS"));
    EXPECT_TRUE(d.databaseName.contains(QStringLiteral(";SERVER=dbserver\\SQLEXPRESS;"))) << d.databaseName.toStdString();
    // the instance's port is the server's to give: none is named
    EXPECT_FALSE(d.databaseName.contains(QStringLiteral("PORT="))) << d.databaseName.toStdString();
}

TEST(Connect, ThePortMustBeANumber)
{
    QTemporaryDir dir;
    const QString planted = dir.filePath(QStringLiteral("planted.db"));
    struct Case {
        QString source;
        QString port;   // empty: refused
    };
    // Refused: keys appended after the port, 0, anything above 65535, a sign, letters, nothing
    // after the comma, or a second comma. Accepted: surrounding spaces are trimmed, 65535 is the
    // top value, and 01444 becomes 1444.
    const Case cases[] = {
        {QStringLiteral("h,1;DRIVER={SQLite3};Database=") + planted, {}},
        {QStringLiteral("h,1433;Database=x"), {}},
        {QStringLiteral("h,0"), {}},
        {QStringLiteral("h,65536"), {}},
        {QStringLiteral("h,-1"), {}},
        {QStringLiteral("h,+1444"), {}},
        {QStringLiteral("h,14a4"), {}},
        {QStringLiteral("h,"), {}},
        {QStringLiteral("h,1444,1"), {}},
        {QStringLiteral("h, 1444 "), QStringLiteral("1444")},
        {QStringLiteral("h,65535"), QStringLiteral("65535")},
        {QStringLiteral("h,01444"), QStringLiteral("1444")},
    };
    for (const Case &c : cases) {
        const QString cs = buildConnectionString({c.source, QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("WYGL"), {}});
        const DriverSpec d = mapConnectionString(cs);
        // A refused source leaves databaseName empty, so no driver is ever given a string to open.
        if (c.port.isEmpty()) {
            EXPECT_FALSE(d.error.isEmpty()) << c.source.toStdString() << " gave " << d.databaseName.toStdString();
            EXPECT_TRUE(d.databaseName.isEmpty());
        } else {
            EXPECT_TRUE(d.error.isEmpty()) << c.source.toStdString();
            EXPECT_EQ(parseConnectionString(d.databaseName).value(QStringLiteral("port")), c.port);
        }
    }
    // refused before any driver is asked: nothing was created through another driver
    ScriptedDialogs dlg;
    // The first case again, through ConnectToDatabase, where the text after the port would name
    // the SQLite driver and a file.
    EXPECT_FALSE(ConnectToDatabase(QStringLiteral("Provider=SQLOLEDB.1;Password=x;User ID=sa;Initial Catalog='wy';"
                                                  "Data Source='h,1;DRIVER={SQLite3};Database=") + planted + QStringLiteral("'"),
                                   QString()));
    // The SQLite driver would create a missing file on open, so the file's absence shows that the
    // refusal came before any driver was asked.
    EXPECT_FALSE(QFileInfo::exists(planted));
    ASSERT_EQ(dlg.messages().size(), 2);
    EXPECT_TRUE(dlg.messages()[0].contains(QStringLiteral("端口"))) << dlg.messages()[0].toStdString();
}

TEST(Connect, ARefusedPortShowsNothingThatFollowsIt)
{
    // a password typed after the port, in the settings or in a hand-off
    const QString cases[] = {
        buildConnectionString({QStringLiteral("127.0.0.1,1;PWD=topsecret"), QStringLiteral("sa"), QStringLiteral("pw"),
                               QStringLiteral("WYGL"), {}}),
        QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Initial Catalog='wy';Data Source='127.0.0.1,1;Password=topsecret'"),
        QStringLiteral("Provider=SQLOLEDB.1;Data Source='127.0.0.1,1 Password topsecret and more'"),
    };
    // Earlier entries are removed, so the log read at the end holds only these three attempts.
    QFile::remove(ui::supportLogPath());
    for (const QString &cs : cases) {
        SCOPED_TRACE(cs.toStdString());
        ScriptedDialogs scripted;
        // The logging wrapper passes each message on to scripted and also writes it to the support
        // log checked after the loop.
        ui::LoggingDialogs logging(&scripted);
        ui::setDialogs(&logging);
        EXPECT_FALSE(ConnectToDatabase(cs, QString()));
        // The wrapper is taken out before it is destroyed at the end of the iteration.
        ui::setDialogs(&scripted);
        ASSERT_FALSE(scripted.messages().isEmpty());
        // The message quotes the port only up to its first non-digit, "1", and never the text
        // after it.
        EXPECT_TRUE(scripted.messages()[0].contains(QStringLiteral("服务器端口无效：1"))) << scripted.messages()[0].toStdString();
        for (const QString &m : scripted.messages())
            EXPECT_FALSE(m.contains(QStringLiteral("topsecret"))) << m.toStdString();
    }
    QFile log(ui::supportLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("服务器端口无效")) << logged.toStdString();
    // The password after the port reaches neither the dialogs nor the log file.
    EXPECT_FALSE(logged.contains("topsecret")) << logged.toStdString();
}

TEST(Connect, OdbcStringForAMissingSqliteFileIsRefused)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    const QString other = dir.filePath(QStringLiteral("other.db"));
    createEmbeddedDatabase(other);
    // Refused for a missing file whether it is named plainly, in braces, by a second Database key
    // after an existing file, or not named at all; the last case names an existing file in braces,
    // which the driver would take literally.
    const QString strings[] = {
        QStringLiteral("Driver={SQLite3};Database=") + missing,
        QStringLiteral("Driver={SQLite3};Database={") + missing + QStringLiteral("}"),
        QStringLiteral("Driver={SQLite3};Database=") + other + QStringLiteral(";Database=") + missing,
        QStringLiteral("Driver={SQLite3}"),
        // the driver reads no braces: it would look for a file named "{...}"
        QStringLiteral("Driver={SQLite3};Database={") + other + QStringLiteral("}"),
    };
    for (const QString &cs : strings) {
        ScriptedDialogs dlg;
        EXPECT_FALSE(ConnectToDatabase(cs, QString())) << cs.toStdString();
        // Checked after every attempt: a driver that opened the path would have created it.
        EXPECT_FALSE(QFileInfo::exists(missing)) << cs.toStdString();
        ASSERT_EQ(dlg.messages().size(), 2);
        EXPECT_TRUE(dlg.messages()[0].contains(QStringLiteral("数据库文件不存在"))) << dlg.messages()[0].toStdString();
    }
    // Only the prepared file remains: no missing.db and no file named with braces.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("other.db")});
    // an existing file is refused too, for the driver's lack of the server's text comparison
    ScriptedDialogs dlg;
    EXPECT_FALSE(ConnectToDatabase(QStringLiteral("Driver={SQLite3};Database=") + other, QString()));
    ASSERT_EQ(dlg.messages().size(), 2);
    // The refusal of an existing file names the embedded form instead of a missing file.
    EXPECT_TRUE(dlg.messages()[0].contains(QStringLiteral("Provider=SQLite"))) << dlg.messages()[0].toStdString();
}

TEST(Connect, NamedInstanceIsAskedForAndItsPortConnectedTo)
{
    // SQL Server's browser service answers on UDP 1434 with the instance's TCP port.
    const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(1434);
    // The responder must own 1434 on loopback, where the client sends its instance query; if
    // another process holds that port, the test is skipped.
    if (::bind(udp, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(udp);
        GTEST_SKIP() << "UDP port 1434 is taken on this machine";
    }
    OneShotListener listener;
    std::string asked;
    // Stands in for the browser service. It waits up to 10 s for one datagram starting with 0x04,
    // takes the rest as the instance name, and answers once.
    std::thread browser([&] {
        pollfd p{udp, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            return;
        char buf[512];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(udp, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
        if (n <= 1 || buf[0] != 0x04)
            return;
        asked.assign(buf + 1, size_t(n - 1));
        asked = asked.c_str();   // up to the terminating zero, if any
        // The reply names the instance that was asked for and gives the listener's port as its tcp
        // value, so a client that follows the reply lands on the listener.
        const QByteArray data = QStringLiteral("ServerName;DBSERVER;InstanceName;%1;IsClustered;No;Version;15.0.2000.5;tcp;%2;;")
                                    .arg(QString::fromStdString(asked))
                                    .arg(listener.port())
                                    .toLatin1();
        // Reply framing: a 0x05 byte, then the body length as two bytes with the low byte first,
        // then the body. A 100-byte body gives 0x64, 0x00.
        QByteArray reply(1, char(0x05));
        reply.append(char(data.size() & 0xff)).append(char(data.size() >> 8)).append(data);
        ::sendto(udp, reply.constData(), size_t(reply.size()), 0, reinterpret_cast<sockaddr *>(&from), len);
    });

    // the instance as the README writes it in the settings
    testing_support::TempSettings settings;
    QFile f(settingsFilePath());
    QDir().mkpath(QFileInfo(f).absolutePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // No port follows the instance, so the client has to ask the browser for it.
    f.write("[DBConfig]\nSvr=127.0.0.1\\OPSINST\nUID=sa\nPWD=x\nDBname=wy\n");
    f.close();
    ScriptedDialogs dlg;
    EXPECT_FALSE(ConnectToDatabase(QString(), QString()));
    EXPECT_TRUE(ConnectionString().endsWith(QStringLiteral("Data Source='127.0.0.1\\OPSINST'")))
        << ConnectionString().toStdString();
    // Joined before asked is read, since the browser thread writes it.
    browser.join();
    ::close(udp);
    EXPECT_EQ(asked, "OPSINST");
    // The client connected to the port from the browser's reply.
    EXPECT_EQ(listener.connections(), 1);
}
