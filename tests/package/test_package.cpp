// The Debian package as cpack writes it from this build: file name, fields, dependencies, contents, and
// that the programs in it run and tell the version set in CMake.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Result of one child process. exitCode stays -1 when the program could not start, ran past the
// timeout or crashed; out and err are then empty. The SQLite extension test relies on that -1 to
// skip when the shell is absent.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the program, waits up to 600000 ms (ten minutes, enough for cpack and lintian), and reads
// stdout and stderr separately as UTF-8 only after it has ended. An empty dir keeps the test's own
// working directory. The env parameter lets the maintainer-script test pass DPKG_ROOT and a
// changed PATH.
Outcome run(const QString &program, const QStringList &args, const QString &dir = {},
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.setProcessEnvironment(env);
    p.start(program, args);
    Outcome r;
    // A start failure also ends here, because waitForFinished returns false for a process that
    // never ran. So "not installed" and "timed out" both read as exitCode -1.
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Takes the dotted version from the first project(... VERSION x.y.z ...) call in the source tree's
// CMakeLists.txt. For example, "project(ops VERSION 1.4.2 LANGUAGES CXX)" gives "1.4.2". A missing
// file or no match gives an empty string, and SetUp then fails every test.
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
    // Builds the package once for all tests. Nothing here asserts: cpack's outcome is kept in
    // cpackRun and checked by each test's SetUp, so a failure shows up in every test with cpack's
    // output.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        version = sourceVersion();
        // OPS_CPACK chooses the cpack binary; without it, "cpack" is looked up on PATH.
        const QString cpack = qEnvironmentVariable("OPS_CPACK", QStringLiteral("cpack"));
        const QString config = qEnvironmentVariable("OPS_BINARY_DIR") + QStringLiteral("/CPackConfig.cmake");
        // -B and the working directory both point at the temporary folder, so the package and
        // cpack's work files land there and disappear with it.
        cpackRun = run(cpack, {QStringLiteral("--config"), config, QStringLiteral("-G"), QStringLiteral("DEB"),
                               QStringLiteral("-B"), s_dir->path()},
                       s_dir->path());
        // The expected name follows the version. With 1.4.2 it is ops-client_1.4.2_amd64.deb. If
        // cpack names the file otherwise, the exists check below fails and SetUp reports the name
        // it looked for.
        deb = s_dir->filePath(QStringLiteral("ops-client_%1_amd64.deb").arg(version));
        root = s_dir->filePath(QStringLiteral("root"));
        // contents and root are filled only when the package exists; otherwise contents stays
        // empty and nothing is extracted.
        if (QFile::exists(deb)) {
            // The last space-separated field of each listing line is the path. The leading "./" is
            // stripped, so "./usr/bin/ops-client" becomes "usr/bin/ops-client". The top directory
            // "./" becomes an empty string, which is why the contents test accepts empty entries.
            const Outcome c = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
            // "-rwxr-xr-x root/root  123 2026-01-01 00:00 ./usr/bin/ops-client"
            for (const QString &line : c.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                contents << line.section(QLatin1Char(' '), -1).remove(QRegularExpression(QStringLiteral("^\\./")));
            // Unpacks the whole file tree under root. The exit code is not checked: a failed
            // extraction surfaces later when tests cannot open files under root.
            run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root});
        }
    }
    // Deleting the QTemporaryDir removes the package, the extracted tree, and the control scripts
    // and helper files the service test writes there.
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    // Stops each test before its body when the version is unknown, cpack failed or the expected
    // package is missing. The order reports the earliest cause first.
    void SetUp() override
    {
        ASSERT_FALSE(version.isEmpty());
        ASSERT_EQ(cpackRun.exitCode, 0) << cpackRun.out.toStdString() << cpackRun.err.toStdString();
        ASSERT_TRUE(QFile::exists(deb)) << "no " << deb.toStdString() << " in " << cpackRun.out.toStdString();
    }
    // dpkg-deb -f prints the value of one control field. A field that is absent comes back as an
    // empty string, which then fails the comparison.
    static QString field(const QString &name)
    {
        return run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, name}).out.trimmed();
    }

    // A pointer because the folder must outlive every test of the suite and is created and
    // destroyed by the static suite hooks. The inline statics are shared by all tests in this
    // suite.
    static inline QTemporaryDir *s_dir = nullptr;
    static inline Outcome cpackRun;
    // version is the CMake version, deb the package path, and root the folder the package is
    // unpacked into.
    static inline QString version, deb, root;
    // Package entries as paths relative to the package root, for example "usr/bin/ops-web".
    static inline QStringList contents;
};

TEST_F(PackageTest, ControlFields)
{
    EXPECT_EQ(field(QStringLiteral("Package")), QStringLiteral("ops-client"));
    EXPECT_EQ(field(QStringLiteral("Version")), version);
    EXPECT_EQ(field(QStringLiteral("Architecture")), QStringLiteral("amd64"));
}

// Depends is split on commas and each entry cut to its first word, so "libc6 (>= 2.34)" counts as
// "libc6". Version constraints are therefore not checked.
TEST_F(PackageTest, DependsOnTheLinkedLibrariesAndWhatIsLoadedAtRunTime)
{
    QStringList depends;
    for (const QString &d : field(QStringLiteral("Depends")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        depends << d.trimmed().section(QLatin1Char(' '), 0, 0);   // "libc6 (>= 2.34)" -> "libc6"
    const char *needed[] = {
        // found by shlibdeps in the programs
        "libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6sql6", "libsqlite3-0", "libxlsxwriter[0-9]+",
        "libcpp-httplib[0-9.]+",
        // loaded at run time: plugins (the ODBC one brings the driver manager), the ODBC driver, the font, Qt's
        // Chinese texts; the Chart.js ops-web serves
        "libqt6sql6-sqlite", "libqt6sql6-odbc", "tdsodbc", "fonts-wqy-microhei", "qt6-translations-l10n", "libjs-chart.js",
        // the maintainer scripts create ops-web's system user with it
        "adduser",
    };
    for (const char *n : needed) {
        // Each needed name is a pattern anchored to the whole entry. "libxlsxwriter[0-9]+" accepts
        // "libxlsxwriter6" but not "libxlsxwriter-dev", and "libqt6sql6" does not match
        // "libqt6sql6-odbc".
        const QRegularExpression name(QRegularExpression::anchoredPattern(QLatin1String(n)));
        // indexOf with a regular expression returns the first entry the pattern matches in full,
        // or -1 when none does.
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
        QStringLiteral("usr/bin/ops-web"),
        QStringLiteral("usr/lib/systemd/system/ops-web.service"),
        QStringLiteral("usr/share/doc/ops-client/examples/ops-web-nginx.conf"),
        QStringLiteral("usr/share/ops-client/MDI.BMP"),
        QStringLiteral("usr/share/applications/ops-client.desktop"),
        QStringLiteral("usr/share/man/man1/ops-report.1.gz"),
        QStringLiteral("usr/share/man/man1/ops-client.1.gz"),
        QStringLiteral("usr/share/man/man1/ops-demo-data.1.gz"),
        QStringLiteral("usr/share/man/man1/ops-web.1.gz"),
        QStringLiteral("usr/share/doc/ops-client/changelog.gz"),
        QStringLiteral("usr/share/metainfo/com.example.opsclient.metainfo.xml"),
        QStringLiteral("usr/share/doc/ops-client/guide.md"),
        QStringLiteral("usr/share/doc/ops-client/copyright"),
    };
    // Eight icon sizes, each in its own folder. For example, 16 gives
    // "usr/share/icons/hicolor/16x16/apps/ops-client.png".
    for (int s : {16, 22, 24, 32, 48, 64, 128, 256})
        expected << QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/ops-client.png").arg(s);
    for (const QString &e : expected)
        EXPECT_TRUE(contents.contains(e)) << e.toStdString();
    // Every entry must lie under usr/ (the empty top-directory entry excepted), and no static
    // library or header may ship.
    for (const QString &c : contents) {
        EXPECT_TRUE(c.isEmpty() || c.startsWith(QLatin1String("usr/"))) << c.toStdString();
        EXPECT_FALSE(c.endsWith(QLatin1String(".a")) || c.endsWith(QLatin1String(".h"))) << c.toStdString();
    }
}

TEST_F(PackageTest, ProgramsInThePackageTellTheVersion)
{
    for (const QString &name : {QStringLiteral("ops-client"), QStringLiteral("ops-report"), QStringLiteral("ops-demo-data"),
                                QStringLiteral("ops-web")}) {
        // Runs the copies unpacked from the package, not installed ones. Each must exit 0 and
        // print exactly "name version", e.g. "ops-web 1.4.2".
        const Outcome r = run(root + QStringLiteral("/usr/bin/") + name, {QStringLiteral("--version")});
        EXPECT_EQ(r.exitCode, 0) << name.toStdString() << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed(), name + QLatin1Char(' ') + version);
    }
}

TEST_F(PackageTest, DesktopEntryIconsAndManualPage)
{
    QFile desktop(root + QStringLiteral("/usr/share/applications/ops-client.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    // Lines are compared whole, so a trailing space or a carriage return on a line would fail the
    // check.
    const QStringList lines = QString::fromUtf8(desktop.readAll()).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("Name=项目运营管理")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=ops-client")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Icon=ops-client")));   // the icons' file name

    // Three of the eight sizes are decoded. A missing or unreadable file gives a null image of
    // size 0x0, which fails the comparison.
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
    // The file must stay under 300 * 1024 = 307200 bytes.
    EXPECT_LT(picture.size(), 300 * 1024);

    // gzip -dc writes the uncompressed page to stdout. The checks look for the .TH title line, the
    // "ops-client version" text and the OPS_PASSWORD variable.
    const Outcome man = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), root + QStringLiteral("/usr/share/man/man1/ops-report.1.gz")});
    EXPECT_TRUE(man.out.contains(QLatin1String(".TH OPS-REPORT 1")));
    EXPECT_TRUE(man.out.contains(QStringLiteral("\"ops-client %1\"").arg(version)));
    EXPECT_TRUE(man.out.contains(QLatin1String("OPS_PASSWORD")));
}

// What a packager checks: lintian, pedantic and with the informational tags, reports no error and no warning.
TEST_F(PackageTest, LintianFindsNoErrorOrWarning)
{
    // exitCode is -1 only when lintian could not run. Its own exit status on finding tags is not
    // used; instead only stdout lines starting with "E: " or "W: " count as faults, so
    // informational and pedantic lines are allowed.
    const Outcome l = run(QStringLiteral("lintian"), {QStringLiteral("-I"), QStringLiteral("--pedantic"), deb});
    ASSERT_GE(l.exitCode, 0) << "lintian did not run (scripts/install-deps.sh installs it)";
    QStringList faults;
    for (const QString &line : l.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("E: ")) || line.startsWith(QLatin1String("W: ")))
            faults << line;
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    // Errors lintian prints on stderr are checked separately from the tag lines.
    EXPECT_FALSE(l.err.contains(QLatin1String("E: "))) << l.err.toStdString();
}

TEST_F(PackageTest, ManualPagesHaveADateAndRenderWithoutWarnings)
{
    for (const QString &name : {QStringLiteral("ops-client"), QStringLiteral("ops-report"), QStringLiteral("ops-demo-data"),
                                QStringLiteral("ops-web")}) {
        SCOPED_TRACE(name.toStdString());
        const QString page = root + QStringLiteral("/usr/share/man/man1/%1.1.gz").arg(name);
        const Outcome text = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), page});
        // The .TH line must start some line of the page (multiline mode) and carry an ISO date and
        // "ops-client <version>". Its second capture is compared with the CMake version.
        const QRegularExpressionMatch th =
            QRegularExpression(QStringLiteral(R"re(^\.TH \S+ 1 "(\d{4}-\d{2}-\d{2})" "ops-client ([^"]+)")re"),
                               QRegularExpression::MultilineOption)
                .match(text.out);
        ASSERT_TRUE(th.hasMatch()) << text.out.left(300).toStdString();
        EXPECT_EQ(th.captured(2), version);
        // as lintian renders it, and as a user's terminal does
        QProcess man;
        // LANG is set to C.UTF-8 and LC_ALL removed, so LANG decides the locale. MANWIDTH fixes
        // the line width, so the rendering does not depend on the terminal running the test.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        env.remove(QStringLiteral("LC_ALL"));
        man.setProcessEnvironment(env);
        // --warnings makes the formatter report problems on stderr, and any stderr output fails
        // the test. -l reads the given file instead of searching the manual path.
        man.start(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
                                          QStringLiteral("-l"), page});
        // QProcess is used directly here to get a 60-second limit and man's exit code.
        ASSERT_TRUE(man.waitForFinished(60000));
        EXPECT_EQ(man.exitCode(), 0);
        const QString err = QString::fromUtf8(man.readAllStandardError());
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(man.readAllStandardOutput()).contains(name));
    }
}

// Renders a page as plain text at width 200, so that long option names are less likely to be
// wrapped. Returns an empty string when man does not finish within 60 s.
QString manualText(const QString &page)
{
    QProcess man;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
    env.remove(QStringLiteral("LC_ALL"));
    man.setProcessEnvironment(env);
    man.start(QStringLiteral("man"), {QStringLiteral("-E"), QStringLiteral("UTF-8"), QStringLiteral("-l"), page});
    if (!man.waitForFinished(60000))
        return {};
    return QString::fromUtf8(man.readAllStandardOutput());
}

// ops-web's page names every option and every [Web] key its --help lists.
TEST_F(PackageTest, WebManualPageCoversTheHelp)
{
    // The packaged ops-web's --help is the list of names its manual page must cover.
    const Outcome help = run(root + QStringLiteral("/usr/bin/ops-web"), {QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
    QStringList names;
    // Options are a dash or two followed by lowercase letters and dashes, not preceded by a word
    // character or dash. "--some-option" is taken whole, while the "-file" inside "config-file" is
    // not taken.
    auto options = QRegularExpression(QStringLiteral("(?<![\\w-])--?[a-z][a-z-]*")).globalMatch(help.out);
    while (options.hasNext())
        names << options.next().captured(0);
    // the keys stand in the lines from "[Web]" to the first blank line
    const QString web = help.out.section(QStringLiteral("[Web]"), 1).section(QStringLiteral("\n\n"), 0, 0);
    // Any capitalised word in that block counts as a key, such as "Port" or "DataDir".
    auto keys = QRegularExpression(QStringLiteral("\\b[A-Z][a-z]+[A-Za-z]*\\b")).globalMatch(web);
    while (keys.hasNext())
        names << keys.next().captured(0);
    // At least ten distinct names guards against help text the patterns no longer pick apart.
    names.removeDuplicates();
    ASSERT_GE(names.size(), 10) << names.join(QLatin1Char(' ')).toStdString();

    const QString page = manualText(root + QStringLiteral("/usr/share/man/man1/ops-web.1.gz"));
    ASSERT_FALSE(page.isEmpty());
    // Each name must stand as a whole token in the page: "--port" is not satisfied by
    // "--port-range". escape() keeps characters in the name literal.
    for (const QString &n : names)
        EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("(?<![\\w-])") + QRegularExpression::escape(n)
                                                     + QStringLiteral("(?![\\w-])"))))
            << n.toStdString() << " is not in ops-web(1)";
}

// The service: installed, running as its own user, and left disabled by the maintainer scripts (run here
// against the unpacked package as dpkg runs them for a root folder), which leave no state behind on purge.
TEST_F(PackageTest, WebServiceIsInstalledButNeitherEnabledNorStarted)
{
    QFile unit(root + QStringLiteral("/usr/lib/systemd/system/ops-web.service"));
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(unit.readAll()).split(QLatin1Char('\n'));
    // Each listed directive must be a whole line of the unit file.
    for (const char *line : {"ExecStart=/usr/bin/ops-web", "User=ops-web", "NoNewPrivileges=yes", "ProtectSystem=strict",
                             "ProtectHome=yes", "PrivateTmp=yes", "WantedBy=multi-user.target"})
        EXPECT_TRUE(lines.contains(QLatin1String(line))) << line;
    // Without deb-systemd-helper the maintainer scripts cannot be run, so only the unit file's
    // checks count.
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/deb-systemd-helper")))
        GTEST_SKIP() << "no deb-systemd-helper (init-system-helpers) to run the maintainer scripts with";

    const QString control = s_dir->filePath(QStringLiteral("control"));
    // dpkg-deb -e extracts the control archive (control file and maintainer scripts) into
    // s_dir/control.
    ASSERT_EQ(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), deb, control}).exitCode, 0);
    for (const char *script : {"postinst", "prerm", "postrm"})
        EXPECT_TRUE(QFileInfo(control + QLatin1Char('/') + QLatin1String(script)).isExecutable()) << script;

    // adduser is replaced by a stand-in that notes its arguments: the machine's users stay as they are
    const QString bin = s_dir->filePath(QStringLiteral("stub-bin"));
    const QString calls = s_dir->filePath(QStringLiteral("adduser-calls"));
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile stub(bin + QStringLiteral("/adduser"));
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    // The written script appends all its arguments as one line per call to the calls file, whose
    // path is single-quoted.
    stub.write(QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\n").arg(calls).toUtf8());
    stub.close();
    // The owner-execute bit is added so PATH lookup can run the script.
    stub.setPermissions(stub.permissions() | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // DPKG_ROOT points the helpers at the unpacked tree. The stub folder is put first on PATH so
    // "adduser" resolves to the script written above.
    env.insert(QStringLiteral("DPKG_ROOT"), root);
    env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("DPKG_MAINTSCRIPT_PACKAGE"), QStringLiteral("ops-client"));   // else the helpers do nothing
    // env is captured by reference, so each call carries the script name just inserted as
    // DPKG_MAINTSCRIPT_NAME.
    const auto script = [&](const char *name, const QStringList &args) {
        env.insert(QStringLiteral("DPKG_MAINTSCRIPT_NAME"), QLatin1String(name));
        const Outcome r = run(control + QLatin1Char('/') + QLatin1String(name), args, {}, env);
        EXPECT_EQ(r.exitCode, 0) << name << ' ' << args.join(QLatin1Char(' ')).toStdString() << r.err.toStdString();
    };
    // The symlink that enabling the service creates, inside the unpacked tree.
    const QString wants = root + QStringLiteral("/etc/systemd/system/multi-user.target.wants/ops-web.service");

    // "configure" without an old version acts as a first install; with the version as second
    // argument it acts as an upgrade from it.
    script("postinst", {QStringLiteral("configure")});   // a first installation
    QFile added(calls);
    // The calls file exists only if postinst called adduser at least once.
    ASSERT_TRUE(added.open(QIODevice::ReadOnly));
    const QString adduser = QString::fromUtf8(added.readAll());
    // trimmed().endsWith checks the last recorded call ends with the user name ops-web.
    EXPECT_TRUE(adduser.contains(QLatin1String("--system")) && adduser.trimmed().endsWith(QLatin1String(" ops-web")))
        << adduser.toStdString();
    EXPECT_FALSE(QFileInfo(wants).isSymLink()) << "the package enabled ops-web";
    // the helper did run: it noted what enabling would link, for the purge
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/var/lib/systemd/deb-systemd-helper-enabled/ops-web.service.dsh-also")));
    script("postinst", {QStringLiteral("configure"), version});   // an upgrade
    EXPECT_FALSE(QFileInfo(wants).isSymLink()) << "the upgrade enabled ops-web";

    // the administrator enables it ("systemctl enable ops-web"); an upgrade keeps it so, the purge undoes it
    ASSERT_TRUE(QDir().mkpath(QFileInfo(wants).path()));
    // The link target is an absolute path outside root, just as systemctl would write it.
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/lib/systemd/system/ops-web.service"), wants));
    script("postinst", {QStringLiteral("configure"), version});
    EXPECT_TRUE(QFileInfo(wants).isSymLink()) << "the upgrade disabled ops-web";

    // The scripts run in dpkg's order for removal followed by purge.
    script("prerm", {QStringLiteral("remove")});
    script("postrm", {QStringLiteral("remove")});
    script("postrm", {QStringLiteral("purge")});
    QStringList left;
    // QDir::System also lists symlinks whose target is missing, such as the wants link, whose
    // absolute target need not exist on the test machine.
    QDirIterator it(root + QStringLiteral("/var/lib/systemd"), QDir::Files | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.contains(QLatin1String("ops-web")))
            left << f;
    }
    // Any file at all left under etc/systemd counts, not only ones naming ops-web.
    QDirIterator etc(root + QStringLiteral("/etc/systemd"), QDir::Files | QDir::System | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
    while (etc.hasNext())
        left << etc.next();
    EXPECT_TRUE(left.isEmpty()) << "left after purge: " << left.join(QLatin1Char(' ')).toStdString();
}

TEST_F(PackageTest, ChangelogDesktopEntryAndMetainfoValidate)
{
    const Outcome changelog = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), root + QStringLiteral("/usr/share/doc/ops-client/changelog.gz")});
    // The first changelog entry must name this version, e.g. "ops-client (1.4.2) ".
    EXPECT_TRUE(changelog.out.startsWith(QStringLiteral("ops-client (%1) ").arg(version))) << changelog.out.left(80).toStdString();

    const QString desktop = root + QStringLiteral("/usr/share/applications/ops-client.desktop");
    // Besides exit code 0, stdout must be empty, so hints and warnings printed there also fail.
    const Outcome d = run(QStringLiteral("desktop-file-validate"), {desktop});
    EXPECT_EQ(d.exitCode, 0) << d.out.toStdString() << d.err.toStdString();
    EXPECT_TRUE(d.out.trimmed().isEmpty()) << d.out.toStdString();
    QFile entry(desktop);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // Requires a Keywords line with a non-empty value at the start of some line.
    EXPECT_TRUE(QString::fromUtf8(entry.readAll()).contains(QRegularExpression(QStringLiteral("^Keywords=\\S+"),
                                                                                QRegularExpression::MultilineOption)));

    // --no-net keeps validation offline; --pedantic adds the strictest checks.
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
    // OPS_EXTENSION_DIR is a string literal joined to the file name at compile time. The resulting
    // path is relative to usr/.
    const QString file = QStringLiteral(OPS_EXTENSION_DIR "/ops_sqlite.so");
    ASSERT_TRUE(contents.contains(QStringLiteral("usr/") + file)) << file.toStdString();
    // sqlite3 takes the database, then each further argument as a command run in order. Len('ab
    // ') must give 2, so trailing spaces are not counted, where the built-in length() gives 4.
    const Outcome r = run(QStringLiteral("sqlite3"), {QStringLiteral(":memory:"),
                                                      QStringLiteral(".load ") + root + QStringLiteral("/usr/") + file,
                                                      QStringLiteral("Select Len('ab  ')")});
    // -1 means the shell did not start. A shell that starts but cannot load the extension still
    // fails the check below.
    if (r.exitCode == -1)
        GTEST_SKIP() << "no sqlite3 shell";
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("2")) << r.err.toStdString();
}
