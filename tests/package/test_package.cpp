// The Debian package as cpack writes it from this build: file name, fields, dependencies, contents, and
// that the programs in it run and tell the version set in CMake.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome run(const QString &program, const QStringList &args, const QString &dir = {})
{
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(program, args);
    Outcome r;
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString sourceVersion()
{
    QFile f(qEnvironmentVariable("OPS_SOURCE_DIR") + QStringLiteral("/CMakeLists.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpression re(QStringLiteral(R"(project\s*\(\s*\w+\s+VERSION\s+([0-9.]+))"));
    return re.match(QString::fromUtf8(f.readAll())).captured(1);
}

// One package for the whole suite: cpack takes a while.
class PackageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        version = sourceVersion();
        const QString cpack = qEnvironmentVariable("OPS_CPACK", QStringLiteral("cpack"));
        const QString config = qEnvironmentVariable("OPS_BINARY_DIR") + QStringLiteral("/CPackConfig.cmake");
        cpackRun = run(cpack, {QStringLiteral("--config"), config, QStringLiteral("-G"), QStringLiteral("DEB"),
                               QStringLiteral("-B"), s_dir->path()},
                       s_dir->path());
        deb = s_dir->filePath(QStringLiteral("ops-client_%1_amd64.deb").arg(version));
        root = s_dir->filePath(QStringLiteral("root"));
        if (QFile::exists(deb)) {
            const Outcome c = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
            // "-rwxr-xr-x root/root  123 2026-01-01 00:00 ./usr/bin/ops-client"
            for (const QString &line : c.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                contents << line.section(QLatin1Char(' '), -1).remove(QRegularExpression(QStringLiteral("^\\./")));
            run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root});
        }
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        ASSERT_FALSE(version.isEmpty());
        ASSERT_EQ(cpackRun.exitCode, 0) << cpackRun.out.toStdString() << cpackRun.err.toStdString();
        ASSERT_TRUE(QFile::exists(deb)) << "no " << deb.toStdString() << " in " << cpackRun.out.toStdString();
    }
    static QString field(const QString &name)
    {
        return run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, name}).out.trimmed();
    }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline Outcome cpackRun;
    static inline QString version, deb, root;
    static inline QStringList contents;
};

TEST_F(PackageTest, ControlFields)
{
    EXPECT_EQ(field(QStringLiteral("Package")), QStringLiteral("ops-client"));
    EXPECT_EQ(field(QStringLiteral("Version")), version);
    EXPECT_EQ(field(QStringLiteral("Architecture")), QStringLiteral("amd64"));
}

TEST_F(PackageTest, DependsOnTheLinkedLibrariesAndWhatIsLoadedAtRunTime)
{
    QStringList depends;
    for (const QString &d : field(QStringLiteral("Depends")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        depends << d.trimmed().section(QLatin1Char(' '), 0, 0);   // "libc6 (>= 2.34)" -> "libc6"
    const char *needed[] = {
        // found by shlibdeps in the programs
        "libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6sql6", "libsqlite3-0", "libxlsxwriter[0-9]+",
        // loaded at run time: plugins, the ODBC driver and its manager, the font, Qt's Chinese texts
        "libqt6sql6-sqlite", "libqt6sql6-odbc", "tdsodbc", "unixodbc", "fonts-wqy-microhei", "qt6-translations-l10n",
    };
    for (const char *n : needed) {
        const QRegularExpression name(QRegularExpression::anchoredPattern(QLatin1String(n)));
        EXPECT_GE(depends.indexOf(name), 0) << n << " missing from " << depends.join(", ").toStdString();
    }
}

TEST_F(PackageTest, HoldsTheProgramsAndTheirFilesAllUnderUsr)
{
    QStringList expected = {
        QStringLiteral("usr/bin/ops-client"),
        QStringLiteral("usr/bin/ops-report"),
        QStringLiteral("usr/bin/ops-demo-data"),
        QStringLiteral("usr/share/ops-client/MDI.BMP"),
        QStringLiteral("usr/share/applications/ops-client.desktop"),
        QStringLiteral("usr/share/man/man1/ops-report.1.gz"),
        QStringLiteral("usr/share/doc/ops-client/guide.md"),
        QStringLiteral("usr/share/doc/ops-client/copyright"),
    };
    for (int s : {16, 22, 24, 32, 48, 64, 128, 256})
        expected << QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/ops-client.png").arg(s);
    for (const QString &e : expected)
        EXPECT_TRUE(contents.contains(e)) << e.toStdString();
    for (const QString &c : contents) {
        EXPECT_TRUE(c.isEmpty() || c.startsWith(QLatin1String("usr/"))) << c.toStdString();
        EXPECT_FALSE(c.endsWith(QLatin1String(".a")) || c.endsWith(QLatin1String(".h"))) << c.toStdString();
    }
}

TEST_F(PackageTest, ProgramsInThePackageTellTheVersion)
{
    for (const QString name : {QStringLiteral("ops-client"), QStringLiteral("ops-report"), QStringLiteral("ops-demo-data")}) {
        const Outcome r = run(root + QStringLiteral("/usr/bin/") + name, {QStringLiteral("--version")});
        EXPECT_EQ(r.exitCode, 0) << name.toStdString() << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed(), name + QLatin1Char(' ') + version);
    }
}

TEST_F(PackageTest, DesktopEntryIconsAndManualPage)
{
    QFile desktop(root + QStringLiteral("/usr/share/applications/ops-client.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(desktop.readAll()).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("Name=项目运营管理")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=ops-client")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Icon=ops-client")));   // the icons' file name

    for (int s : {16, 48, 256}) {
        const QImage icon(root + QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/ops-client.png").arg(s));
        EXPECT_EQ(icon.size(), QSize(s, s)) << s;
    }
    EXPECT_FALSE(QImage(root + QStringLiteral("/usr/share/ops-client/MDI.BMP")).isNull());

    const Outcome man = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), root + QStringLiteral("/usr/share/man/man1/ops-report.1.gz")});
    EXPECT_TRUE(man.out.contains(QLatin1String(".TH OPS-REPORT 1")));
    EXPECT_TRUE(man.out.contains(QStringLiteral("\"ops-client %1\"").arg(version)));
    EXPECT_TRUE(man.out.contains(QLatin1String("OPS_PASSWORD")));
}

} // namespace

// The SQLite extension, where the README's ".load" looks for it; the packaged copy loads in the shell.
TEST_F(PackageTest, HoldsTheSqliteExtension)
{
    const QString file = QStringLiteral(OPS_EXTENSION_DIR "/ops_sqlite.so");
    ASSERT_TRUE(contents.contains(QStringLiteral("usr/") + file)) << file.toStdString();
    const Outcome r = run(QStringLiteral("sqlite3"), {QStringLiteral(":memory:"),
                                                      QStringLiteral(".load ") + root + QStringLiteral("/usr/") + file,
                                                      QStringLiteral("Select Len('ab  ')")});
    if (r.exitCode == -1)
        GTEST_SKIP() << "no sqlite3 shell";
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("2")) << r.err.toStdString();
}
