#pragma once
// The session lives in a signed cookie, not in the server: an instance that restarts, or another
// instance behind the same proxy with the same key, keeps everybody logged in.
#include <QByteArray>
#include <QString>

#include <optional>

namespace web {

// Who is logged in, with the post chosen at login.
struct WebUser {
    QString employeeNo;
    QString employeeName;
    QString deptCode, deptName;
    QString postCode, postName;
    bool superUser = false;
    QString sessionId;   // random, per login: binds the CSRF token to this login
    qint64 issued = 0;   // seconds since the epoch
    qint64 seen = 0;     // last request
};

constexpr qint64 kSessionIdleSeconds = 30 * 60;
constexpr qint64 kSessionMaxSeconds = 8 * 60 * 60;

class SessionSigner {
public:
    explicit SessionSigner(QByteArray key) : m_key(std::move(key)) {}

    // The cookie's value for `user` (base64url payload "." base64url HMAC-SHA256).
    QByteArray encode(const WebUser &user) const;
    // The user of a cookie value that is signed with our key and neither idle too long nor too old at
    // `now`; none otherwise.
    std::optional<WebUser> decode(const QByteArray &value, qint64 now) const;

    // A form's token for a login (bound to its session id) or for the login form itself (bound to a
    // random value in the browser's pre-login cookie).
    QByteArray csrfToken(const QString &sessionId) const;
    bool csrfMatches(const QString &sessionId, const QByteArray &token) const;

    static QString randomId();

private:
    QByteArray mac(const QByteArray &data) const;
    QByteArray m_key;
};

} // namespace web
