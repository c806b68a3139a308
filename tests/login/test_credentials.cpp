/*
 * Tests the password hashing and the super user check: the PBKDF2 routine against a known vector,
 * the built-in login under default settings, a name and salted hash written into the user's
 * settings, and the bounds a stored hash must keep before it is worked out. The stored text has
 * the form "pbkdf2-sha256$rounds$salt hex$key hex", which is the shape the stored lambda below
 * builds. Each test that reads or writes settings holds a TempSettings for its whole run.
 */
#include "OrgFixture.h"
#include "TestDb.h"

#include "login/Credentials.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace login;

namespace {
// Writes the name and hash straight into the Login group of the per-user INI file under the names
// given here, so that isSuperUser reads them back; sync writes the file out before the next read.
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
    // The built-in name and password must match exactly: another letter case, a trailing blank, an
    // upper-cased password and an empty password are all refused.
    EXPECT_TRUE(isSuperUser(QStringLiteral("wq"), pw));
    EXPECT_FALSE(isSuperUser(QStringLiteral("WQ"), pw));
    EXPECT_FALSE(isSuperUser(QStringLiteral("wq "), pw));
    EXPECT_FALSE(isSuperUser(QStringLiteral("wq"), pw + QLatin1Char(' ')));
    EXPECT_FALSE(isSuperUser(QStringLiteral("wq"), pw.toUpper()));
    EXPECT_FALSE(isSuperUser(QStringLiteral("wq"), QString()));
    // only a salted hash is kept
    const SuperUserSettings s = readSuperUserSettings();
    // Together these show that the plain password does not appear in what is stored, and that the
    // default is kept in the salted form.
    EXPECT_FALSE(s.passwordHash.contains(pw));
    EXPECT_TRUE(s.passwordHash.startsWith(QStringLiteral("pbkdf2-sha256$")));
}

TEST(Credentials, SettingsReplaceNameAndPassword)
{
    testing_support::TempSettings settings;
    // A fixed salt and 1000 rounds make a hash that is stored with a new name; the check below
    // shows that the blank inside the password counts.
    setSuperUser(QStringLiteral("admin"), makePasswordHash(QStringLiteral("Neu 1"), "0123456789abcdef", 1000));
    EXPECT_TRUE(isSuperUser(QStringLiteral("admin"), QStringLiteral("Neu 1")));
    EXPECT_FALSE(isSuperUser(QStringLiteral("admin"), QStringLiteral("Neu1")));
    // Once a name is written it replaces the built-in one, so wq with the built-in password is
    // refused.
    EXPECT_FALSE(isSuperUser(QStringLiteral("wq"), testing_support::superUserPassword()));
    // a damaged hash lets nobody in
    for (const QString &bad : {QStringLiteral(""), QStringLiteral("Neu 1"), QStringLiteral("pbkdf2-sha256$x$00$00"),
                               QStringLiteral("md5$1000$0011$00112233445566778899aabbccddeeff"),
                               QStringLiteral("pbkdf2-sha256$0$0011$00112233445566778899aabbccddeeff")}) {
        // The values cover an empty text, a plain password, rounds that are not a number, an
        // unknown scheme and zero rounds; each must be refused.
        setSuperUser(QStringLiteral("admin"), bad);
        EXPECT_FALSE(isSuperUser(QStringLiteral("admin"), QStringLiteral("Neu 1"))) << bad.toStdString();
    }
}

TEST(Credentials, AHashOutsideItsBoundsIsRefusedEvenWhenItMatches)
{
    const QString pw = QStringLiteral("Neu 1");
    const QByteArray salt = "0123456789abcdef";
    // The rounds are pasted in as written, so the tests can put malformed forms such as leading
    // zeros or a sign into them.
    const auto stored = [](const QString &iterations, const QByteArray &s, const QString &key) -> QString {
        return QStringLiteral("pbkdf2-sha256$") + iterations + QLatin1Char('$') + QString::fromLatin1(s.toHex())
            + QLatin1Char('$') + key;
    };
    // keyOf works out the true key for pw, so each hash built from it would match if its bounds
    // were not checked.
    const auto keyOf = [&pw](const QByteArray &s, int iterations, int length) -> QString {
        return QString::fromLatin1(pbkdf2Sha256(pw.toUtf8(), s, iterations, length).toHex());
    };
    // in bounds: the form this program writes, and its limits
    EXPECT_TRUE(passwordMatchesHash(pw, stored(QStringLiteral("1000"), salt, keyOf(salt, 1000, 32))));
    // Three rounds, an 8-byte salt and a 64-byte key are accepted; the 4-byte salt and the 65-byte
    // key below are refused.
    EXPECT_TRUE(passwordMatchesHash(pw, stored(QStringLiteral("3"), salt.left(8), keyOf(salt.left(8), 3, 64))));
    // each one below would match the password if its work were done
    const QByteArray longSalt(1000, 'x');
    // The key is worked with 2 rounds, so it is the right key for each entry that writes 2 in some
    // other form, such as 00000002 or +2.
    const QString key = keyOf(salt, 2, 32);
    const struct {
        const char *what;
        QString hash;
    } damaged[] = {
        {"a key of 20,000 digits", stored(QStringLiteral("2"), salt, keyOf(salt, 2, 10000))},
        {"a key of 65 bytes", stored(QStringLiteral("2"), salt, keyOf(salt, 2, 65))},
        {"a salt of 1,000 bytes", stored(QStringLiteral("2"), longSalt, keyOf(longSalt, 2, 32))},
        {"a salt of 4 bytes", stored(QStringLiteral("2"), salt.left(4), keyOf(salt.left(4), 2, 32))},
        {"blanks between the key's digits", stored(QStringLiteral("2"), salt, key.left(10) + QStringLiteral("  ") + key.mid(10))},
        {"a key with a stray letter", stored(QStringLiteral("2"), salt, key + QStringLiteral("z"))},
        {"leading zeros in the rounds", stored(QStringLiteral("00000002"), salt, key)},
        {"a sign in the rounds", stored(QStringLiteral("+2"), salt, key)},
    };
    // Each entry names its damage, so a failing case is reported by that name.
    for (const auto &d : damaged)
        EXPECT_FALSE(passwordMatchesHash(pw, d.hash)) << d.what;
    // more rounds than the bound: refused before any is worked out
    EXPECT_FALSE(passwordMatchesHash(pw, stored(QStringLiteral("1000001"), salt, key)));
    // Twenty digits are more than any 64-bit integer can hold, and this value must be refused as
    // well.
    EXPECT_FALSE(passwordMatchesHash(pw, stored(QStringLiteral("99999999999999999999"), salt, key)));
}
