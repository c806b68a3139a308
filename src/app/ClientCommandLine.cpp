/*
 * Answers ops-client's terminal-only commands before any window exists, and stops the start when
 * there is no display. runTerminalCommand sorts the arguments: --version is printed at once, while
 * --help and --set-super-user-password first create a QCoreApplication. It then either builds the
 * help text or reads the password twice and passes it to the login layer, which writes it to a
 * settings file. Every message goes through print, so it reaches the terminal as UTF-8 and is
 * flushed at once. A returned value is the exit code; an empty optional lets main go on to open
 * windows.
 */
#include "ClientCommandLine.h"

#include "db/ConnectionString.h"
#include "login/Credentials.h"
#include "ui/ConsoleText.h"
#include "ui/Platform.h"
#include "ui/SupportLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <unistd.h>

#include "OpsVersion.h"

namespace client {

namespace {

// Flushing right after the write makes the message appear before the process exits or waits for
// input.
void print(FILE *to, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

QString helpText()
{
    const QString program = QStringLiteral("ops-client");
    QString t;
    t += QStringLiteral("用法：%1\n").arg(program);
    t += QStringLiteral("      %1 启动参数\n").arg(program);
    t += QStringLiteral("      %1 --set-super-user-password [--system]\n").arg(program);
    t += QStringLiteral("      %1 --help | --version\n\n").arg(program);
    t += QStringLiteral("项目运营管理客户端。不带参数时显示登录窗口。同一套软件的启动程序可以在命令行上交来一个已完成的\n"
                        "登录（启动参数）：三段文字以“【】”分隔，第一段是以“{}”分隔的十项登录信息，第二段是连接字符串，\n"
                        "第三段保留不用。\n\n");
    t += QStringLiteral("选项：\n");
    t += ui::optionTable({
        {QStringLiteral("--help"), QStringLiteral("显示本说明并退出。")},
        {QStringLiteral("--version"), QStringLiteral("显示版本并退出。")},
        {QStringLiteral("--set-super-user-password"),
         QStringLiteral("在终端上输入两次超级用户的新密码，把它的加盐散列写入设置文件\n的 [Login] 一节，然后退出。")},
        {QStringLiteral("--system"), QStringLiteral("与上一项同用：写入全系统的设置文件（需要 root 权限）。")},
    });
    t += QStringLiteral("\n文件：\n");
    t += ui::optionTable({
        {QStringLiteral("本用户的设置文件"), QDir::toNativeSeparators(db::settingsFilePath())},
        {QStringLiteral("全系统的设置文件"),
         QDir::toNativeSeparators(db::systemSettingsFilePath()) + QStringLiteral("\n（本用户的文件中没有的项从这里读取）")},
        {QStringLiteral("日志文件"), QDir::toNativeSeparators(ui::supportLogPath())},
    });
    t += QStringLiteral("\n连接设置与超级用户见使用说明第 1 节（/usr/share/doc/ops-client/guide.md，或程序的“帮助”菜单）。\n");
    return t;
}

// One line from the terminal without echo (or from the standard input when it is not a terminal).
bool readSecret(const QString &prompt, QString *out)
{
    // The prompt goes to stderr and only when input comes from a terminal, so piped input gets no
    // prompt mixed into the output.
    if (::isatty(STDIN_FILENO))
        print(stderr, prompt);
    std::string line;
    const bool ok = platform::readLineWithoutEcho(&line);
    // Input with Windows line ends would otherwise keep the carriage return as part of the
    // password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    *out = QString::fromStdString(line);
    return ok;
}

int setSuperUserPassword(bool system)
{
    const QString path = system ? db::systemSettingsFilePath() : db::settingsFilePath();
    QString first, second;
    // Both lines are read before any check; a failed read of either leaves the settings file
    // untouched and exits with 1.
    if (!readSecret(QStringLiteral("超级用户的新密码："), &first) || !readSecret(QStringLiteral("再输入一次："), &second)) {
        print(stderr, QStringLiteral("ops-client：没有读到密码，设置文件未改动。\n"));
        return 1;
    }
    if (first.isEmpty()) {
        print(stderr, QStringLiteral("ops-client：密码不能为空，设置文件未改动。\n"));
        return 1;
    }
    if (first != second) {
        print(stderr, QStringLiteral("ops-client：两次输入的密码不一致，设置文件未改动。\n"));
        return 1;
    }
    QString error;
    if (!login::writeSuperUserPassword(path, first, system, &error)) {
        print(stderr, QStringLiteral("ops-client：") + error + QLatin1Char('\n'));
        return 1;
    }
    print(stdout, QStringLiteral("超级用户的密码已写入 %1\n").arg(QDir::toNativeSeparators(path)));
    return 0;
}

} // namespace

std::optional<int> refuseWithoutDisplay(int argc, char **argv)
{
    // Any one of these variables set, or a -platform argument, means Qt has somewhere to open a
    // window, so the client goes on.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            return std::nullopt;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return std::nullopt;
    print(stderr, QStringLiteral("ops-client：没有找到图形显示（DISPLAY 和 WAYLAND_DISPLAY 都没有设置），无法打开窗口。\n"
                                 "请在桌面上启动，或通过 ssh -X 连接；不需要窗口的报表可用 ops-report。\n"));
    return 1;
}

std::optional<int> runTerminalCommand(int argc, char **argv)
{
    if (argc < 2)
        return std::nullopt;
    const auto is = [argv](int i, const char *option) { return std::strcmp(argv[i], option) == 0; };
    // --version answers only as the sole argument; with more arguments it falls through to the
    // checks below.
    if (argc == 2 && is(1, "--version")) {
        std::printf("ops-client %s\n", OPS_VERSION);
        return 0;
    }
    const bool help = argc == 2 && (is(1, "--help") || is(1, "-h"));
    // The password command accepts at most one more argument, --system; argc == 3 is then what
    // selects the system-wide file below.
    const bool password = is(1, "--set-super-user-password") && (argc == 2 || (argc == 3 && is(2, "--system")));
    // Other arguments are left to the client as a launching program's hand-off, except the
    // password command with wrong extras, which exits with 2.
    if (!help && !password) {
        if (is(1, "--set-super-user-password")) {
            print(stderr, QStringLiteral("ops-client：--set-super-user-password 只能与 --system 同用。\n"));
            return 2;
        }
        return std::nullopt;
    }
    // Created only for the two commands that use it, before helpText or setSuperUserPassword asks
    // for the settings file paths.
    QCoreApplication app(argc, argv);
    if (help) {
        print(stdout, helpText());
        return 0;
    }
    return setSuperUserPassword(argc == 3);
}

} // namespace client
