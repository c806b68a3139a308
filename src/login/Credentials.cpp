#include "login/Credentials.h"

#include "db/ConnectionString.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace login {

namespace {
const char *kScheme = "pbkdf2-sha256";
const int kIterations = 60000;   // as the shipped default: a login takes a moment, not seconds

// The shipped default: the original name and a hash of the original password (never its clear text).
const char *kDefaultName = "wq";
const char *kDefaultHash = "pbkdf2-sha256$60000$4f1c9a27d3b86e05a2c47719e0d35b8c$"
                           "e471c751c24c578b61fd18de4156a5eb25a6e31237219cb3d1f172dc73a12390";

// Bounds of a stored hash: what this program writes (60,000 rounds, 16 bytes of salt, a 32-byte key)
// lies well inside them; one login works out at most two key blocks of at most a million rounds each.
constexpr int kMaxIterations = 1000000;
constexpr int kMinSaltBytes = 8, kMaxSaltBytes = 64;
constexpr int kMinKeyBytes = 16, kMaxKeyBytes = 64;
constexpr int kMaxStoredHash = 32 + 8 + 2 * (kMaxSaltBytes + kMaxKeyBytes);

// The bytes of a hex text of an even number of digits, none other, within the bounds; empty otherwise.
QByteArray strictHex(const QString &text, int minBytes, int maxBytes)
{
    if (text.size() % 2 != 0 || text.size() < 2 * minBytes || text.size() > 2 * maxBytes)
        return QByteArray();
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return QByteArray();
    return QByteArray::fromHex(text.toLatin1());
}

} // namespace

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int keyLength)
{
    const int hLen = 32;
    QByteArray out;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    for (quint32 block = 1; out.size() < keyLength; ++block) {
        QByteArray index(4, '\0');
        index[0] = char((block >> 24) & 0xff);
        index[1] = char((block >> 16) & 0xff);
        index[2] = char((block >> 8) & 0xff);
        index[3] = char(block & 0xff);
        mac.reset();
        mac.addData(salt);
        mac.addData(index);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (int k = 0; k < hLen; ++k)
                t[k] = char(t.at(k) ^ u.at(k));
        }
        out += t;
    }
    return out.left(keyLength);
}

QString makePasswordHash(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray key = pbkdf2Sha256(password.toUtf8(), salt, iterations, 32);
    return QString::fromLatin1(kScheme) + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$')
        + QString::fromLatin1(salt.toHex()) + QLatin1Char('$') + QString::fromLatin1(key.toHex());
}

bool passwordMatchesHash(const QString &password, const QString &stored)
{
    // Every part is bounded before any work is done, so that a damaged setting (a key of thousands of
    // digits means a block of work per 32 bytes) is refused at once instead of keeping the login busy.
    if (stored.size() > kMaxStoredHash)
        return false;
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != QLatin1String(kScheme))
        return false;
    bool ok = !parts.at(1).isEmpty() && parts.at(1).size() <= 7;
    for (const QChar c : parts.at(1))
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const int iterations = ok ? parts.at(1).toInt(&ok) : 0;
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return false;
    const QByteArray salt = strictHex(parts.at(2), kMinSaltBytes, kMaxSaltBytes);
    const QByteArray expected = strictHex(parts.at(3), kMinKeyBytes, kMaxKeyBytes);
    if (salt.isEmpty() || expected.isEmpty())
        return false;
    const QByteArray key = pbkdf2Sha256(password.toUtf8(), salt, iterations, int(expected.size()));
    return constantTimeEquals(key, expected);
}

SuperUserSettings readSuperUserSettings()
{
    // the same reader as the connection settings: any case of [Login], Windows encodings, every
    // character of the name kept
    const db::SettingsSection section = db::readSettingsSection(QStringLiteral("Login"));
    SuperUserSettings r;
    if (!section.error.isEmpty())
        return r;   // a file that cannot be read may hold a changed password: no super user then
    r.name = section.values.value(QStringLiteral("superusername"), QString::fromLatin1(kDefaultName));
    r.passwordHash = section.values.value(QStringLiteral("superuserpasswordhash"), QString::fromLatin1(kDefaultHash));
    return r;
}

bool writeSuperUserPassword(const QString &path, const QString &password, bool systemFile, QString *error)
{
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    const QString hash = makePasswordHash(password, salt, kIterations);
    return db::writeSettingsSection(path, QStringLiteral("Login"), {{QStringLiteral("SuperUserPasswordHash"), hash}},
                                    {QStringLiteral("SuperUserPasswordHash")}, error, !systemFile);
}

bool isSuperUser(const QString &user, const QString &password)
{
    const SuperUserSettings s = readSuperUserSettings();
    // the name first: the hash is only worked out for the super user's own name
    return !s.name.isEmpty() && user == s.name && passwordMatchesHash(password, s.passwordHash);
}

QString superUserMarker()
{
    return QStringLiteral("超级用户");
}

} // namespace login
