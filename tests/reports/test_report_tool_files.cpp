// The tool's files and messages as a scheduler and a shared folder see them: silent success, the
// mode the umask gives, links and write-protected files, names that are not UTF-8, escaped control
// characters, the database named in every failure, and one state of the database per run.
#include "ReportFixtures.h"
#include "ReportTool.h"
#include "XlsxReadBack.h"
#include "TestDb.h"

#include "ui/LocalPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace report_tests;
using testing_support::runReportTool;
using testing_support::TestDb;
using testing_support::ToolRun;

namespace {

// Runs the report tool as a separate process against a small test database and checks what it
// leaves on disk and what it writes to its streams. The fixture gives each test two projects and
// the list-report arguments; most tests add flags and run through runReportTool. runWithBytes
// forks and execs the tool itself, so arguments can carry bytes that are not valid UTF-8. Tests
// that need the tool paused start it without OPS_PASSWORD, wait for its prompt on standard error,
// act, and then write the password to its input.
QStringList entries(const QString &dir)
{
    // Hidden and system entries are included so dot-files and any folder the tool creates are
    // counted; sorting by name lets two listings be compared with ==.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array rather than an error, so callers can
    // compare against the expected bytes directly.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t modeOf(const QByteArray &path)
{
    // lstat reports on a symlink itself, not its target. If the call fails, the EXPECT records the
    // failure and the zeroed struct makes the result 0.
    struct stat st {};
    EXPECT_EQ(::lstat(path.constData(), &st), 0) << path.toStdString();
    // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
    // sticky bits, so a regular file written under umask 027 compares as 0640.
    return st.st_mode & 07777;
}

QString toolPath()
{
    // The binary is looked up under the build folder named by OPS_BINARY_DIR; if that variable is
    // unset, the path starts at /src.
    return qEnvironmentVariable("OPS_BINARY_DIR") + QStringLiteral("/src/app/ops-report");
}

// Runs the tool with arguments given as bytes (QProcess would pass them as UTF-8 text).
ToolRun runWithBytes(const QList<QByteArray> &args, const QString &workDir)
{
    // Paths are converted with the local file-name encoding, so the child gets the same bytes the
    // filesystem uses.
    const QByteArray tool = QFile::encodeName(toolPath());
    const QByteArray outFile = QFile::encodeName(workDir + QStringLiteral("/.stdout")),
                     errFile = QFile::encodeName(workDir + QStringLiteral("/.stderr"));
    // The child's output goes to files rather than pipes, so the parent can just wait for it and
    // read both files afterwards without draining anything while it runs.
    const pid_t child = ::fork();
    if (child == 0) {
        const int o = ::open(outFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(errFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(o, STDOUT_FILENO);
        ::dup2(e, STDERR_FILENO);
        ::setenv("OPS_PASSWORD", "secret", 1);
        // argv[0] is the tool's own path, followed by each argument's bytes unchanged, then the
        // null pointer that execv requires to end the list.
        std::vector<char *> argv{const_cast<char *>(tool.constData())};
        for (const QByteArray &a : args)
            argv.push_back(const_cast<char *>(a.constData()));
        argv.push_back(nullptr);
        ::execv(tool.constData(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ToolRun r;
    // A child ended by a signal gives -1, which no real exit status can match; the child's
    // _exit(127) marks an exec that did not start the tool.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = contentOf(workDir + QStringLiteral("/.stdout"));
    r.err = contentOf(workDir + QStringLiteral("/.stderr"));
    // The capture files are removed so they never show up in later listings of workDir.
    QFile::remove(workDir + QStringLiteral("/.stdout"));
    QFile::remove(workDir + QStringLiteral("/.stderr"));
    return r;
}

// Each test gets a fresh database and a fresh temporary folder for its outputs.
struct FilesFixture : ::testing::Test {
    TestDb db;
    QTemporaryDir dir;

    void SetUp() override
    {
        // Each test starts with projects A1 and A2 and one operations row each; tests that add a
        // third project expect one more data row.
        testing_support::addToolLogin(db);
        for (const char *code : {"A1", "A2"}) {
            addProject(db, QString::fromLatin1(code), QStringLiteral("甲"), QStringLiteral("D1"), QStringLiteral("在管"));
            OpsRow o;
            o.project = QString::fromLatin1(code);
            addOperations(db, o);
        }
    }

    // Fixing --today keeps the report's contents the same from day to day, so only the database
    // decides what the report shows.
    QStringList listArgs() const
    {
        return {QStringLiteral("--db"), db.path(), QStringLiteral("--user"), QStringLiteral("1001"), QStringLiteral("--report"),
                QStringLiteral("list"), QStringLiteral("--today"), QStringLiteral("2024-03-15")};
    }
    QString file(const QString &name) const { return dir.filePath(name); }
};

// The three output formats; the loops below repeat each file check once per format.
const QStringList kFormats{QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("pdf")};

} // namespace

TEST_F(FilesFixture, SilentOnSuccessUnderCronAndNoRuntimeFolderLeftBehind)
{
    QTemporaryDir tmp;   // the temporary folder the tool sees
    const QByteArray work = QFile::encodeName(dir.path());
    for (const QString &format : kFormats) {
        SCOPED_TRACE(format.toStdString());
        // a relative --out, as a crontab line gives it
        const QString name = QStringLiteral("cron.") + format;
        // Passed to runReportTool and run before the tool starts. Because it calls _exit, a failed
        // chdir shows up as exit code 98 rather than as a file in the wrong place. The relative
        // --out then resolves inside the test folder.
        const auto inFolder = [work] {
            if (::chdir(work.constData()) != 0)
                ::_exit(98);
        };
        // Empty XDG_RUNTIME_DIR and DISPLAY stand in for cron's bare environment. TMPDIR points at
        // tmp, so any runtime folder the tool makes there can be seen and counted.
        const QMap<QString, QString> cron{{QStringLiteral("XDG_RUNTIME_DIR"), QString()},
                                          {QStringLiteral("TMPDIR"), tmp.path()},
                                          {QStringLiteral("DISPLAY"), QString()}};
        const ToolRun quiet = runReportTool(listArgs() + QStringList{QStringLiteral("--out"), name}, QStringLiteral("secret"),
                                            inFolder, cron);
        EXPECT_EQ(quiet.exitCode, 0) << quiet.err.toStdString();
        EXPECT_EQ(quiet.err, QByteArray());
        EXPECT_EQ(quiet.out, QByteArray());
        EXPECT_TRUE(QFileInfo::exists(file(name)));
        // Checked after every format, so a folder left behind by any one of them fails the test.
        EXPECT_EQ(entries(tmp.path()), QStringList()) << "left in the temporary folder";

        // asked, it names the file with its absolute path, whatever the format
        const ToolRun verbose = runReportTool(
            listArgs() + QStringList{QStringLiteral("--out"), name, QStringLiteral("--verbose")}, QStringLiteral("secret"),
            inFolder, cron);
        EXPECT_EQ(verbose.exitCode, 0) << verbose.err.toStdString();
        // The verbose line is the prefix, then the absolute path, then one newline; for the csv
        // pass it ends with the test folder followed by /cron.csv.
        EXPECT_EQ(QString::fromUtf8(verbose.err), QStringLiteral("已写入：") + QDir(dir.path()).absoluteFilePath(name) + '\n');
        EXPECT_EQ(entries(tmp.path()), QStringList());
    }
}

// The tool is stopped by SIGTERM, SIGINT and SIGHUP in turn while it waits at its password prompt.
TEST_F(FilesFixture, AStoppedRunLeavesNoRuntimeFolderBehind)
{
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        QTemporaryDir tmp;   // the temporary folder the tool sees
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.remove(QStringLiteral("OPS_PASSWORD"));   // the tool waits at its prompt
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("OPS_BINARY_DIR") + QStringLiteral("/src/app/ops-report"),
                listArgs() + QStringList{QStringLiteral("--out"), file(QStringLiteral("stopped.csv"))});
        ASSERT_TRUE(p.waitForStarted());
        p.setReadChannel(QProcess::StandardError);
        QByteArray err;
        // Reads until the prompt text arrives, the process stops running, or a 60-second wait
        // brings nothing.
        while (!err.contains("密码") && p.state() == QProcess::Running && p.waitForReadyRead(60000))
            err += p.readAll();
        ASSERT_TRUE(err.contains("密码")) << err.toStdString();
        // While the tool is paused, exactly one entry is expected in TMPDIR; after the signal,
        // that entry must be gone.
        EXPECT_EQ(entries(tmp.path()).size(), 1);   // its runtime folder, while it runs
        ::kill(pid_t(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(60000));
        // QProcess reports CrashExit when a process is ended by a signal rather than by exiting.
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);   // ended by the signal, as the signal would
        EXPECT_EQ(entries(tmp.path()), QStringList());
    }
}

TEST_F(FilesFixture, EveryFormatGetsTheModeTheUmaskGives)
{
    // The new file's mode is 0666 without the umask bits: 077 gives 0600 and 027 gives 0640.
    for (const mode_t mask : {mode_t(077), mode_t(027)}) {
        for (const QString &format : kFormats) {
            SCOPED_TRACE(format.toStdString() + " umask " + std::to_string(mask));
            // arg() prints the mask in decimal, so the names are m63.csv and so on for 077, and
            // m23.csv and so on for 027.
            const QString out = file(QStringLiteral("m%1.").arg(mask) + format);
            const ToolRun r = runReportTool(listArgs() + QStringList{QStringLiteral("--out"), out}, QStringLiteral("secret"),
                                            [mask] { ::umask(mask); });
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_EQ(modeOf(QFile::encodeName(out)), 0666 & ~mask);
        }
    }
}

TEST_F(FilesFixture, TheCsvFileStartsWithTheByteOrderMarkAndKeepsCrLfAndTheGuard)
{
    OpsRow o;
    addProject(db, QStringLiteral("A3"), QStringLiteral("丙"), QStringLiteral("D1"), QStringLiteral("在管"));
    o.project = QStringLiteral("A3");
    // A contract that starts with '=' is expected to come out with a leading apostrophe, so a
    // spreadsheet opening the file treats it as text.
    o.contract = QStringLiteral("=测试新合同");
    addOperations(db, o);
    const QString out = file(QStringLiteral("list.csv"));
    const ToolRun r = runReportTool(listArgs() + QStringList{QStringLiteral("--out"), out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray bytes = contentOf(out);
    EXPECT_EQ(bytes.left(3), QByteArray("\xEF\xBB\xBF"));
    // The four bytes after the byte order mark are the first header cell's UTF-8 bytes, three for
    // this one character, followed by the comma.
    EXPECT_EQ(bytes.mid(3, 4), QStringLiteral("序").toUtf8() + ",");
    EXPECT_EQ(bytes.count("\r\n"), 5);   // header, three projects, totals
    // Equal counts of CRLF and LF, both 5, mean every line break is CRLF. The five lines are the
    // header, A1, A2, A3 and the totals.
    EXPECT_EQ(bytes.count('\n'), 5);
    EXPECT_TRUE(bytes.contains(QStringLiteral(",'=测试新合同,").toUtf8()));
}

TEST_F(FilesFixture, ALinkIsReplacedAndAWriteProtectedFileRefusedInEveryFormat)
{
    for (const QString &format : kFormats) {
        SCOPED_TRACE(format.toStdString());
        const QString victim = file(QStringLiteral("victim-") + format);
        {
            QFile f(victim);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("another user's file");
        }
        const QString link = file(QStringLiteral("shared.") + format);
        // --out names a symlink to another file, and each format must write without touching the
        // file the link points to.
        ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);
        const ToolRun r = runReportTool(listArgs() + QStringList{QStringLiteral("--out"), link});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(contentOf(victim), QByteArray("another user's file"));
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(link).constData(), &st), 0);
        // After the run, lstat finds a regular file where the link was, and the victim's bytes are
        // unchanged.
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link itself is replaced";

        const QString locked = file(QStringLiteral("locked.") + format);
        {
            QFile f(locked);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("kept");
        }
        // The file is made read-only before the run; the tool must refuse with exit code 4 and
        // name the path.
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0444), 0);
        const QStringList before = entries(dir.path());
        const ToolRun refused = runReportTool(listArgs() + QStringList{QStringLiteral("--out"), locked});
        EXPECT_EQ(refused.exitCode, 4);
        const QString err = QString::fromUtf8(refused.err);
        EXPECT_TRUE(err.contains(locked) && err.contains(QStringLiteral("写保护"))) << err.toStdString();
        EXPECT_EQ(contentOf(locked), QByteArray("kept"));
        // The folder listing must match the one taken before the run, so a refused write leaves no
        // temporary or partial file behind.
        EXPECT_EQ(entries(dir.path()), before);
    }
}

TEST_F(FilesFixture, NamesThatAreNotUtf8AreUsedWithTheirOwnBytes)
{
    const QByteArray folder = QFile::encodeName(dir.path());
    // a database and outputs named in GBK ("报表"), as copied from an older system
    const QByteArray gbk("\xb1\xa8\xb1\xed");
    const QByteArray dbCopy = folder + "/" + gbk + ".db";
    // Truncating the WAL moves every committed change into the main file, so copying only that
    // file carries the full database.
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    // The copy is made under an ASCII name and then renamed with raw bytes, because QFile::copy
    // takes a QString.
    ASSERT_TRUE(QFile::copy(db.path(), QFile::decodeName(folder) + QStringLiteral("/copy.db")));
    const QByteArray plainCopy = folder + "/copy.db";
    ASSERT_EQ(::rename(plainCopy.constData(), dbCopy.constData()), 0);
    for (const char *format : {"csv", "xlsx", "pdf"}) {
        SCOPED_TRACE(format);
        const QByteArray out = folder + "/" + gbk + "." + format;
        // runWithBytes is used because QProcess would pass the arguments as UTF-8 text.
        const ToolRun r = runWithBytes({"--db", dbCopy, "--user", "1001", "--report", "list", "--today", "2024-03-15",
                                        "--out", out, "--verbose"},
                                       dir.path());
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        struct stat st {};
        EXPECT_EQ(::stat(out.constData(), &st), 0) << "not written under its own bytes";
        EXPECT_GT(st.st_size, 0);
        // named with the bytes shown as escapes, never U+FFFD
        const QByteArray shown = QByteArray("\\xb1\\xa8\\xb1\\xed.") + format;
        EXPECT_TRUE(r.err.contains(shown)) << r.err.toStdString();
        EXPECT_FALSE(QString::fromUtf8(r.err).contains(QChar(0xFFFD))) << r.err.toStdString();
    }
    // the database (with the -wal and -shm files its reader leaves) and the three files, each under
    // its own bytes: no name with U+FFFD
    QList<QByteArray> names;
    // The folder is listed with readdir so the names come back as raw bytes, without Qt decoding
    // them.
    if (DIR *d = ::opendir(folder.constData())) {
        while (const dirent *e = ::readdir(d))
            if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
                names << QByteArray(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    // Six names are expected: the database with its -wal and -shm files and the three outputs, all
    // under the same byte prefix.
    QList<QByteArray> expected{gbk + ".csv", gbk + ".db", gbk + ".db-shm", gbk + ".db-wal", gbk + ".pdf", gbk + ".xlsx"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    // Qt cannot name these files to remove them with the folder
    for (const QByteArray &n : names) {
        const QByteArray path = folder + '/' + n;
        ::unlink(path.constData());
    }
}

TEST_F(FilesFixture, ControlCharactersReachStandardErrorAsEscapes)
{
    // An unusable --projects value makes the tool exit with code 1 and echo the value in its
    // message.
    const ToolRun r = runReportTool(listArgs() + QStringList{QStringLiteral("--projects"), QStringLiteral("\x1b[2J\x07X\rY")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.contains('\x1b'));
    EXPECT_FALSE(r.err.contains('\x07'));
    EXPECT_FALSE(r.err.contains('\r'));
    // ESC becomes \x1b, BEL becomes \x07 and CR becomes \x0d, while the printable characters stay
    // as they are.
    EXPECT_TRUE(r.err.contains("\\x1b[2J\\x07X\\x0dY")) << r.err.toStdString();
    // a line the message itself breaks stays a line
    EXPECT_TRUE(r.err.endsWith('\n'));
}

// A writer commits between the tool's opening of the database and its reading (the tool waits for
// its password in between): the run reads the state it started with, whole.
TEST_F(FilesFixture, ARunReadsOneStateOfTheDatabaseWhileAnotherProgramWrites)
{
    // A run with nothing else writing gives the baseline standard output for the comparison below.
    const ToolRun before = runReportTool(listArgs());
    ASSERT_EQ(before.exitCode, 0) << before.err.toStdString();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("OPS_PASSWORD"));
    // The offscreen platform lets the tool run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setReadChannel(QProcess::StandardError);
    p.start(toolPath(), listArgs());
    QByteArray err;
    while (!err.contains(QStringLiteral("密码").toUtf8()) && p.waitForReadyRead(30000))
        err += p.readAllStandardError();
    // Anything that arrived with the prompt is read off before the test moves on.
    err += p.readAllStandardError();
    ASSERT_TRUE(err.contains(QStringLiteral("密码").toUtf8())) << err.toStdString();
    // the database is open and the run has begun: another program adds a project with its data
    addProject(db, QStringLiteral("A3"), QStringLiteral("丙"), QStringLiteral("D1"), QStringLiteral("在管"));
    OpsRow o;
    o.project = QStringLiteral("A3");
    addOperations(db, o);
    p.write("secret\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Output identical to the baseline shows the run read only the state it started with.
    EXPECT_EQ(p.readAllStandardOutput(), before.out) << "the run saw the other program's commit";

    // the next run sees it
    const ToolRun after = runReportTool(listArgs());
    // A fresh run must include A3, so its output differs from the baseline.
    EXPECT_NE(after.out, before.out);
}

// In a folder the tool may not write, the database is read without locks; a change of the file
// during the run is then a clear failure, not figures from two states.
TEST_F(FilesFixture, AChangeDuringALockFreeReadIsAFailure)
{
    // Only root can write the copy in a folder whose mode keeps the tool from writing there, so
    // other users skip this test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a writer that may write where the tool may not";
    // Truncating the WAL leaves the main file complete before it is copied into the read-only
    // folder.
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const QString folder = file(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString copy = folder + QStringLiteral("/ops.db");
    ASSERT_TRUE(QFile::copy(db.path(), copy));
    // With the folder at 0555, the tool cannot create the -wal or -shm files there.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const QStringList args{QStringLiteral("--db"), copy, QStringLiteral("--user"), QStringLiteral("1001"),
                           QStringLiteral("--report"), QStringLiteral("list"), QStringLiteral("--today"), QStringLiteral("2024-03-15")};
    const ToolRun quiet = runReportTool(args);
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err.toStdString();
    // After a normal run, only the database file is in the folder, so the tool read it without
    // creating any files.
    ASSERT_EQ(entries(folder), QStringList{QStringLiteral("ops.db")});

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("OPS_PASSWORD"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setReadChannel(QProcess::StandardError);
    p.start(toolPath(), args);
    QByteArray err;
    while (!err.contains(QStringLiteral("密码").toUtf8()) && p.waitForReadyRead(30000))
        err += p.readAllStandardError();
    ASSERT_TRUE(err.contains(QStringLiteral("密码").toUtf8())) << err.toStdString();
    // root writes where the tool would not: a commit, then the writer closes (and checkpoints)
    sqlite3 *w = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(copy).constData(), &w), SQLITE_OK);
    // Every project row is changed in one statement, and closing the connection commits it while
    // the tool waits at its prompt.
    ASSERT_EQ(sqlite3_exec(w, "Update 运营_项目信息表 Set 客户数量 = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(w);
    p.write("secret\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(120000));
    err += p.readAllStandardError();
    // The tool must exit with code 3, name the database and use the expected wording in its
    // message.
    EXPECT_EQ(p.exitCode(), 3) << err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(err).contains(copy) && QString::fromUtf8(err).contains(QStringLiteral("改动")))
        << err.toStdString();
    // Nothing may reach standard output. The folder's mode is restored afterwards so the temporary
    // folder can be deleted.
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray());
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

TEST_F(FilesFixture, LongTextsMakeAValidWorkbookWithClampedWidthsAndOneWarning)
{
    // a 160-character address: the column would be wider than a spreadsheet allows
    OpsRow o;
    addProject(db, QStringLiteral("A3"), QStringLiteral("丙"), QStringLiteral("D1"), QStringLiteral("在管"));
    o.project = QStringLiteral("A3");
    // A 160-character address would make its column wider than the 60-character limit the test
    // expects.
    o.address = QString(160, QChar(u'址'));
    o.contract = QString(120, QChar(u'合'));
    addOperations(db, o);
    const QString wide = file(QStringLiteral("wide.xlsx"));
    const ToolRun r = runReportTool(listArgs() + QStringList{QStringLiteral("--out"), wide});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QByteArray());
    const QJsonObject sheet = testing_support::readWorkbook(wide);
    ASSERT_FALSE(sheet.isEmpty());
    const QJsonObject widths = sheet.value(QStringLiteral("widths")).toObject();
    ASSERT_FALSE(widths.isEmpty());
    // Each column width may be at most 61: 60 characters plus the reader's padding.
    for (auto it = widths.begin(); it != widths.end(); ++it)
        EXPECT_LE(it.value().toDouble(), 61.0) << it.key().toStdString();   // 60 characters and the reader's padding
    // the address (grid column 9, sheet column J) wraps in its data rows
    const QJsonObject cells = sheet.value(QStringLiteral("cells")).toObject();
    // The data row holding the long address is expected to wrap, and the full 160 characters must
    // survive in the cell.
    EXPECT_TRUE(cells.value(QStringLiteral("J5")).toObject().value(QStringLiteral("wrap")).toBool());
    EXPECT_EQ(cells.value(QStringLiteral("J7")).toObject().value(QStringLiteral("value")).toString(), QString(160, QChar(u'址')));

    // two texts longer than a cell holds: cut with the mark, said once
    o.project = QStringLiteral("A1");
    // 40000 characters is more than the 32767 a spreadsheet cell holds, so both this address and
    // the owner must be cut.
    o.address = QString(40000, QChar(u'长'));
    o.owner = QString(40000, QChar(u'名'));
    addOperations(db, o);
    const QString huge = file(QStringLiteral("huge.xlsx"));
    const ToolRun cut = runReportTool(listArgs() + QStringList{QStringLiteral("--out"), huge});
    ASSERT_EQ(cut.exitCode, 0) << cut.err.toStdString();
    const QStringList lines = QString::fromUtf8(cut.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two cut cells must produce a single warning line that names the file and uses the expected
    // wording.
    ASSERT_EQ(lines.size(), 1) << cut.err.toStdString();
    EXPECT_TRUE(lines.first().contains(huge) && lines.first().contains(QStringLiteral("截断"))) << cut.err.toStdString();
    const QJsonObject back = testing_support::readWorkbook(huge);
    int marked = 0;
    const QJsonObject all = back.value(QStringLiteral("cells")).toObject();
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QString v = it.value().toObject().value(QStringLiteral("value")).toString();
        if (v.endsWith(QStringLiteral("…（已截断）"))) {
            ++marked;
            // Each cut cell is exactly 32767 characters long, counting the mark at its end.
            EXPECT_EQ(v.size(), 32767);
        }
    }
    // Exactly two cells are marked, so no other text was cut.
    EXPECT_EQ(marked, 2);
}
