/*
 * Signs and checks the session cookie and the CSRF tokens with HMAC-SHA256 under one key. encode
 * packs the user as compact JSON, base64url-encodes it and appends a MAC over the payload with a
 * "session|" prefix. decode splits at the first dot and compares the MAC before it parses
 * anything, then refuses a missing id and an idle, too old or backdated session. CSRF tokens are
 * MACs under a separate "csrf|" prefix, so a cookie's signature can never pass as a token, and no
 * token can pass as a cookie's signature.
 */
#include "web/SessionCookie.h"

#include "login/Credentials.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace web {

namespace {
// Base64url without padding, so the value needs no escaping in a cookie, a header or a URL.
constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
using login::constantTimeEquals;
} // namespace

QByteArray SessionSigner::mac(const QByteArray &data) const
{
    return QMessageAuthenticationCode::hash(data, m_key, QCryptographicHash::Sha256);
}

QByteArray SessionSigner::encode(const WebUser &u) const
{
    const QJsonObject o{{QStringLiteral("e"), u.employeeNo}, {QStringLiteral("n"), u.employeeName},
                        {QStringLiteral("dc"), u.deptCode},  {QStringLiteral("dn"), u.deptName},
                        {QStringLiteral("pc"), u.postCode},  {QStringLiteral("pn"), u.postName},
                        {QStringLiteral("su"), u.superUser}, {QStringLiteral("sid"), u.sessionId},
                        {QStringLiteral("iat"), double(u.issued)}, {QStringLiteral("seen"), double(u.seen)}};
    const QByteArray payload = QJsonDocument(o).toJson(QJsonDocument::Compact).toBase64(kBase64);
    return payload + '.' + mac("session|" + payload).toBase64(kBase64);
}

std::optional<WebUser> SessionSigner::decode(const QByteArray &value, qint64 now) const
{
    const int dot = value.indexOf('.');
    // dot <= 0 refuses both a value with no dot and one with an empty payload.
    if (dot <= 0)
        return std::nullopt;
    const QByteArray payload = value.left(dot);
    // The signature is checked before the JSON is parsed, so nothing from an unsigned value is
    // read. The constant-time compare keeps the timing from showing how much of a wrong MAC
    // matched.
    if (!constantTimeEquals(mac("session|" + payload).toBase64(kBase64), value.mid(dot + 1)))
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromBase64(payload, kBase64)).object();
    WebUser u;
    u.employeeNo = o.value(QStringLiteral("e")).toString();
    u.employeeName = o.value(QStringLiteral("n")).toString();
    u.deptCode = o.value(QStringLiteral("dc")).toString();
    u.deptName = o.value(QStringLiteral("dn")).toString();
    u.postCode = o.value(QStringLiteral("pc")).toString();
    u.postName = o.value(QStringLiteral("pn")).toString();
    u.superUser = o.value(QStringLiteral("su")).toBool();
    u.sessionId = o.value(QStringLiteral("sid")).toString();
    // The times travel through JSON as doubles, which hold seconds since the epoch exactly.
    u.issued = qint64(o.value(QStringLiteral("iat")).toDouble());
    u.seen = qint64(o.value(QStringLiteral("seen")).toDouble());
    if (u.sessionId.isEmpty() || u.employeeNo.isEmpty())
        return std::nullopt;
    // Example: issued 1000, seen 2500, now 3000 gives 500 s idle and 2000 s old, and both pass. A
    // seen earlier than issued is refused as well.
    if (now - u.seen > kSessionIdleSeconds || now - u.issued > kSessionMaxSeconds || u.seen < u.issued)
        return std::nullopt;
    return u;
}

QByteArray SessionSigner::csrfToken(const QString &sessionId) const
{
    return mac("csrf|" + sessionId.toUtf8()).toBase64(kBase64);
}

bool SessionSigner::csrfMatches(const QString &sessionId, const QByteArray &token) const
{
    // An empty session id never matches, whatever token comes with it.
    return !sessionId.isEmpty() && constantTimeEquals(csrfToken(sessionId), token);
}

QString SessionSigner::randomId()
{
    // 16 bytes from the system generator give a 22-character base64url id.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toBase64(kBase64));
}

} // namespace web
