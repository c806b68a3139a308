// Settings files as Windows programs save them: the encodings, the system-wide file below the user's own,
// a file that cannot be read, and the mode of a written file.
#include "TestDb.h"

#include "db/ConnectionString.h"
#include "db/IniSection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace db;

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray encoded(const QString &text, const char *encoding)
{
    QStringEncoder e(encoding);
    return e.encode(text);
}

const QString kText = QStringLiteral("[DBConfig]\r\nSvr=服务器\\实例\r\nUID=运营\r\nPWD=密码,含逗号\r\nDBname=物业管理\r\n");

} // namespace

TEST(SettingsEncoding, WindowsEncodingsReadAlike)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *found;
    };
    const Case cases[] = {
        {"UTF-8", kText.toUtf8(), "UTF-8"},
        {"UTF-8 with its mark", QByteArray("\xEF\xBB\xBF") + kText.toUtf8(), "UTF-8"},
        {"UTF-16 little-endian with its mark", QByteArray("\xFF\xFE") + encoded(kText, "UTF-16LE"), "UTF-16LE"},
        {"UTF-16 big-endian with its mark", QByteArray("\xFE\xFF") + encoded(kText, "UTF-16BE"), "UTF-16BE"},
        {"GBK, as Notepad on a Chinese Windows saves it", encoded(kText, "GBK"), "GBK"},
    };
    testing_support::TempSettings store;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        QString found;
        EXPECT_EQ(ini::decodeSettingsText(c.bytes, &found), kText);
        EXPECT_EQ(found, QString::fromLatin1(c.found));
        writeBytes(settingsFilePath(), c.bytes);
        QString error;
        const DbSettings s = readDbSettings(&error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(s.svr, QStringLiteral("服务器\\实例"));
        EXPECT_EQ(s.uid, QStringLiteral("运营"));
        EXPECT_EQ(s.pwd, QStringLiteral("密码,含逗号"));
        EXPECT_EQ(s.dbName, QStringLiteral("物业管理"));
    }
    // ASCII alone is the same in UTF-8 and GBK: no question of which
    QString found;
    EXPECT_EQ(ini::decodeSettingsText("[DBConfig]\nSvr=db\n", &found), QStringLiteral("[DBConfig]\nSvr=db\n"));
    EXPECT_EQ(found, QStringLiteral("UTF-8"));
}

TEST(SettingsEncoding, TheSystemWideFileLiesBelowTheUsersOwn)
{
    testing_support::TempSettings store;
    ASSERT_NE(systemSettingsFilePath(), settingsFilePath());
    writeBytes(systemSettingsFilePath(), "[DBConfig]\nSvr=central,1433\nDBname=WYGL\nUID=ops\nPWD=shared\n");
    DbSettings s = readDbSettings();
    EXPECT_EQ(s.svr, QStringLiteral("central,1433"));
    EXPECT_EQ(s.pwd, QStringLiteral("shared"));
    EXPECT_TRUE(hasConnectionSettings(s));

    // the user's own section replaces the system-wide one whole: nothing is taken from below it
    writeBytes(settingsFilePath(), "[dbconfig]\nUID=zhang\nPWD=\n");
    s = readDbSettings();
    EXPECT_EQ(s.svr, QString());
    EXPECT_EQ(s.dbName, QString());
    EXPECT_EQ(s.uid, QStringLiteral("zhang"));
    EXPECT_EQ(s.pwd, QString());
    // another section of the user's leaves the system-wide DBConfig in use
    writeBytes(settingsFilePath(), "[Login]\nSuperUserName=zhang\n");
    EXPECT_EQ(readDbSettings().svr, QStringLiteral("central,1433"));
}

TEST(SettingsEncoding, AUsersSectionIsNeverMixedWithTheSystemWideOne)
{
    testing_support::TempSettings store;
    // IT's embedded demo for everyone; this user works on the server, without a Provider line
    writeBytes(systemSettingsFilePath(), "[DBConfig]\nProvider=SQLite\nSvr=/srv/demo.db\n"
                                         "[Login]\nSuperUserName=it\nSuperUserPasswordHash=pbkdf2-sha256$1$00$00\n");
    writeBytes(settingsFilePath(), "[DBConfig]\nSvr=127.0.0.1,14401\nUID=sa\nPWD=pw\nDBname=WYGL\n"
                                   "[Login]\nSuperUserName=root2\n");
    const DbSettings s = readDbSettings();
    EXPECT_EQ(s.provider, QString());
    EXPECT_EQ(s.svr, QStringLiteral("127.0.0.1,14401"));
    const DriverSpec spec = mapConnectionString(buildConnectionString(s));
    EXPECT_EQ(spec.qtDriver, QStringLiteral("QODBC"));
    EXPECT_TRUE(spec.error.isEmpty()) << spec.error.toStdString();
    const SettingsSection login = readSettingsSection(QStringLiteral("Login"));
    EXPECT_EQ(login.values.value(QStringLiteral("superusername")), QStringLiteral("root2"));
    EXPECT_FALSE(login.values.contains(QStringLiteral("superuserpasswordhash")));
}

TEST(SettingsEncoding, AFileThatCannotBeReadIsNamed)
{
    testing_support::TempSettings store;
    // a folder where the file should be: unreadable whoever runs the test (root reads a mode-000 file)
    ASSERT_TRUE(QDir().mkpath(settingsFilePath()));
    QString error;
    const DbSettings s = readDbSettings(&error);
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(settingsFilePath()))) << error.toStdString();
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法读取设置文件"))) << error.toStdString();
    EXPECT_FALSE(hasConnectionSettings(s));
    // and it is not overwritten by a write either
    DbSettings w;
    w.svr = QStringLiteral("x");
    EXPECT_FALSE(writeDbSettings(w));
    EXPECT_TRUE(QFileInfo(settingsFilePath()).isDir());
}

TEST(SettingsEncoding, MissingOrEmptyServerIsNoConnectionSetting)
{
    testing_support::TempSettings store;
    EXPECT_FALSE(hasConnectionSettings(readDbSettings()));
    writeBytes(settingsFilePath(), "[DBConfig]\nUID=ops\nPWD=pw\nDBname=WYGL\n");
    EXPECT_FALSE(hasConnectionSettings(readDbSettings()));
    writeBytes(settingsFilePath(), "[DBConfig]\nSvr=   \n");
    EXPECT_FALSE(hasConnectionSettings(readDbSettings()));
    writeBytes(settingsFilePath(), "Svr=db\n[Other]\nSvr=db\n");   // no [DBConfig] line
    EXPECT_FALSE(hasConnectionSettings(readDbSettings()));
}

TEST(SettingsEncoding, TheUsersFileIsWrittenForItsOwnerOnly)
{
    testing_support::TempSettings store;
    DbSettings s;
    s.svr = QStringLiteral("db");
    s.pwd = QStringLiteral("secret");
    // a new file, and one that was readable by all before
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(writeDbSettings(s));
        EXPECT_EQ(QFileInfo(settingsFilePath()).permissions(),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QFile(settingsFilePath()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                                 | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    // a GBK file keeps its values when another key is written (the file is then UTF-8)
    writeBytes(settingsFilePath(), encoded(QStringLiteral("[Login]\nSuperUserName=管理员\n[DBConfig]\nSvr=服务器\n"), "GBK"));
    s.svr = QStringLiteral("新服务器");
    ASSERT_TRUE(writeDbSettings(s));
    EXPECT_EQ(readSettingsSection(QStringLiteral("Login")).values.value(QStringLiteral("superusername")),
              QStringLiteral("管理员"));
    EXPECT_EQ(readDbSettings().svr, QStringLiteral("新服务器"));
}
