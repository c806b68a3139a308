#pragma once
// ops-web's own settings: section "Web" of the same settings files as the client and the tool.
#include <QByteArray>
#include <QString>

namespace web {

struct WebSettings {
    QString address = QStringLiteral("127.0.0.1");
    int port = 8080;
    QString certificate, privateKey;   // both set: TLS
    // Signs the session cookies. Every instance behind one proxy needs the same key, and a restart
    // with the same key keeps everybody logged in. Empty: a random key for this run only.
    QByteArray sessionKey;
    // Behind a proxy that speaks TLS to the browsers: the cookies are marked Secure as under TLS.
    bool secureCookies = false;
    int workers = 0;   // report threads; 0 = one per core
    int shareSeconds = 60;   // identical runs within this time share one result (0: never)
    bool tls() const { return !certificate.isEmpty() && !privateKey.isEmpty(); }
};

// Reads the section; `error` names a value that cannot be used.
WebSettings readWebSettings(QString *error);

} // namespace web
