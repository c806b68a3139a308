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
        // loaded at run time: plugins (the ODBC one brings the driver manager), the ODBC driver, the font, Qt's
        // Chinese texts
        "libqt6sql6-sqlite", "libqt6sql6-odbc", "tdsodbc", "fonts-wqy-microhei", "qt6-translations-l10n",
    };
    for (const char *n : needed) {
        const QRegularExpression name(QRegularExpression::anchoredPattern(QLatin1String(n)));
        EXPECT_GE(depends.indexOf(name), 0) << n << " missing from " << depends.join(", ").toStdString();
    }
    // nothing the programs do not load: unixODBC's command-line tools are not needed
    EXPECT_FALSE(depends.contains(QStringLiteral("unixodbc"))) << depends.join(", ").toStdString();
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
        QStringLiteral("usr/share/man/man1/ops-client.1.gz"),
        QStringLiteral("usr/share/man/man1/ops-demo-data.1.gz"),
        QStringLiteral("usr/share/doc/ops-client/changelog.gz"),
        QStringLiteral("usr/share/metainfo/com.example.opsclient.metainfo.xml"),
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
    for (const QString &name : {QStringLiteral("ops-client"), QStringLiteral("ops-report"), QStringLiteral("ops-demo-data")}) {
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
    // the background keeps its name, PNG-compressed: the program reads a picture by its content
    const QString background = root + QStringLiteral("/usr/share/ops-client/MDI.BMP");
    EXPECT_FALSE(QImage(background).isNull());
    QFile picture(background);
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_TRUE(picture.read(8).startsWith("\x89PNG")) << "MDI.BMP is not PNG-compressed";
    EXPECT_LT(picture.size(), 300 * 1024);

    const Outcome man = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), root + QStringLiteral("/usr/share/man/man1/ops-report.1.gz")});
    EXPECT_TRUE(man.out.contains(QLatin1String(".TH OPS-REPORT 1")));
    EXPECT_TRUE(man.out.contains(QStringLiteral("\"ops-client %1\"").arg(version)));
    EXPECT_TRUE(man.out.contains(QLatin1String("OPS_PASSWORD")));
}

// What a packager checks: lintian, pedantic and with the informational tags, reports no error and no warning.
TEST_F(PackageTest, LintianFindsNoErrorOrWarning)
{
    const Outcome l = run(QStringLiteral("lintian"), {QStringLiteral("-I"), QStringLiteral("--pedantic"), deb});
    ASSERT_GE(l.exitCode, 0) << "lintian did not run (scripts/install-deps.sh installs it)";
    QStringList faults;
    for (const QString &line : l.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("E: ")) || line.startsWith(QLatin1String("W: ")))
            faults << line;
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(l.err.contains(QLatin1String("E: "))) << l.err.toStdString();
}

TEST_F(PackageTest, ManualPagesHaveADateAndRenderWithoutWarnings)
{
    for (const QString &name : {QStringLiteral("ops-client"), QStringLiteral("ops-report"), QStringLiteral("ops-demo-data")}) {
        SCOPED_TRACE(name.toStdString());
        const QString page = root + QStringLiteral("/usr/share/man/man1/%1.1.gz").arg(name);
        const Outcome text = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), page});
        const QRegularExpressionMatch th =
            QRegularExpression(QStringLiteral(R"re(^\.TH \S+ 1 "(\d{4}-\d{2}-\d{2})" "ops-client ([^"]+)")re"),
                               QRegularExpression::MultilineOption)
                .match(text.out);
        ASSERT_TRUE(th.hasMatch()) << text.out.left(300).toStdString();
        EXPECT_EQ(th.captured(2), version);
        // as lintian renders it, and as a user's terminal does
        QProcess man;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        env.remove(QStringLiteral("LC_ALL"));
        man.setProcessEnvironment(env);
        man.start(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
                                          QStringLiteral("-l"), page});
        ASSERT_TRUE(man.waitForFinished(60000));
        EXPECT_EQ(man.exitCode(), 0);
        const QString err = QString::fromUtf8(man.readAllStandardError());
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(man.readAllStandardOutput()).contains(name));
    }
}

TEST_F(PackageTest, ChangelogDesktopEntryAndMetainfoValidate)
{
    const Outcome changelog = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), root + QStringLiteral("/usr/share/doc/ops-client/changelog.gz")});
    EXPECT_TRUE(changelog.out.startsWith(QStringLiteral("ops-client (%1) ").arg(version))) << changelog.out.left(80).toStdString();

    const QString desktop = root + QStringLiteral("/usr/share/applications/ops-client.desktop");
    const Outcome d = run(QStringLiteral("desktop-file-validate"), {desktop});
    EXPECT_EQ(d.exitCode, 0) << d.out.toStdString() << d.err.toStdString();
    EXPECT_TRUE(d.out.trimmed().isEmpty()) << d.out.toStdString();
    QFile entry(desktop);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(entry.readAll()).contains(QRegularExpression(QStringLiteral("^Keywords=\\S+"),
                                                                                QRegularExpression::MultilineOption)));

    const Outcome a = run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                            QStringLiteral("--pedantic"),
                                                            root + QStringLiteral("/usr/share/metainfo/com.example.opsclient.metainfo.xml")});
    EXPECT_EQ(a.exitCode, 0) << a.out.toStdString() << a.err.toStdString();
}

TEST_F(PackageTest, CopyrightIsMachineReadable)
{
    QFile f(root + QStringLiteral("/usr/share/doc/ops-client/copyright"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^Copyright: \\d{4} \\S"), QRegularExpression::MultilineOption)));
    EXPECT_TRUE(text.contains(QStringLiteral("\nFiles: *\n")));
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
