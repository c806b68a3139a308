// The super user's settings go through the same reader as the connection settings, and its password is set
// by writing a new salted hash.
#include "OrgFixture.h"
#include "TestDb.h"

#include "db/ConnectionString.h"
#include "login/Credentials.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace login;

namespace {
// Creates the parent folders and writes the bytes as the whole file. A failed open records a fatal
// failure and returns only from this helper, so the calling test goes on running.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

const QByteArray kSalt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
} // namespace

TEST(LoginSettings, TheLoginSectionReadsLikeTheConnectionSettings)
{
    // One fixed salt and 1000 rounds make the hash, and the same hash text is written in each
    // encoding below.
    const QString hash = makePasswordHash(QStringLiteral("新密码"), kSalt, 1000);
    struct Case {
        const char *what;
        QByteArray bytes;
        QString name;
    };
    // The name holds a comma and a backslash, and both must come back unchanged.
    const QString nameWithComma = QStringLiteral("管理员,总部\\IT");
    // The section name is in lower case and the lines end in CRLF; the reader must still find the
    // Login values in it.
    const QString text = QStringLiteral("[login]\r\nSuperUserName=") + nameWithComma
        + QStringLiteral("\r\nSuperUserPasswordHash=") + hash + QStringLiteral("\r\n");
    QStringEncoder gbk("GBK");
    // The same text is written as UTF-8, as GBK, and as raw UTF-16 code units after an FF FE mark,
    // and each must read back to the same name and password.
    const Case cases[] = {
        {"lower-case section, comma and backslash in the name", text.toUtf8(), nameWithComma},
        {"GBK", gbk.encode(text), nameWithComma},
        {"UTF-16 with its mark", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()),
                                                                      text.size() * 2), nameWithComma},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own TempSettings, so one case's file does not carry over into the
        // next.
        testing_support::TempSettings settings;
        writeBytes(db::settingsFilePath(), c.bytes);
        const SuperUserSettings s = readSuperUserSettings();
        EXPECT_EQ(s.name, c.name);
        EXPECT_TRUE(isSuperUser(c.name, QStringLiteral("新密码")));
        // Once the file names a super user, the built-in login no longer works.
        EXPECT_FALSE(isSuperUser(QStringLiteral("wq"), testing_support::superUserPassword()));
    }
}

TEST(LoginSettings, TheSystemWideFileSetsTheSuperUserForEveryone)
{
    testing_support::TempSettings settings;
    const QString hash = makePasswordHash(QStringLiteral("it-set"), kSalt, 1000);
    // Only the hash is set here, so the built-in name still applies, but the system-wide password
    // replaces the built-in one.
    writeBytes(db::systemSettingsFilePath(), (QStringLiteral("[Login]\nSuperUserPasswordHash=") + hash).toUtf8());
    EXPECT_TRUE(isSuperUser(QStringLiteral("wq"), QStringLiteral("it-set")));
    EXPECT_FALSE(isSuperUser(QStringLiteral("wq"), testing_support::superUserPassword()));
}

TEST(LoginSettings, AnUnreadableFileLeavesNoSuperUser)
{
    testing_support::TempSettings settings;
    // A folder at the settings file's path leaves the file impossible to read.
    ASSERT_TRUE(QDir().mkpath(db::settingsFilePath()));
    // the file may have held a changed password: the shipped default must not open the door then
    EXPECT_FALSE(isSuperUser(QStringLiteral("wq"), testing_support::superUserPassword()));
}

TEST(LoginSettings, WritingTheSuperUserPasswordKeepsTheRestOfTheFile)
{
    testing_support::TempSettings settings;
    // Another section holds values with a comma and a semicolon, and they must survive the rewrite
    // unchanged.
    writeBytes(db::settingsFilePath(), "[DBConfig]\nSvr=db,1444\nPWD=p;w\n[Login]\nSuperUserName=root2\n");
    QString error;
    // The error text is printed if the write reports failure.
    ASSERT_TRUE(writeSuperUserPassword(db::settingsFilePath(), QStringLiteral("Zz 9,\\x"), false, &error))
        << error.toStdString();
    // The letter case of the new password counts.
    EXPECT_TRUE(isSuperUser(QStringLiteral("root2"), QStringLiteral("Zz 9,\\x")));
    EXPECT_FALSE(isSuperUser(QStringLiteral("root2"), QStringLiteral("Zz 9,\\X")));
    EXPECT_EQ(db::readDbSettings().svr, QStringLiteral("db,1444"));
    EXPECT_EQ(db::readDbSettings().pwd, QStringLiteral("p;w"));
    // The written file has read and write permission for its owner and no other permissions.
    EXPECT_EQ(QFileInfo(db::settingsFilePath()).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    // a fresh salt each time: the same password gives another hash
    const QString first = readSuperUserSettings().passwordHash;
    ASSERT_TRUE(writeSuperUserPassword(db::settingsFilePath(), QStringLiteral("Zz 9,\\x"), false, &error));
    EXPECT_NE(readSuperUserSettings().passwordHash, first);
}
