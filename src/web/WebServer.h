#pragma once
// ops-web's HTTP side: routes, sessions, the security rules of every response. Figures come only from
// the report registry's engines, run by ReportJobs.
#include "web/WebSettings.h"

#include <QString>

#include <functional>
#include <memory>

namespace web {

class WebServer {
public:
    // `connectionString`: the database every thread opens (read-only for the embedded database).
    WebServer(const WebSettings &settings, const QString &connectionString);
    ~WebServer();
    WebServer(const WebServer &) = delete;
    WebServer &operator=(const WebServer &) = delete;

    // Binds the listening socket; false with `error` set when it cannot. Port 0 takes a free port.
    bool bind(QString *error);
    int port() const;
    // Serves until stop() (from any thread).
    void serve();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace web
