/*
 * Reads the Web section into a WebSettings, replacing the struct's defaults only with values that
 * are given and not blank. The first unusable value sets `error` and returns the settings read so
 * far, so a caller must check `error` before using the result.
 */
#include "web/WebSettings.h"

#include "db/ConnectionString.h"

#include <QThread>

namespace web {

WebSettings readWebSettings(QString *error)
{
    WebSettings s;
    const db::SettingsSection section = db::readSettingsSection(QStringLiteral("Web"));
    if (!section.error.isEmpty()) {
        *error = section.error;
        return s;
    }
    // Keys are looked up in lowercase and values are trimmed; an absent key gives an empty string,
    // which each branch below treats as not given.
    const auto value = [&](const char *key) { return section.values.value(QString::fromLatin1(key).toLower()).trimmed(); };
    if (const QString a = value("Address"); !a.isEmpty())
        s.address = a;
    if (const QString p = value("Port"); !p.isEmpty()) {
        bool ok = false;
        const int port = p.toInt(&ok);
        if (!ok || port < 1 || port > 65535) {
            *error = QStringLiteral("[Web] Port 无效（应为 1 至 65535）：") + p;
            return s;
        }
        s.port = port;
    }
    s.certificate = value("Certificate");
    s.privateKey = value("PrivateKey");
    // Only one of the two being set is an error; neither set means plain HTTP.
    if (s.certificate.isEmpty() != s.privateKey.isEmpty()) {
        *error = QStringLiteral("[Web] Certificate 与 PrivateKey 须同时给出。");
        return s;
    }
    s.sessionKey = value("SessionKey").toUtf8();
    if (!s.sessionKey.isEmpty() && s.sessionKey.size() < 32) {
        *error = QStringLiteral("[Web] SessionKey 太短（至少 32 个字符）。");
        return s;
    }
    const QString secure = value("SecureCookies").toLower();
    s.secureCookies = secure == QLatin1String("true") || secure == QLatin1String("1") || secure == QLatin1String("yes");
    if (const QString w = value("Workers"); !w.isEmpty()) {
        bool ok = false;
        s.workers = w.toInt(&ok);
        if (!ok || s.workers < 1 || s.workers > 64) {
            *error = QStringLiteral("[Web] Workers 无效（应为 1 至 64）：") + w;
            return s;
        }
    }
    // Workers is still 0 only when the key is absent; qMax keeps at least one thread.
    if (s.workers == 0)
        s.workers = qMax(1, QThread::idealThreadCount());
    return s;
}

} // namespace web
