// ops-client on the terminal: --help prints the usage and exits without a display, and
// --set-super-user-password asks twice and writes the hash into the chosen settings file.
#include "db/ConnectionString.h"
#include "login/Credentials.h"
#include "ui/ConsoleText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// exitCode stays -1 when the client does not start within 10 s, does not finish within 60 s, or
// ends abnormally, so every test comparing it with 0, 1 or 2 fails in those cases.
struct ClientRun {
    int exitCode = -1;
    QString out, err;
};

// The built client with its own home, configuration and state folders and no display.
ClientRun runClient(const QStringList &args, const QTemporaryDir &home, const QByteArray &input = {})
{
    // Dropping DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM leaves the client no display to find,
    // and pointing HOME and the XDG folders into the temporary directory keeps settings and the
    // log away from the machine's real files.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), home.filePath(QStringLiteral("xdg")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("OPS_BINARY_DIR") + QStringLiteral("/src/app/ops-client"), args);
    ClientRun r;
    if (!p.waitForStarted(10000))
        return r;
    // Closing the write channel right after the input gives the client end-of-file after those
    // bytes; with the default empty input it sees end-of-file at once, which the "no input at all"
    // case relies on.
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The per-user settings path under the temporary XDG_CONFIG_HOME; the help text, the password
// writer's report and the "file not created" checks are all compared with this exact string.
QString userSettings(const QTemporaryDir &home)
{
    return home.filePath(QStringLiteral("config/物业管理Tessel2011/物业管理Tessel2011.ini"));
}

} // namespace

TEST(Terminal, HelpPrintsTheUsageWithoutADisplay)
{
    QTemporaryDir home;
    const ClientRun r = runClient({QStringLiteral("--help")}, home);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();   // no Qt warning, no window-system complaint
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("用法：ops-client\n"))) << r.out.toStdString();
    // The help must name both options, the 【】 hand-off separator, the startup-arguments section
    // and the exact settings and log paths under this run's temporary home.
    for (const QString &part : {QStringLiteral("--version"), QStringLiteral("--set-super-user-password"),
                                QStringLiteral("【】"), QStringLiteral("启动参数"), userSettings(home),
                                home.filePath(QStringLiteral("state/ops-client/ops-client.log"))})
        EXPECT_TRUE(r.out.contains(part)) << part.toStdString() << "\n" << r.out.toStdString();
    // the option column lines up on the terminal: every description starts in the same column
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    // indexOf needs a line equal to "选项：" and nothing else; without one it yields -1, which the
    // next assertion catches.
    const int start = int(lines.indexOf(QStringLiteral("选项：")));
    ASSERT_GE(start, 0);
    QList<int> columns;
    for (int i = start + 1; i < lines.size() && !lines[i].trimmed().isEmpty(); ++i) {
        if (!lines[i].startsWith(QLatin1String("  --")))
            continue;   // a description's second line
        // Group 1 takes the two leading blanks, the option text and the blanks after it, so its
        // width is the column where the description begins.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(  \\S+\\s+)\\S")).match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        // Width is measured in terminal columns, with Chinese characters counting two, as the last
        // test checks, not in QString characters.
        columns << ui::displayWidth(m.captured(1));
    }
    ASSERT_EQ(columns.size(), 4);
    for (int c : columns)
        EXPECT_EQ(c, columns.first());

    const ClientRun v = runClient({QStringLiteral("--version")}, home);
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_TRUE(v.out.startsWith(QStringLiteral("ops-client ")));
}

TEST(Terminal, WithoutADisplayTheClientSaysSo)
{
    QTemporaryDir home;
    // started plainly and by a launching program's hand-off alike
    for (const QStringList &args : {QStringList(), QStringList{QStringLiteral("1001{}张三【】Provider=SQLite;Svr=x.db【】")}}) {
        const ClientRun r = runClient(args, home);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();   // not Qt's abort
        EXPECT_TRUE(r.err.contains(QStringLiteral("没有找到图形显示"))) << r.err.toStdString();
        // "Reinstalling" comes from Qt's platform-plugin failure text; its absence shows the
        // client stopped before Qt reported the missing display itself.
        EXPECT_FALSE(r.err.contains(QStringLiteral("Reinstalling"))) << r.err.toStdString();
    }
}

TEST(Terminal, SetSuperUserPasswordAsksTwiceAndWritesTheHash)
{
    QTemporaryDir home;
    // a file IT wrote already: its other keys stay
    QDir().mkpath(QFileInfo(userSettings(home)).absolutePath());
    {
        QFile f(userSettings(home));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A file with CRLF endings, a value with a backslash and a value with a comma; the checks
        // below require both values to come back exactly as written.
        f.write("[DBConfig]\r\nSvr=dbserver\\INST\r\nPWD=a,b\r\n");
    }
    // The password holds a blank and is typed the same way twice.
    const ClientRun r = runClient({QStringLiteral("--set-super-user-password")}, home, "新 密码\n新 密码\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(userSettings(home))) << r.out.toStdString();
    // The mask must equal the owner read and write bits alone, so any group or other bit fails the
    // check.
    EXPECT_EQ(QFileInfo(userSettings(home)).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    QFile f(userSettings(home));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Svr=dbserver\\INST"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PWD=a,b"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("新 密码"))) << "the password itself is stored";
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("SuperUserPasswordHash=(\\S+)")).match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    EXPECT_TRUE(login::passwordMatchesHash(QStringLiteral("新 密码"), m.captured(1)));
    // The hash must accept the exact text with its blank and reject the same text without it.
    EXPECT_FALSE(login::passwordMatchesHash(QStringLiteral("新密码"), m.captured(1)));
}

TEST(Terminal, SetSuperUserPasswordRefusesWhatItCannotTrust)
{
    struct Case {
        const char *what;
        QByteArray input;
    };
    const Case cases[] = {
        {"two different entries", "eins\nzwei\n"},
        {"an empty password", "\n\n"},
        {"no input at all", ""},
        {"only one entry", "eins\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh home for every case, so a settings file found afterwards can only have come from
        // that refused run.
        QTemporaryDir home;
        const ClientRun r = runClient({QStringLiteral("--set-super-user-password")}, home, c.input);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("设置文件未改动"))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(userSettings(home)));
    }
    QTemporaryDir home;
    const ClientRun wrong = runClient({QStringLiteral("--set-super-user-password"), QStringLiteral("--everywhere")}, home);
    // An unknown option gives exit code 2, apart from the refusal code 1 above.
    EXPECT_EQ(wrong.exitCode, 2);
}

TEST(Terminal, SystemOptionWritesTheSystemWideFileReadableByAll)
{
    QTemporaryDir home;
    const QString system = home.filePath(QStringLiteral("xdg/物业管理Tessel2011/物业管理Tessel2011.ini"));
    // never the machine's own /etc/xdg: the help names the file that --system would write
    if (!runClient({QStringLiteral("--help")}, home).out.contains(system))
        GTEST_SKIP() << "the system-wide settings file does not follow XDG_CONFIG_DIRS";
    const ClientRun r = runClient({QStringLiteral("--set-super-user-password"), QStringLiteral("--system")}, home, "pw1\npw1\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(system)) << r.out.toStdString();
    ASSERT_TRUE(QFile::exists(system));
    // Only ReadOther is tested, and the per-user file must not have been created.
    EXPECT_TRUE(QFileInfo(system).permissions() & QFileDevice::ReadOther);
    EXPECT_FALSE(QFile::exists(userSettings(home)));
}

TEST(ConsoleText, DisplayWidthCountsChineseAsTwoColumns)
{
    EXPECT_EQ(ui::displayWidth(QStringLiteral("--db")), 4);
    EXPECT_EQ(ui::displayWidth(QStringLiteral("年份")), 4);
    // "--year <" is 8 columns, 年 is 2 and ">" is 1, giving 11.
    EXPECT_EQ(ui::displayWidth(QStringLiteral("--year <年>")), 11);
    EXPECT_EQ(ui::displayWidth(QStringLiteral("（全角）")), 8);
    // The widest option "--projects <P1,P2>" is 18 columns, so after 2 leading and 3 trailing
    // blanks every description starts at column 23: "--db <连接>" (11 columns) gets 10 blanks, and
    // the second line of "b\nc" is indented by 23 blanks.
    const QString table = ui::optionTable({{QStringLiteral("--db <连接>"), QStringLiteral("a")},
                                           {QStringLiteral("--projects <P1,P2>"), QStringLiteral("b\nc")}});
    EXPECT_EQ(table, QStringLiteral("  --db <连接>          a\n"
                                    "  --projects <P1,P2>   b\n"
                                    "                       c\n"));
}
