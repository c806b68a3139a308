// A first start as a new user meets it: no settings, the program says so and offers the connection dialog,
// which tests the connection and writes the settings; then the login works. Once settings exist, a failed
// connection gives the two connection messages as before.
#include "ClientDriver.h"
#include "OrgFixture.h"
#include "ScriptedDialogs.h"
#include "TestDb.h"

#include "ClientStart.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/Schema.h"
#include "login/ConnectionDialog.h"
#include "login/LoginWindow.h"
#include "login/ProgramEnd.h"
#include "mainwin/MainWindow.h"
#include "ui/SupportLog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace e2e;

namespace {

// End-to-end tests that build a client::Client with an empty argument list and drive its start
// through scripted dialogs. ScriptedDialogs feeds queued yes/no answers to questions in order and
// records what is shown, with kind, title and text. whenModal runs a callback inside the
// connection dialog while it is open modally, so it must be registered before the Client is built.
// SetUp gives each FirstStart test a fresh embedded database file in a temporary directory, and an
// end-program hook that only counts calls, so a test can assert how often the program would have
// ended. child() finds a named widget and adds a test failure naming it when the widget is absent.
template <class T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Returns an empty string when the file cannot be opened, so a missing log makes the later
// contains() checks fail instead of throwing.
QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A port on 127.0.0.1 where nothing listens: a server connection fails at once.
quint16 closedPort()
{
    // Binding to port 0 lets the system pick a free port, and getsockname reads back which one it
    // picked. Closing the socket frees the port again, and no listener is left on it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);   // bound but never listened: connections are refused
    // sin_port is in network byte order, so ntohs turns it into the number that goes into the
    // "host,port" server text.
    return ntohs(a.sin_port);
}

class FirstStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every program end now increments m_ends instead. The hook it replaces is kept so
        // TearDown can restore it.
        m_oldHook = login::setEndProgramHook([this](int) { ++m_ends; });
        m_database = m_dir.filePath(QStringLiteral("ops.db"));
        // Each test gets its own database file under m_dir, and the file is removed when the
        // QTemporaryDir goes away.
        db::createEmbeddedDatabase(m_database);
    }
    void TearDown() override
    {
        login::setEndProgramHook(m_oldHook);
        // Closes the shared main connection so the next test does not start with a connection left
        // open against a deleted database.
        db::MainConnection().close();
    }
    void pressLogin(login::LoginWindow *lw, const QString &user, const QString &password)
    {
        retype(child<QLineEdit>(lw, "TxtUser"), user);
        retype(child<QLineEdit>(lw, "txtPassword"), password);
        click(child<QPushButton>(lw, "cmdOK"));
    }

    testing_support::TempSettings m_settings;
    testing_support::ScriptedDialogs m_dialogs;
    QTemporaryDir m_dir;
    QString m_database;
    login::EndProgramHook m_oldHook;
    // Counts calls of the end-program hook: 0 means the program stayed open, and 1 means one end
    // was requested.
    int m_ends = 0;
};

TEST_F(FirstStart, NoSettingsLeadsThroughTheDialogToAWorkingLogin)
{
    ASSERT_FALSE(QFile::exists(db::settingsFilePath()));
    // The one queued answer is consumed by the first question, which here is the offer to set up
    // the connection now.
    m_dialogs.answers << true;   // 现在设置数据库连接吗？
    QStringList insideDialog;
    // The returned flag is a reference that becomes true only once the callback has run. It is
    // read after the Client constructor, inside which the dialog runs modally.
    const bool &ran = whenModal(QStringLiteral("frmConnectionSettings"), [&](QWidget *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("数据库连接设置"));
        EXPECT_TRUE(child<QLabel>(d, "lblSettingsFile")->text().contains(QDir::toNativeSeparators(db::settingsFilePath())));
        auto *embedded = child<QRadioButton>(d, "optEmbedded");
        // The x offset of 8 places the click on the radio indicator rather than in the middle of
        // the widget, like a user clicking the button.
        QTest::mouseClick(embedded, Qt::LeftButton, {}, QPoint(8, embedded->height() / 2));   // on its circle
        // Choosing the embedded option must disable the server field, so only the file path is
        // used.
        EXPECT_FALSE(child<QLineEdit>(d, "txtServer")->isEnabled());
        typeText(child<QLineEdit>(d, "txtFile"), m_database);
        // with OPS_SCREENSHOT_DIR set (run under Xvfb), a picture of the dialog as the user sees it
        if (!qEnvironmentVariableIsEmpty("OPS_SCREENSHOT_DIR"))
            d->grab().save(qEnvironmentVariable("OPS_SCREENSHOT_DIR") + QStringLiteral("/first-start-dialog.png"));
        // Clearing first means insideDialog holds only what the test button produced.
        m_dialogs.clear();
        click(child<QPushButton>(d, "cmdTest"));
        insideDialog = m_dialogs.messages();
        m_dialogs.clear();
        click(child<QPushButton>(d, "cmdSave"));
        // When the dialog stays open, the failure output shows the messages that explain why.
        EXPECT_FALSE(d->isVisible()) << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
    });
    const client::Client client(QStringList{});
    EXPECT_TRUE(ran);
    login::LoginWindow *lw = client.loginWindow();
    ASSERT_NE(lw, nullptr);
    EXPECT_TRUE(lw->isVisible());
    EXPECT_EQ(insideDialog, QStringList{QStringLiteral("连接成功。")});

    // the settings: where the question said, for the owner only, read back as written
    const db::DbSettings s = db::readDbSettings();
    EXPECT_EQ(s.provider, QStringLiteral("SQLite"));
    EXPECT_EQ(s.svr, m_database);
    // Qt reports the same bits as both Owner and User for a file the current user owns. Equality
    // rules out any group or other bit.
    EXPECT_EQ(QFileInfo(db::settingsFilePath()).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    m_dialogs.clear();
    pressLogin(lw, QStringLiteral("wq"), testing_support::superUserPassword());
    // No dialog at all during login: a successful login shows no message.
    EXPECT_TRUE(m_dialogs.shown.isEmpty()) << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_NE(client.mainWindow(), nullptr);
    EXPECT_EQ(m_ends, 0);
}

TEST_F(FirstStart, TheQuestionNamesTheSettingsFileAndTheGuide)
{
    // With no queued answers, the scripted question is taken as declined.
    const client::Client client(QStringList{});   // No to the offer
    // Exactly one dialog: declining the offer shows nothing further.
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    const testing_support::Shown &q = m_dialogs.shown[0];
    EXPECT_EQ(q.kind, testing_support::Shown::Question);
    EXPECT_TRUE(q.text.startsWith(QStringLiteral("尚未设置数据库连接。"))) << q.text.toStdString();
    EXPECT_TRUE(q.text.contains(QDir::toNativeSeparators(db::settingsFilePath()))) << q.text.toStdString();
    EXPECT_TRUE(q.text.contains(QStringLiteral("使用说明"))) << q.text.toStdString();
    ASSERT_NE(client.loginWindow(), nullptr);
    EXPECT_TRUE(client.loginWindow()->isVisible());

    // 登录 without settings asks again instead of failing against an empty server name, and the program stays
    m_dialogs.clear();
    // Pressing login without settings must show the same question again. It must not end the
    // program or open the main window.
    pressLogin(client.loginWindow(), QStringLiteral("wq"), testing_support::superUserPassword());
    ASSERT_EQ(m_dialogs.shown.size(), 1) << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(m_dialogs.shown[0].text.startsWith(QStringLiteral("尚未设置数据库连接。")));
    EXPECT_EQ(m_ends, 0);
    EXPECT_EQ(client.mainWindow(), nullptr);
    EXPECT_TRUE(client.loginWindow()->isVisible());
    EXPECT_FALSE(QFile::exists(db::settingsFilePath())) << "declining wrote settings";
}

// The file has Provider and Svr keys but no "[DBConfig]" line, which the system-wide test below
// does include. Without that line the keys are not read as settings, so the first-start question
// appears.
TEST_F(FirstStart, AnIniWithoutItsSectionLineIsNoSettings)
{
    QDir().mkpath(QFileInfo(db::settingsFilePath()).absolutePath());
    QFile f(db::settingsFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Provider=SQLite\nSvr=" + m_database.toUtf8() + "\n");
    f.close();
    const client::Client client(QStringList{});
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_TRUE(m_dialogs.shown[0].text.startsWith(QStringLiteral("尚未设置数据库连接。")));
}

TEST_F(FirstStart, ASystemWideFileIsEnoughAndNoQuestionIsAsked)
{
    // Only the system-wide path is written, and the per-user settings file stays absent. The login
    // below must still reach the main window.
    QDir().mkpath(QFileInfo(db::systemSettingsFilePath()).absolutePath());
    QFile f(db::systemSettingsFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[DBConfig]\nProvider=SQLite\nSvr=" + m_database.toUtf8() + "\n");
    f.close();
    const client::Client client(QStringList{});
    EXPECT_TRUE(m_dialogs.shown.isEmpty()) << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
    pressLogin(client.loginWindow(), QStringLiteral("wq"), testing_support::superUserPassword());
    EXPECT_NE(client.mainWindow(), nullptr) << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
}

TEST_F(FirstStart, AnUnreadableSettingsFileIsNamedAndNothingIsOffered)
{
    // mkpath creates a directory at the settings file's path, so the path exists but cannot be
    // read as a file.
    ASSERT_TRUE(QDir().mkpath(db::settingsFilePath()));
    const client::Client client(QStringList{});
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    // A Message rather than a Question, so no connection dialog is offered for a file that exists
    // but cannot be read.
    EXPECT_EQ(m_dialogs.shown[0].kind, testing_support::Shown::Message);
    EXPECT_TRUE(m_dialogs.shown[0].text.contains(QDir::toNativeSeparators(db::settingsFilePath())))
        << m_dialogs.shown[0].text.toStdString();
    m_dialogs.clear();
    pressLogin(client.loginWindow(), QStringLiteral("wq"), testing_support::superUserPassword());
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_TRUE(m_dialogs.shown[0].text.startsWith(QStringLiteral("无法读取设置文件")));
    EXPECT_EQ(m_ends, 0);
}

TEST_F(FirstStart, OnceSettingsExistAFailedConnectionGivesTheTwoMessagesAndEnds)
{
    db::DbSettings s;
    // "host,port" form, as serverText produces for a numeric port. The port from closedPort makes
    // the connection fail at once instead of waiting for a timeout.
    s.svr = QStringLiteral("127.0.0.1,%1").arg(closedPort());
    s.uid = QStringLiteral("ops");
    s.pwd = QStringLiteral("pw");
    s.dbName = QStringLiteral("WYGL");
    ASSERT_TRUE(db::writeDbSettings(s));
    const client::Client client(QStringList{});
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    pressLogin(client.loginWindow(), QStringLiteral("E001"), QStringLiteral("abc"));
    // Two messages in order, with the error text first and the fixed failure notice second, both
    // checked by title and text below.
    ASSERT_EQ(m_dialogs.shown.size(), 2) << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(m_dialogs.shown[0].text.startsWith(QStringLiteral("错误信息：")));
    EXPECT_EQ(m_dialogs.shown[0].title, QStringLiteral("信息文本"));
    EXPECT_EQ(m_dialogs.shown[1].text, QStringLiteral("数据库连接失败!"));
    EXPECT_EQ(m_dialogs.shown[1].title, QStringLiteral("连接提示"));
    // The failed connection ends the program once, and the hook records that instead of exiting.
    EXPECT_EQ(m_ends, 1);
}

TEST_F(FirstStart, AServerThatDoesNotAnswerIsSavedOnlyWhenTheUserSaysSo)
{
    const quint16 port = closedPort();
    // Answers are used in order: 1. set up now, Yes; 2. first save against the dead port, No, so
    // the dialog stays and nothing is written; 3. second save, Yes, so the settings are written
    // and the dialog closes.
    m_dialogs.answers << true;    // set up now
    m_dialogs.answers << false;   // 仍要保存这些设置吗？ No
    m_dialogs.answers << true;    // asked again on the second 保存: Yes
    QStringList firstSave, secondSave;
    const bool &ran = whenModal(QStringLiteral("frmConnectionSettings"), [&](QWidget *d) {
        // The server option is the default choice when no settings exist.
        ASSERT_TRUE(child<QRadioButton>(d, "optServer")->isChecked());
        typeText(child<QLineEdit>(d, "txtServer"), QStringLiteral("127.0.0.1"));
        typeText(child<QLineEdit>(d, "txtPort"), QString::number(port));
        typeText(child<QLineEdit>(d, "txtDatabase"), QStringLiteral("WYGL"));
        typeText(child<QLineEdit>(d, "txtLogin"), QStringLiteral("opsuser"));
        // The semicolon and comma check that the password survives the settings file unchanged,
        // even though a comma also separates host and port in svr.
        typeText(child<QLineEdit>(d, "txtPassword"), QStringLiteral("p;w,1"));
        m_dialogs.clear();
        click(child<QPushButton>(d, "cmdSave"));
        firstSave = m_dialogs.messages();
        EXPECT_TRUE(d->isVisible());
        // Declining the save must leave no settings file behind.
        EXPECT_FALSE(QFile::exists(db::settingsFilePath()));
        m_dialogs.clear();
        click(child<QPushButton>(d, "cmdSave"));
        secondSave = m_dialogs.messages();
        EXPECT_FALSE(d->isVisible());
    });
    const client::Client client(QStringList{});
    EXPECT_TRUE(ran);
    ASSERT_EQ(firstSave.size(), 1);
    EXPECT_TRUE(firstSave[0].startsWith(QStringLiteral("连接失败："))) << firstSave[0].toStdString();
    EXPECT_TRUE(firstSave[0].endsWith(QStringLiteral("仍要保存这些设置吗？")));
    // The second save shows one question and no further message after the Yes.
    EXPECT_EQ(secondSave.size(), 1);
    const db::DbSettings s = db::readDbSettings();
    EXPECT_EQ(s.svr, QStringLiteral("127.0.0.1,%1").arg(port));
    EXPECT_EQ(s.dbName, QStringLiteral("WYGL"));
    EXPECT_EQ(s.uid, QStringLiteral("opsuser"));
    EXPECT_EQ(s.pwd, QStringLiteral("p;w,1"));
    // A server connection stores no provider, unlike the embedded case, which stores "SQLite".
    EXPECT_TRUE(s.provider.isEmpty());
}

TEST(ConnectionDialogText, ServerAndPortOrInstance)
{
    struct Case {
        const char *server, *extra, *svr;
    };
    // serverText trims both parts and drops an empty extra. An all-digit extra becomes ",port" and
    // anything else becomes "\instance", so "14a" is an instance name.
    const Case cases[] = {
        {"dbserver", "", "dbserver"},
        {"dbserver", "1444", "dbserver,1444"},
        {" dbserver ", " 1444 ", "dbserver,1444"},
        {"dbserver", "SQLEXPRESS", "dbserver\\SQLEXPRESS"},
        {"10.0.0.5", "14a", "10.0.0.5\\14a"},
    };
    for (const Case &c : cases) {
        const QString svr = login::ConnectionDialog::serverText(QString::fromUtf8(c.server), QString::fromUtf8(c.extra));
        EXPECT_EQ(svr, QString::fromUtf8(c.svr));
        QString server, extra;
        login::ConnectionDialog::splitServer(svr, &server, &extra);
        // splitServer must invert serverText: splitting then joining returns the same svr for
        // every case.
        EXPECT_EQ(login::ConnectionDialog::serverText(server, extra), svr);
    }
    // what the dialog shows for settings that exist
    db::DbSettings s;
    s.svr = QStringLiteral("dbserver\\INST");
    s.dbName = QStringLiteral("WYGL");
    // Built from existing settings, the dialog splits "dbserver\INST" into the server field and
    // the port field. settings() joins them back to the stored svr.
    login::ConnectionDialog d(s);
    EXPECT_EQ(d.findChild<QLineEdit *>(QStringLiteral("txtServer"))->text(), QStringLiteral("dbserver"));
    EXPECT_EQ(d.findChild<QLineEdit *>(QStringLiteral("txtPort"))->text(), QStringLiteral("INST"));
    EXPECT_EQ(d.settings().svr, s.svr);
    EXPECT_EQ(d.settings().dbName, s.dbName);
}

TEST_F(FirstStart, MessagesGoToTheSupportLogWithLoginAndWindow)
{
    // Uses a seeded organisation database so the login reaches a real user check and gets the
    // wrong-password message.
    testing_support::TestDb org;
    testing_support::seedOrganisation(org);
    testing_support::pointSettingsAt(org);
    // Removing the log first makes the single expected line the one from this login.
    QFile::remove(ui::supportLogPath());
    const client::Client client(QStringList{});
    pressLogin(client.loginWindow(), QStringLiteral("E001"), QStringLiteral("wrong"));
    ASSERT_EQ(m_dialogs.messages(), QStringList{QStringLiteral("用户名或密码不正确,请重新输入!")});
    // SkipEmptyParts drops the empty piece after the trailing newline, so one entry gives one
    // line.
    const QStringList lines = fileText(ui::supportLogPath()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << ui::supportLogPath().toStdString();
    const QStringList fields = lines[0].split(QLatin1Char('\t'));
    // Four tab-separated fields: time, user, window and message. The window field is not checked
    // here.
    ASSERT_EQ(fields.size(), 4) << lines[0].toStdString();
    EXPECT_TRUE(QDateTime::fromString(fields[0], QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid()) << fields[0].toStdString();
    // "-" stands for the user because no login has succeeded yet.
    EXPECT_EQ(fields[1], QStringLiteral("-"));   // nobody logged in yet
    EXPECT_EQ(fields[3], QStringLiteral("用户名或密码不正确,请重新输入!"));
}

TEST(SupportLog, IsTheOwnersAloneWhateverTheUmask)
{
    QTemporaryDir state;
    const QByteArray old = qgetenv("XDG_STATE_HOME");
    // Points the log at a temporary state directory, and the old value is put back at the end.
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    const QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    // a permissive umask, one that would take the owner's own write, and a log made readable by all before
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        QFile::remove(ui::supportLogPath());
        // The umask applies only to the one logging call and is restored right after, so later
        // file creation in the test is unaffected.
        const mode_t before = ::umask(mask);
        ui::logSupportEvent(QStringLiteral("w"), QStringLiteral("数据库连接失败!"));
        ::umask(before);
        // Each mask gives owner read/write only. With mask 0 the log would otherwise gain group
        // and other bits, and with 0277 it would lose owner write.
        EXPECT_EQ(QFileInfo(ui::supportLogPath()).permissions(), ownerOnly);
        EXPECT_TRUE(fileText(ui::supportLogPath()).contains(QStringLiteral("数据库连接失败!")));
    }
    // Widening the bits on an existing log checks that the next append narrows them back to
    // owner-only.
    QFile::setPermissions(ui::supportLogPath(), ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    ui::logSupportEvent(QStringLiteral("w"), QStringLiteral("再一条"));
    EXPECT_EQ(QFileInfo(ui::supportLogPath()).permissions(), ownerOnly);
    qputenv("XDG_STATE_HOME", old);
}

TEST(SupportLog, StaysBelowItsLimitKeepingThePreviousFile)
{
    QTemporaryDir state;
    const QByteArray old = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    const qint64 oldLimit = ui::supportLogLimit();
    // With a 1000-byte limit, 100 entries of about 86 bytes each, roughly 8,600 bytes in all,
    // cannot all fit in the log and its ".1" file, so entry 0 must be gone.
    ui::setSupportLogLimit(1000);
    ui::setSupportLogUser([] { return QStringLiteral("1001"); });
    // The log lives at <XDG_STATE_HOME>/ops-client/ops-client.log.
    EXPECT_EQ(ui::supportLogPath(), state.path() + QStringLiteral("/ops-client/ops-client.log"));
    for (int i = 0; i < 100; ++i)
        ui::logSupportEvent(QStringLiteral("frm项目经营台账"), QStringLiteral("导出失败：第%1次\r\n磁盘已满").arg(i));
    const QString log = fileText(ui::supportLogPath());
    const QString previous = fileText(ui::supportLogPath() + QStringLiteral(".1"));
    EXPECT_LE(QFileInfo(ui::supportLogPath()).size(), 1000);
    EXPECT_LE(QFileInfo(ui::supportLogPath() + QStringLiteral(".1")).size(), 1000);
    // The line break in the message is written as " | ", keeping each entry on one line. "1001"
    // comes from the user function set above.
    EXPECT_TRUE(log.contains(QStringLiteral("\t1001\tfrm项目经营台账\t导出失败：第99次 | 磁盘已满\n"))) << log.toStdString();
    EXPECT_FALSE(previous.isEmpty());
    EXPECT_FALSE(log.contains(QStringLiteral("第0次")) || previous.contains(QStringLiteral("第0次")));
    // Resets the user function and the limit so later tests log with the defaults.
    ui::setSupportLogUser(nullptr);
    ui::setSupportLogLimit(oldLimit);
    qputenv("XDG_STATE_HOME", old);
}

} // namespace
