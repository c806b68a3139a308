// The DBConfig settings: every character of a value survives writing and reading, hand-written
// files read as the README shows them, and the values reach the ODBC string intact.
#include "TestDb.h"

#include "db/ConnectionString.h"
#include "db/IniSection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

using namespace db;

namespace {

// The values each carry something that INI reading or ODBC quoting could change: commas,
// backslashes, ';' with and without a blank before it, quotes, braces, outer blanks, a tab,
// full-width spaces, CJK text, line breaks and a control character, text that only looks like an
// escape, '=', '#' and '[', an '@' prefix, an emoji outside the BMP, and a null QString at the
// end.
const QStringList &hostileValues()
{
    // Static, so the list is built once and the returned reference stays valid. The line-break
    // entry is split into two literals because a hex escape reads every hex digit after it, and
    // "\x01c" would be a single character.
    static const QStringList v{
        QStringLiteral("dbserver,1444"),
        QStringLiteral("dbserver\\INSTANCE"),
        QStringLiteral("\\\\share\\dir\\"),
        QStringLiteral("a,b,,c"),
        QStringLiteral("p;w"),
        QStringLiteral("p ;w"),
        QStringLiteral(";starts"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("it's"),
        QStringLiteral("{braced}}"),
        QStringLiteral("  blanks at both ends  "),
        QStringLiteral("\tTab"),
        QStringLiteral("　全角空格　"),
        QStringLiteral("物业管理,数据库;测试"),
        QStringLiteral("line\nbreak\r\nand\x01" "control"),
        QStringLiteral("\\n is not a line break, \\x41 not an A"),
        QStringLiteral("=a=b"),
        QStringLiteral("#hash [x]"),
        QStringLiteral("@String(x)"),
        QStringLiteral("😀 emoji"),
        QString(),
    };
    return v;
}

// Missing parent folders are created and any old content is truncated. The ASSERT_TRUE returns
// from this helper only, so a failed open does not stop the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Gives empty bytes when the file cannot be opened, so a failure message shows empty text instead
// of failing itself.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// With 21 values, the four keys take four neighbouring entries that wrap around. For i = 20 the
// null QString goes into svr, and uid gets entry (20 + 1) % 21 = 0, "dbserver,1444".
TEST(Settings, EveryCharacterSurvivesTheRoundTrip)
{
    testing_support::TempSettings store;
    const QStringList &values = hostileValues();
    for (int i = 0; i < values.size(); ++i) {
        // each value in every key, next to different neighbours
        DbSettings s;
        s.svr = values.at(i);
        s.uid = values.at((i + 1) % values.size());
        s.pwd = values.at((i + 2) % values.size());
        s.dbName = values.at((i + 3) % values.size());
        // Each pass rewrites the same settings file, so any value left over from an earlier pass
        // would show up as a mismatch.
        ASSERT_TRUE(writeDbSettings(s));
        const DbSettings r = readDbSettings();
        // The file text is read only to print it beside a failing comparison.
        const QString shown = QString::fromUtf8(readFile(settingsFilePath()));
        EXPECT_EQ(r.svr, s.svr) << shown.toStdString();
        EXPECT_EQ(r.uid, s.uid) << shown.toStdString();
        EXPECT_EQ(r.pwd, s.pwd) << shown.toStdString();
        EXPECT_EQ(r.dbName, s.dbName) << shown.toStdString();
        // Provider is never set, so it has to read back empty: the writer must not add a Provider
        // value of its own.
        EXPECT_EQ(r.provider, QString());
    }
}

// The [Login] section has its own Svr line, which must be ignored. The PWD value "pw,1\2" has to
// stay raw. Every case runs once with LF and once with CRLF after the section header, while the
// lines before it always end in LF.
TEST(Settings, HandWrittenValuesReadAsTheReadmeShowsThem)
{
    // line is the full Svr line as typed by hand, and svr is the value it must read as.
    struct Case {
        const char *line;
        const char *svr;
    };
    // An unquoted value ends at a blank followed by ';', but "a;b" with no blank keeps its ';'.
    // The key matches in any case, blanks around '=' are dropped, a quoted value keeps its blanks
    // and undoes backslash escapes, and "Svr=" reads as empty.
    const Case cases[] = {
        {"Svr=dbserver,1444", "dbserver,1444"},
        {"Svr=dbserver\\INSTANCE", "dbserver\\INSTANCE"},
        {"Svr=dbserver            ; or dbserver,1444 or dbserver\\INSTANCE", "dbserver"},
        {"Svr = dbserver,1444 ;comment", "dbserver,1444"},
        {"svr=a;b", "a;b"},
        {"Svr=\"  dbserver,1444\" ; quoted keeps its blanks", "  dbserver,1444"},
        {"Svr=\"dbserver\\INSTANCE\"", "dbserver\\INSTANCE"},
        {"Svr=\"say \\\"hi\\\"\"", "say \"hi\""},
        {"Svr=", ""},
        {"Svr=服务器,1444", "服务器,1444"},
    };
    testing_support::TempSettings store;
    for (const Case &c : cases) {
        for (const char *eol : {"\n", "\r\n"}) {
            // The UTF-8 byte-order mark at the start must not become part of the first section
            // name.
            const QByteArray text = QByteArray("\xEF\xBB\xBF[Login]\nSvr=not this one\n[DBConfig]") + eol +
                                    c.line + eol + "UID=opsuser" + eol + "PWD=pw,1\\2" + eol + "DBname=WYGL" + eol;
            writeFile(settingsFilePath(), text);
            const DbSettings r = readDbSettings();
            EXPECT_EQ(r.svr, QString::fromUtf8(c.svr)) << c.line;
            EXPECT_EQ(r.uid, QStringLiteral("opsuser"));
            EXPECT_EQ(r.pwd, QStringLiteral("pw,1\\2"));
            EXPECT_EQ(r.dbName, QStringLiteral("WYGL"));
        }
    }
}

// The file has a comment before any section, a comment and an unknown key inside DBConfig, and
// later sections. The writer has to change only Svr and PWD in place.
TEST(Settings, WritingKeepsTheRestOfTheFile)
{
    testing_support::TempSettings store;
    writeFile(settingsFilePath(), "; written by hand\n[Login]\nSuperUserName=admin\n\n[DBConfig]\n; the server\n"
                                  "Svr=old\nTimeout=5\nPWD=old\n\n[Other]\nKey=v\n");
    DbSettings s;
    s.svr = QStringLiteral("dbserver,1444");
    // The leading blank and the " ;" force the quoted form for this value, while the Svr value
    // stays raw.
    s.pwd = QStringLiteral(" p;w ");
    ASSERT_TRUE(writeDbSettings(s));
    const QString text = QString::fromUtf8(readFile(settingsFilePath()));
    EXPECT_TRUE(text.startsWith(QStringLiteral("; written by hand\n[Login]\nSuperUserName=admin\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("; the server\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Timeout=5\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Svr=dbserver,1444\n"))) << "a value the raw form carries is written raw";
    // One Svr= and one PWD= show that the old lines were replaced, not added to.
    EXPECT_EQ(text.count(QStringLiteral("Svr=")), 1);
    EXPECT_EQ(text.count(QStringLiteral("PWD=")), 1);
    EXPECT_TRUE(text.endsWith(QStringLiteral("[Other]\nKey=v\n"))) << text.toStdString();
    // the other sections still read through QSettings
    QSettings q(settingsFilePath(), QSettings::IniFormat);
    EXPECT_EQ(q.value(QStringLiteral("Login/SuperUserName")).toString(), QStringLiteral("admin"));
    EXPECT_EQ(readDbSettings().pwd, QStringLiteral(" p;w "));

    // a provider is written when set and removed when not
    s.provider = QStringLiteral("SQLite");
    ASSERT_TRUE(writeDbSettings(s));
    EXPECT_EQ(readDbSettings().provider, QStringLiteral("SQLite"));
    s.provider.clear();
    ASSERT_TRUE(writeDbSettings(s));
    EXPECT_FALSE(QString::fromUtf8(readFile(settingsFilePath())).contains(QStringLiteral("Provider")));
}

// svr stays fixed while uid, pwd and dbName rotate through the hostile values. Each value is
// checked after the first hop (the connection string parsed back) and after the second (the ODBC
// string from mapConnectionString).
TEST(Settings, ValuesReachTheOdbcStringIntact)
{
    // settings -> connection string -> ODBC string -> the driver's reading of it
    const QStringList &values = hostileValues();
    for (int i = 0; i < values.size(); ++i) {
        DbSettings s;
        s.svr = QStringLiteral("dbserver");
        s.uid = values.at(i);
        s.pwd = values.at((i + 1) % values.size());
        s.dbName = values.at((i + 2) % values.size());
        const QString cs = buildConnectionString(s);
        const auto kv = parseConnectionString(cs);
        EXPECT_EQ(kv.value(QStringLiteral("user id")), s.uid) << cs.toStdString();
        EXPECT_EQ(kv.value(QStringLiteral("password")), s.pwd) << cs.toStdString();
        EXPECT_EQ(kv.value(QStringLiteral("initial catalog")), s.dbName) << cs.toStdString();

        // A mapping error would leave databaseName without the ODBC string, so the checks after it
        // would be meaningless.
        const DriverSpec d = mapConnectionString(cs);
        ASSERT_TRUE(d.error.isEmpty()) << d.error.toStdString();
        // Counting keys in the list of pieces catches a value whose ';' or '=' split off a second
        // driver or uid piece. A keyed lookup alone would show only one of them.
        const auto pieces = connectionStringPieces(d.databaseName);
        QStringList keys;
        for (const auto &p : pieces)
            keys << p.first;
        EXPECT_EQ(keys.count(QStringLiteral("driver")), 1) << d.databaseName.toStdString();
        EXPECT_EQ(keys.count(QStringLiteral("uid")), 1) << d.databaseName.toStdString();
        const auto odbc = parseConnectionString(d.databaseName);
        EXPECT_EQ(odbc.value(QStringLiteral("driver")), QStringLiteral("FreeTDS"));
        EXPECT_EQ(odbc.value(QStringLiteral("uid")), s.uid)
            << d.databaseName.toStdString();
        EXPECT_EQ(odbc.value(QStringLiteral("pwd")), s.pwd) << d.databaseName.toStdString();
        EXPECT_EQ(odbc.value(QStringLiteral("database")), s.dbName) << d.databaseName.toStdString();
    }
}

// Raw form is kept while the value has no outer blanks, no " ;", no quote and no line break;
// otherwise the value is quoted with backslash escapes. For example, " x\" becomes " x\\" in
// quotes, and a line break becomes the two characters \n.
TEST(Settings, RawAndQuotedFormsOfTheWriter)
{
    // what a hand editor sees: values the raw form carries stay raw
    struct Case {
        QString value;
        QString written;
    };
    const Case cases[] = {
        {QStringLiteral("dbserver,1444"), QStringLiteral("dbserver,1444")},
        {QStringLiteral("dbserver\\INSTANCE"), QStringLiteral("dbserver\\INSTANCE")},
        {QStringLiteral("a;b"), QStringLiteral("a;b")},
        {QStringLiteral("a ;b"), QStringLiteral("\"a ;b\"")},
        {QStringLiteral(" x\\"), QStringLiteral("\" x\\\\\"")},
        {QStringLiteral("\"q\""), QStringLiteral("\"\\\"q\\\"\"")},
        {QStringLiteral("a\nb"), QStringLiteral("\"a\\nb\"")},
    };
    for (const Case &c : cases) {
        // Each case is checked both ways: writeValue gives the written form, and readValue turns
        // it back into the value.
        EXPECT_EQ(ini::writeValue(c.value), c.written) << c.value.toStdString();
        EXPECT_EQ(ini::readValue(c.written), c.value) << c.written.toStdString();
    }
}
