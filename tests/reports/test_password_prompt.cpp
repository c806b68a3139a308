// A signal at the password prompt ends the program with the terminal's echo back on: the report tool
// and the client's super-user password both ask on a terminal.
#include "TestDb.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads the terminal's output until `text` appears or it ends; false when it never appeared.
bool readUntil(int master, QByteArray *seen, const QByteArray &text)
{
    char buf[512];
    for (int i = 0; i < 600 && !seen->contains(text); ++i) {
        fd_set in;
        FD_ZERO(&in);
        FD_SET(master, &in);
        timeval tv{0, 200000};
        if (::select(master + 1, &in, nullptr, nullptr, &tv) <= 0)
            continue;
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0)
            return seen->contains(text);
        seen->append(buf, n);
    }
    return seen->contains(text);
}

struct Prompted {
    const char *what;
    QByteArray program;
    QList<QByteArray> args;
    QByteArray prompt;
};

} // namespace

TEST(PasswordPrompt, ASignalAtThePromptGivesTheTerminalItsEchoBack)
{
    const QByteArray bin = qgetenv("OPS_BINARY_DIR") + "/src/app/";
    const testing_support::TestDb db;   // the tool asks for the password once the database is open
    const QByteArray dbPath = db.path().toUtf8();
    const Prompted programs[] = {
        {"ops-report", bin + "ops-report", {"--db", dbPath, "--user", "1001", "--report", "list"}, "密码"},
        {"ops-client", bin + "ops-client", {"--set-super-user-password"}, "超级用户的新密码"},
    };
    for (const Prompted &p : programs) {
        if (::access(p.program.constData(), X_OK) != 0) {
            ADD_FAILURE() << p.what << " is not built";
            continue;
        }
        for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(p.what) + " " + std::to_string(sig));
            int master = -1;
            // the child holds the terminal; the program runs under it, and the child reports the echo
            // setting the program left behind
            const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::unsetenv("OPS_PASSWORD");
                ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
                // a private settings folder: the client's command must not touch the real one
                ::setenv("XDG_CONFIG_HOME", "/nonexistent-ops-config", 1);
                const pid_t program = ::fork();
                if (program == 0) {
                    std::vector<char *> argv{const_cast<char *>(p.program.constData())};
                    for (const QByteArray &a : p.args)
                        argv.push_back(const_cast<char *>(a.constData()));
                    argv.push_back(nullptr);
                    ::execv(argv[0], argv.data());
                    ::_exit(127);
                }
                std::printf("PID=%d\n", int(program));
                std::fflush(stdout);
                int status = 0;
                ::waitpid(program, &status, 0);
                termios t{};
                ::tcgetattr(STDIN_FILENO, &t);
                std::printf("ECHO=%d\n", (t.c_lflag & ECHO) ? 1 : 0);
                std::fflush(stdout);
                ::_exit(0);
            }
            QByteArray seen;
            ASSERT_TRUE(readUntil(master, &seen, "PID=")) << seen.constData();
            ASSERT_TRUE(readUntil(master, &seen, p.prompt)) << seen.constData();
            const int start = int(seen.indexOf("PID=")) + 4;
            const pid_t program = pid_t(seen.mid(start, seen.indexOf('\n', start) - start).trimmed().toInt());
            ASSERT_GT(program, 0);
            ::usleep(200000);   // the prompt is out; echo is switched off right after it
            ::kill(program, sig);
            EXPECT_TRUE(readUntil(master, &seen, "ECHO=")) << seen.constData();
            EXPECT_TRUE(seen.contains("ECHO=1")) << seen.constData();
            ::close(master);
            ::waitpid(child, nullptr, 0);
        }
    }
}
