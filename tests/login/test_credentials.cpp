#include "OrgFixture.h"
#include "TestDb.h"

#include "login/Credentials.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace login;

namespace {
void setSuperUser(const QString &name, const QString &hash)
{
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("物业管理Tessel2011"),
                QStringLiteral("物业管理Tessel2011"));
    s.beginGroup(QStringLiteral("Login"));
    s.setValue(QStringLiteral("SuperUserName"), name);
    s.setValue(QStringLiteral("SuperUserPasswordHash"), hash);
    s.sync();
}
} // namespace

TEST(Credentials, Pbkdf2MatchesTheStandardVector)
{
    // RFC 7914, section 11: PBKDF2-HMAC-SHA256, "passwd", "salt", 1 iteration, 64 bytes
    EXPECT_EQ(pbkdf2Sha256("passwd", "salt", 1, 64).toHex(),
              QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
}

TEST(Credentials, DefaultsGiveTheBuiltInLoginExactly)
{
    testing_support::TempSettings settings;
    const QString pw = testing_support::superUserPassword();
    EXPECT_TRUE(isSuperUser(QStringLiteral("wq"), pw));
    EXPECT_FALSE(isSuperUser(QStringLiteral("WQ"), pw));
    EXPECT_FALSE(isSuperUser(QStringLiteral("wq "), pw));
    EXPECT_FALSE(isSuperUser(QStringLiteral("wq"), pw + QLatin1Char(' ')));
    EXPECT_FALSE(isSuperUser(QStringLiteral("wq"), pw.toUpper()));
    EXPECT_FALSE(isSuperUser(QStringLiteral("wq"), QString()));
    // only a salted hash is kept
    const SuperUserSettings s = readSuperUserSettings();
    EXPECT_FALSE(s.passwordHash.contains(pw));
    EXPECT_TRUE(s.passwordHash.startsWith(QStringLiteral("pbkdf2-sha256$")));
}

TEST(Credentials, SettingsReplaceNameAndPassword)
{
    testing_support::TempSettings settings;
    setSuperUser(QStringLiteral("admin"), makePasswordHash(QStringLiteral("Neu 1"), "0123456789abcdef", 1000));
    EXPECT_TRUE(isSuperUser(QStringLiteral("admin"), QStringLiteral("Neu 1")));
    EXPECT_FALSE(isSuperUser(QStringLiteral("admin"), QStringLiteral("Neu1")));
    EXPECT_FALSE(isSuperUser(QStringLiteral("wq"), testing_support::superUserPassword()));
    // a damaged hash lets nobody in
    for (const QString &bad : {QStringLiteral(""), QStringLiteral("Neu 1"), QStringLiteral("pbkdf2-sha256$x$00$00"),
                               QStringLiteral("md5$1000$0011$00112233445566778899aabbccddeeff"),
                               QStringLiteral("pbkdf2-sha256$0$0011$00112233445566778899aabbccddeeff")}) {
        setSuperUser(QStringLiteral("admin"), bad);
        EXPECT_FALSE(isSuperUser(QStringLiteral("admin"), QStringLiteral("Neu 1"))) << bad.toStdString();
    }
}
