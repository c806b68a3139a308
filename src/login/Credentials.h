#pragma once
// The built-in super user. Its name and password live in the per-user settings (section "Login"); the
// password only as a salted PBKDF2 hash. Without settings the defaults give the original login.
#include <QByteArray>
#include <QString>

namespace login {

// Compares without stopping at the first difference, so that the time taken tells nothing of a secret.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

// PBKDF2 with HMAC-SHA256 (RFC 8018).
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int keyLength);

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" for a password and salt.
QString makePasswordHash(const QString &password, const QByteArray &salt, int iterations);
// True when the password (compared exactly: case-sensitive, untrimmed) gives the stored hash.
// A malformed stored text matches nothing.
bool passwordMatchesHash(const QString &password, const QString &stored);

struct SuperUserSettings {
    QString name;          // compared exactly with the typed user name
    QString passwordHash;  // in the form of makePasswordHash
};
// Section "Login", keys "SuperUserName" and "SuperUserPasswordHash" of the application's settings.
SuperUserSettings readSuperUserSettings();

// A new salted hash of `password` (random salt) written as SuperUserPasswordHash into section "Login"
// of the settings file at `path`; the rest of the file is kept. `systemFile`: the system-wide file,
// which keeps its permissions. False with `error` set otherwise.
bool writeSuperUserPassword(const QString &path, const QString &password, bool systemFile, QString *error);

// True when the typed name and password are those of the built-in super user.
bool isSuperUser(const QString &user, const QString &password);

// The EmployeeNo the super user logs in with.
QString superUserMarker();

} // namespace login
