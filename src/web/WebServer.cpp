/*
 * Serves the browser through cpp-httplib. Impl holds the session signer, the report job queue, two
 * database task pools, the login throttle and a short cache of each login's visible projects, and
 * routes() registers every handler on one server. Each page request decodes the signed session
 * cookie and renews it. Pages get a CSRF token derived from the session id, and requests that
 * start work must send it back. A report named in the path is checked by runRequest and
 * chosenProjects and handed to ReportJobs, whose shared result feeds the table, chart, figures,
 * detail and download routes. bind must succeed before serve.
 */
#include "web/WebServer.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "reports/output/ReportPrint.h"
#include "reports/registry/ReportFile.h"
#include "reports/registry/ReportRegistry.h"
#include "spreadsheet/OutputFile.h"
#include "web/ChartJson.h"
#include "web/Dashboard.h"
#include "web/DbTasks.h"
#include "web/GridHtml.h"
#include "web/ReportJobs.h"
#include "web/SessionCookie.h"
#include "web/WebAccess.h"
#include "web/WebPages.h"
#include "web/WebText.h"

#include <httplib.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <malloc.h>
#include <sys/socket.h>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#ifndef OPS_CHARTJS_FILE
// Chart.js is read from this system file at start-up, and bind refuses to start when the file is
// missing or empty.
#define OPS_CHARTJS_FILE "/usr/share/javascript/chart.js/chart.min.js"
#endif

// The scripts and styles are compiled into the static library: its resources are registered by hand.
static void registerWebResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so the call sits in a function at file
    // scope.
    Q_INIT_RESOURCE(web);
}

namespace web {

namespace {

constexpr const char *kSessionCookie = "ops_session";
constexpr const char *kPendingCookie = "ops_pending";   // password checked, post not yet chosen
constexpr const char *kLoginCookie = "ops_login";       // binds the login form's token to this browser
// The pending cookie's Max-Age, and also the age that /login/post checks against issued.
constexpr qint64 kPendingSeconds = 5 * 60;

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

QString text(const std::string &s)
{
    // Strings from httplib are read as UTF-8.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string bytes(const QString &s)
{
    const QByteArray u = s.toUtf8();
    return std::string(u.constData(), size_t(u.size()));
}

QByteArray cookie(const httplib::Request &req, const char *name)
{
    // Only the first Cookie header is read. The first pair with exactly this name wins, a part
    // without = or with an empty name is skipped, and the value is taken as it is, without
    // unquoting.
    const QByteArray header = QByteArray::fromStdString(req.get_header_value("Cookie"));
    for (const QByteArray &part : header.split(';')) {
        const QByteArray p = part.trimmed();
        const int eq = p.indexOf('=');
        if (eq > 0 && p.left(eq) == name)
            return p.mid(eq + 1);
    }
    return {};
}

QString param(const httplib::Request &req, const char *name)
{
    // A missing parameter gives a null string and an empty one gives an empty string. isEmpty
    // treats both alike, and the callers test with isEmpty.
    return req.has_param(name) ? text(req.get_param_value(name)) : QString();
}

void sendJson(httplib::Response &res, const QJsonObject &o, int status = 200)
{
    res.status = status;
    res.set_content(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
}

void sendHtml(httplib::Response &res, const QString &html, int status = 200)
{
    res.status = status;
    res.set_content(bytes(html), "text/html; charset=utf-8");
}

void redirect(httplib::Response &res, const char *to)
{
    // 303 makes the browser follow with a GET, so reloading the page does not send the POST form
    // again.
    res.status = 303;
    res.set_header("Location", to);
}

QString ownerOf(const WebUser &u)
{
    // The two parts are joined with a control character. Example: "a"+"bc" and "ab"+"c" give
    // different owners, as long as neither part contains that character.
    return u.employeeNo + QLatin1Char('\x1f') + u.postCode;
}

// Failed logins are slowed per address: after a few, the address waits longer and longer.
class LoginThrottle {
public:
    // Seconds the address must still wait, 0 when it may try.
    qint64 waitFor(const std::string &address)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        const auto it = m_entries.find(address);
        if (it == m_entries.end())
            return 0;
        // An address with fewer than kFree failures still has until at 0 and so waits nothing. A
        // time that has passed also gives 0.
        return qMax<qint64>(0, it->second.until - nowSeconds());
    }
    void failed(const std::string &address)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        // Above 100000 addresses the whole table is dropped. This bounds the memory, but every
        // address's failures are forgotten.
        if (m_entries.size() > 100000)
            m_entries.clear();
        Entry &e = m_entries[address];
        ++e.failures;
        if (e.failures >= kFree)
            e.until = nowSeconds() + qMin<qint64>(qint64(30) << qMin(e.failures - kFree, 5), 15 * 60);
    }
    void succeeded(const std::string &address)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        // A success forgets the address's failures entirely.
        m_entries.erase(address);
    }

private:
    static constexpr int kFree = 5;
    struct Entry {
        int failures = 0;
        qint64 until = 0;
    };
    std::mutex m_lock;
    std::map<std::string, Entry> m_entries;
};

// Where a login attempt comes from: the peer, or behind a proxy on this machine the address the proxy
// added last to X-Forwarded-For (its own peer), so that one browser's failures do not lock out everyone.
std::string clientAddress(const httplib::Request &req)
{
    // X-Forwarded-For is used only when the peer is a loopback address, that is, the local proxy.
    // From any other peer the header is ignored.
    const bool local = req.remote_addr == "127.0.0.1" || req.remote_addr == "::1";
    const std::string forwarded = req.get_header_value("X-Forwarded-For");
    if (!local || forwarded.empty())
        return req.remote_addr;
    // Only the last entry is taken, the one the proxy appended itself. Example: "a, b" gives "b",
    // and "a" is whatever the client sent.
    const size_t comma = forwarded.rfind(',');
    std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
    // Only the leading spaces are removed. An empty last entry falls back to the peer.
    last.erase(0, last.find_first_not_of(' '));
    return last.empty() ? req.remote_addr : last;
}

QByteArray readResource(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives empty bytes, and chartJsFound relies on this.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

struct WebServer::Impl {
    WebSettings settings;
    SessionSigner signer;
    ReportJobs jobs;
    DbTasks reads;
    DbTasks ownFiles;   // a report's own PDF reads the database while it writes: never in the way of a login
    LoginThrottle throttle;
    // A login's projects as last read, for a few seconds: a page and the run it starts ask together.
    std::mutex visibleLock;
    // The key is the owner, the department and the report's department clause. The value is the
    // time it was read, in ms, together with the list.
    std::map<QString, std::pair<qint64, QVector<reports::ProjectEntry>>> visible;
    static constexpr qint64 kVisibleMs = 10 * 1000;
    std::unique_ptr<httplib::Server> server;
    int port = 0;
    // Set by the socket-options callback in routes(). bind uses it to lengthen the listen queue.
    int listening = -1;   // the listening socket
    bool chartJsFound = false;

    // Without a configured key, a random 32-byte key is made at each start, so sessions do not
    // survive a restart and are not shared with another instance. The job queue is given the
    // worker count and the sharing time from the settings, while the reads pool has two threads
    // and ownFiles one.
    Impl(const WebSettings &s, const QString &connectionString)
        : settings(s), signer(s.sessionKey.isEmpty() ? SessionSigner::randomId().toUtf8() + SessionSigner::randomId().toUtf8()
                                                     : s.sessionKey),
          jobs(connectionString, s.workers, qint64(s.shareSeconds) * 1000), reads(connectionString, 2), ownFiles(connectionString, 1)
    {
        // each request thread would otherwise keep an allocation arena of its own holding freed
        // tables: a few arenas shared by all keep the memory of a busy server from creeping up
        mallopt(M_ARENA_MAX, 4);
        // An SSLServer built from unreadable files still exists. bind reports the problem through
        // is_valid.
        if (s.tls())
            server = std::make_unique<httplib::SSLServer>(bytes(s.certificate).c_str(), bytes(s.privateKey).c_str());
        else
            server = std::make_unique<httplib::Server>();
        routes();
    }

    // Cookies get Secure under TLS here, or whenever the settings ask for it.
    bool secure() const { return settings.tls() || settings.secureCookies; }

    std::string cookieLine(const char *name, const QByteArray &value, qint64 maxAge) const
    {
        // HttpOnly keeps the cookies away from the page's script, and SameSite=Strict keeps them
        // off requests started by other sites.
        std::string line = std::string(name) + '=' + value.toStdString() + "; Path=/; HttpOnly; SameSite=Strict";
        // A maxAge of -1 gives a cookie that lasts as long as the browser session, and 0 deletes
        // the cookie.
        if (maxAge >= 0)
            line += "; Max-Age=" + std::to_string(maxAge);
        if (secure())
            line += "; Secure";
        return line;
    }

    // The logged-in user, the cookie renewed (idle time restarts); none when there is no valid session.
    std::optional<WebUser> session(const httplib::Request &req, httplib::Response &res)
    {
        // decode checks the signature, the idle time and the age. A valid session is signed again
        // with seen set to now, so the idle limit counts from the last request, while issued still
        // bounds the whole session to kSessionMaxSeconds.
        std::optional<WebUser> u = signer.decode(cookie(req, kSessionCookie), nowSeconds());
        if (!u)
            return std::nullopt;
        u->seen = nowSeconds();
        // Max-Age is the full maximum, and decode is what ends a session earlier.
        res.set_header("Set-Cookie", cookieLine(kSessionCookie, signer.encode(*u), kSessionMaxSeconds));
        return u;
    }

    // The user of a request of the page's script, or none with the answer set: a session that ended,
    // or (for a request that starts something) a page that is not this session's.
    std::optional<WebUser> apiUser(const httplib::Request &req, httplib::Response &res, bool starts)
    {
        // 401 when there is no session, 403 when the token is wrong. On a 403 the renewed cookie
        // that session() set is still sent.
        std::optional<WebUser> u = session(req, res);
        if (!u)
            sendJson(res, {{QStringLiteral("message"), QStringLiteral("登录已过期，请重新登录。")}}, 401);
        else if (starts && !csrfOk(req, *u)) {
            sendJson(res, {{QStringLiteral("message"), QStringLiteral("页面已过期，请刷新后再试。")}}, 403);
            u.reset();
        }
        return u;
    }

    bool csrfOk(const httplib::Request &req, const WebUser &u)
    {
        // The script sends the token in a header and a form sends it as a parameter; the header is
        // tried first.
        QByteArray token = QByteArray::fromStdString(req.get_header_value("X-CSRF-Token"));
        if (token.isEmpty())
            token = param(req, "csrf").toUtf8();
        return signer.csrfMatches(u.sessionId, token);
    }

    // The projects the report's tree offers the user; none (and the response set) when the login no
    // longer holds its post or the database fails.
    std::optional<QVector<reports::ProjectEntry>> projectsFor(const reports::ReportDescription &r, const WebUser &u,
                                                              httplib::Response &res, bool json)
    {
        try {
            // The cache key follows every input to visibleProjects.
            const QString key = ownerOf(u) + QLatin1Char('\x1f') + u.deptCode + QLatin1Char('\x1f') + r.departmentClause;
            {
                const std::lock_guard<std::mutex> lock(visibleLock);
                const auto it = visible.find(key);
                // A hit younger than 10 s is used without touching the database. An older entry is
                // read again and replaced.
                if (it != visible.end() && nowMs() - it->second.first < kVisibleMs)
                    return it->second.second;
            }
            std::optional<QVector<reports::ProjectEntry>> p;
            // p is read once reads.run has returned, so the lambda can fill it by reference.
            reads.run([&](db::Connection &c) { p = visibleProjects(c, u, r.departmentClause); });
            // Only a found list is cached, so a login without its post is checked again on its
            // next request.
            if (p) {
                const std::lock_guard<std::mutex> lock(visibleLock);
                // Above 10000 entries the cache is emptied rather than trimmed.
                if (visible.size() > 10000)
                    visible.clear();
                visible[key] = {nowMs(), *p};
            }
            if (!p) {
                // Deleting the session cookie sends the next page to the login form.
                res.set_header("Set-Cookie", cookieLine(kSessionCookie, "", 0));
                const QString why = QStringLiteral("您已不在该岗位上，请重新登录。");
                if (json)
                    sendJson(res, {{QStringLiteral("message"), why}}, 401);
                else
                    sendHtml(res, loginPage(loginToken(res), why, QString()), 401);
            }
            return p;
        } catch (const db::DbError &e) {
            std::fprintf(stderr, "ops-web: 数据库错误 %d：%s\n", e.number(), e.description().toUtf8().constData());
            const QString why = QStringLiteral("无法读取数据库，请稍后再试（错误 %1）。").arg(e.number());
            if (json)
                sendJson(res, {{QStringLiteral("message"), why}}, 503);
            else
                sendHtml(res, messagePage(&u, signer.csrfToken(u.sessionId), QStringLiteral("数据库错误"), why), 503);
            return std::nullopt;
        }
    }

    // The login form's token, bound to a random value in the browser's own cookie.
    QByteArray loginToken(httplib::Response &res, const QByteArray &existing = QByteArray())
    {
        // When the browser already has a nonce, the same token is made again, so several open
        // login forms stay valid. Only a browser without the login cookie gets a new one.
        QByteArray nonce = existing;
        if (nonce.isEmpty()) {
            nonce = SessionSigner::randomId().toUtf8();
            res.set_header("Set-Cookie", cookieLine(kLoginCookie, nonce, -1));
        }
        // The "login|" prefix keeps this token apart from any session's token, even if a nonce
        // were equal to a session id.
        return signer.csrfToken(QStringLiteral("login|") + QString::fromLatin1(nonce));
    }

    // The inputs and projects a request asks for, checked as the tool checks them.
    struct RunRequest {
        const reports::ReportDescription *report = nullptr;
        reports::ReportInputs inputs;
        QStringList requested;
        QString error;
        QString query;   // the same, as a URL query
    };
    RunRequest runRequest(const httplib::Request &req, const QString &name)
    {
        // report stays null for an unknown name, and the caller must check it before using
        // anything else.
        RunRequest r;
        r.report = reports::findReport(name);
        if (!r.report)
            return r;
        // today is the server's date at the time of the request.
        r.inputs.today = QDate::currentDate();
        QStringList query;
        for (const reports::ReportOption &o : r.report->options) {
            if (reports::isComparisonOption(o))
                continue;
            const QString v = param(req, o.name.toUtf8().constData());
            // An empty value is treated like a missing one: it goes neither into inputs nor into
            // the query.
            if (v.isEmpty())
                continue;
            // The value goes into the query before the check, so a refused value is kept there as
            // typed.
            query << queryEscape(o.name) + QLatin1Char('=') + queryEscape(v);
            const QRegularExpression form(QRegularExpression::anchoredPattern(o.form));
            if (!form.match(v).hasMatch()) {
                // Only the first refusal is reported. Later values are still checked, and refused
                // ones are left out of inputs.
                if (r.error.isEmpty())
                    r.error = QString(o.help).remove(QStringLiteral("。")) + QStringLiteral("：") + o.refusal;
                continue;
            }
            r.inputs.values.insert(o.name, v);
        }
        // Each repeated p parameter is one requested project, kept in the order it was sent.
        const auto range = req.params.equal_range("p");
        for (auto it = range.first; it != range.second; ++it) {
            r.requested << text(it->second);
            query << QStringLiteral("p=") + queryEscape(text(it->second));
        }
        r.query = query.join(QLatin1Char('&'));
        return r;
    }

    QJsonObject jobStatus(const std::shared_ptr<ReportJob> &job)
    {
        // The names follow the order of ReportJob::State, so a new state needs a name here.
        static const char *names[] = {"queued", "running", "done", "failed", "cancelled"};
        const qint64 now = nowMs();
        return {{QStringLiteral("job"), job->id},
                {QStringLiteral("state"), QString::fromLatin1(names[job->state.load()])},
                {QStringLiteral("position"), jobs.queuePosition(job)},
                {QStringLiteral("elapsed"), double((job->final() ? job->finished : now) - job->created)},
                {QStringLiteral("message"), job->final() ? job->message : QString()}};
    }

    void routes();
    void download(const httplib::Request &req, httplib::Response &res);
};

void WebServer::Impl::routes()
{
    httplib::Server &s = *server;
    // Up to 64 request threads. A request that waits on a run or a download keeps its thread while
    // it waits.
    s.new_task_queue = [] { return new httplib::ThreadPool(64); };
    // Request bodies above 64 KiB are refused.
    s.set_payload_max_length(64 * 1024);
    s.set_keep_alive_max_count(100);
    // small answers (a run's state, a page's script) go out at once, not after the peer's delayed ack
    s.set_tcp_nodelay(true);
    // httplib applies these options to the socket it creates for listening. The descriptor is kept
    // so that bind can lengthen that socket's queue.
    s.set_socket_options([this](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    // Writes get the longer limit because a large file may take longer to send than a request
    // takes to read.
    s.set_read_timeout(30, 0);
    s.set_write_timeout(120, 0);

    // every response: no script, style, frame or form target from elsewhere; nothing cached but the static files
    s.set_post_routing_handler([](const httplib::Request &req, httplib::Response &res) {
        res.set_header("Content-Security-Policy",
                       "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; object-src 'none'; "
                       "base-uri 'none'; frame-ancestors 'none'; form-action 'self'");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("X-Frame-Options", "DENY");
        // rfind at position 0 tests for the prefix. Only the static files may be cached.
        if (req.path.rfind("/static/", 0) != 0)
            res.set_header("Cache-Control", "no-store");
    });
    // a failure is a page in the users' language, never a trace or a bare status
    s.set_exception_handler([](const httplib::Request &req, httplib::Response &res, std::exception_ptr ep) {
        // The exception's text goes only to the journal, and the browser gets a general message.
        QString what;
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception &e) {
            what = QString::fromLocal8Bit(e.what());
        } catch (...) {
        }
        std::fprintf(stderr, "ops-web: %s %s：%s\n", req.method.c_str(), req.path.c_str(), what.toUtf8().constData());
        sendHtml(res, messagePage(nullptr, QByteArray(), QStringLiteral("出错了"), QStringLiteral("服务器处理请求时出错，请稍后再试。")), 500);
    });
    s.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        // A handler that already wrote a body keeps it. Only a bare error status is given a page.
        if (!res.body.empty())
            return;
        const QString title = res.status == 404 ? QStringLiteral("页面不存在") : QStringLiteral("请求无法处理");
        sendHtml(res, messagePage(nullptr, QByteArray(), title, QStringLiteral("请从看板重新进入。")), res.status);
    });
    // the journal gets the method, the path (never its query), the status and the time; no cookie
    s.set_logger([](const httplib::Request &req, const httplib::Response &res) {
        // a path is what the browser sent, decoded: a line feed in it must not start a line of its own
        std::string path = req.path.substr(0, 200);
        // Control characters and DEL become ?, so a path can neither split a journal line nor
        // carry terminal codes.
        for (char &c : path)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = '?';
        std::fprintf(stderr, "ops-web: %s %s %d\n", req.method.c_str(), path.c_str(), res.status);
    });

    // static files: a fixed list, no path from the request reaches the file system
    registerWebResources();
    // The content is read once at start-up and shared through a shared_ptr by the handler, so a
    // change to a file takes effect only after a restart.
    const auto staticFile = [&s](const char *route, QByteArray content, const char *type) {
        auto body = std::make_shared<std::string>(content.toStdString());
        s.Get(route, [body, type](const httplib::Request &, httplib::Response &res) {
            res.set_header("Cache-Control", "max-age=3600");
            res.set_content(*body, type);
        });
    };
    staticFile("/static/app.js", readResource(QStringLiteral(":/web/app.js")), "text/javascript; charset=utf-8");
    staticFile("/static/app.css", readResource(QStringLiteral(":/web/app.css")), "text/css; charset=utf-8");
    const QByteArray chartJs = readResource(QStringLiteral(OPS_CHARTJS_FILE));
    chartJsFound = !chartJs.isEmpty();
    staticFile("/static/chart.min.js", chartJs, "text/javascript; charset=utf-8");

    s.Get("/login", [this](const httplib::Request &req, httplib::Response &res) {
        // Reuses the browser's login cookie when it has one, so an earlier form's token still
        // matches.
        sendHtml(res, loginPage(loginToken(res, cookie(req, kLoginCookie)), QString(), QString()));
    });
    s.Post("/login", [this](const httplib::Request &req, httplib::Response &res) {
        // The order is token, then throttle, then database. A form whose token does not match
        // never counts as a failure, and an address that must wait never reaches the database.
        const QByteArray nonce = cookie(req, kLoginCookie);
        const QString user = param(req, "user");
        // No login cookie means the form was never handed out to this browser.
        if (nonce.isEmpty() || !signer.csrfMatches(QStringLiteral("login|") + QString::fromLatin1(nonce), param(req, "csrf").toUtf8())) {
            sendHtml(res, loginPage(loginToken(res, nonce), QStringLiteral("页面已过期，请重新登录。"), user), 403);
            return;
        }
        const std::string from = clientAddress(req);
        if (const qint64 wait = throttle.waitFor(from)) {
            sendHtml(res, loginPage(loginToken(res, nonce), QStringLiteral("登录失败次数过多，请 %1 秒后再试。").arg(wait), user), 429);
            return;
        }
        // whoever was logged in in this browser is not any more, whatever this attempt gives
        res.set_header("Set-Cookie", cookieLine(kSessionCookie, "", 0));
        LoginResult r;
        try {
            const QString password = param(req, "password");
            reads.run([&](db::Connection &c) { r = checkLogin(c, user, password); });
        } catch (const db::DbError &e) {
            std::fprintf(stderr, "ops-web: 登录时数据库错误 %d：%s\n", e.number(), e.description().toUtf8().constData());
            sendHtml(res, loginPage(loginToken(res, nonce), QStringLiteral("无法连接数据库，请稍后再试（错误 %1）。").arg(e.number()), user), 503);
            return;
        }
        // Only a wrong password counts against the address. NoPost means the password was right.
        if (r.outcome == LoginResult::Refused || r.outcome == LoginResult::NoPost) {
            if (r.outcome == LoginResult::Refused) {
                throttle.failed(from);
                // Half a second more on each wrong password slows guessing even before the
                // throttle starts.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
            sendHtml(res, loginPage(loginToken(res, nonce), r.message, user), 401);
            return;
        }
        throttle.succeeded(from);
        WebUser u = r.user;
        // Every login gets a new session id, so the tokens of an earlier session no longer match.
        u.sessionId = SessionSigner::randomId();
        u.issued = u.seen = nowSeconds();
        // The pending cookie is signed like a session and carries the session id that the post
        // page's token is bound to.
        if (r.outcome == LoginResult::ChoosePost) {
            // the password was right: the choice of post is bound to this browser for a few minutes
            res.set_header("Set-Cookie", cookieLine(kPendingCookie, signer.encode(u), kPendingSeconds));
            sendHtml(res, postPage(signer.csrfToken(u.sessionId), r.posts, QString()));
            return;
        }
        res.set_header("Set-Cookie", cookieLine(kSessionCookie, signer.encode(u), kSessionMaxSeconds));
        redirect(res, "/");
    });
    s.Post("/login/post", [this](const httplib::Request &req, httplib::Response &res) {
        const std::optional<WebUser> pending = signer.decode(cookie(req, kPendingCookie), nowSeconds());
        // decode applies the session limits. issued is checked again against kPendingSeconds
        // because Max-Age binds only the browser.
        if (!pending || nowSeconds() - pending->issued > kPendingSeconds || !signer.csrfMatches(pending->sessionId, param(req, "csrf").toUtf8())) {
            sendHtml(res, loginPage(loginToken(res, cookie(req, kLoginCookie)), QStringLiteral("页面已过期，请重新登录。"), QString()), 403);
            return;
        }
        LoginResult r;
        try {
            const QString post = param(req, "post");
            // The employee number comes from the signed pending cookie, never from the form.
            // choosePost reads the posts again, so a post lost in the meantime is refused.
            reads.run([&](db::Connection &c) { r = choosePost(c, pending->employeeNo, post); });
        } catch (const db::DbError &e) {
            sendHtml(res, loginPage(loginToken(res, cookie(req, kLoginCookie)), QStringLiteral("无法连接数据库，请稍后再试（错误 %1）。").arg(e.number()), QString()), 503);
            return;
        }
        if (r.outcome != LoginResult::LoggedIn) {
            sendHtml(res, loginPage(loginToken(res, cookie(req, kLoginCookie)), r.message, pending->employeeNo), 401);
            return;
        }
        WebUser u = r.user;
        // The pending cookie's id, whose token was on the post page, is not carried over; the
        // session gets a new one.
        u.sessionId = SessionSigner::randomId();
        u.issued = u.seen = nowSeconds();
        // The pending cookie is deleted along with setting the session cookie, as two Set-Cookie
        // headers.
        res.set_header("Set-Cookie", cookieLine(kPendingCookie, "", 0));
        res.set_header("Set-Cookie", cookieLine(kSessionCookie, signer.encode(u), kSessionMaxSeconds));
        redirect(res, "/");
    });
    s.Post("/logout", [this](const httplib::Request &req, httplib::Response &res) {
        // Without a valid session the cookie is simply cleared. With one, the token must match, or
        // the user stays logged in and sees a 403 page.
        const std::optional<WebUser> u = signer.decode(cookie(req, kSessionCookie), nowSeconds());
        if (u && !csrfOk(req, *u)) {
            sendHtml(res, messagePage(&*u, signer.csrfToken(u->sessionId), QStringLiteral("请求无法处理"), QStringLiteral("页面已过期，请刷新后再退出。")), 403);
            return;
        }
        res.set_header("Set-Cookie", cookieLine(kSessionCookie, "", 0));
        redirect(res, "/login");
    });

    s.Get("/", [this](const httplib::Request &req, httplib::Response &res) {
        const std::optional<WebUser> u = session(req, res);
        if (!u)
            return redirect(res, "/login");
        sendHtml(res, dashboardPage(*u, signer.csrfToken(u->sessionId)));
    });
    // Report names are lowercase letters, digits and dashes. An unknown name gives a 404 page.
    s.Get(R"(/report/([a-z0-9-]+))", [this](const httplib::Request &req, httplib::Response &res) {
        const std::optional<WebUser> u = session(req, res);
        if (!u)
            return redirect(res, "/login");
        const QByteArray csrf = signer.csrfToken(u->sessionId);
        RunRequest run = runRequest(req, text(req.matches[1]));
        if (!run.report) {
            sendHtml(res, messagePage(&*u, csrf, QStringLiteral("页面不存在"), QStringLiteral("没有这张报表。")), 404);
            return;
        }
        const std::optional<QVector<reports::ProjectEntry>> projects = projectsFor(*run.report, *u, res, false);
        if (!projects)
            return;
        ReportForm f;
        f.report = run.report;
        f.projects = *projects;
        // Start values come from the checked inputs, and the loop below puts the raw typed text
        // back over them.
        f.values = reports::optionValues(*run.report, run.inputs);
        for (const reports::ReportOption &o : run.report->options)   // a refused value is shown as typed
            if (req.has_param(o.name.toUtf8().constData()) && !reports::isComparisonOption(o))
                f.values.insert(o.name, param(req, o.name.toUtf8().constData()));
        QString refused;
        const QStringList chosen = chosenProjects(*projects, run.requested, &refused);
        for (const QString &c : chosen)
            f.ticked.insert(c);
        // An option error takes the message before a refused project. The status, though, is 403
        // only for a refused project.
        f.error = run.error.isEmpty() ? refused : run.error;
        // The page starts the run only when run was asked for and nothing was refused.
        f.run = req.has_param("run") && f.error.isEmpty();
        f.query = run.query;
        sendHtml(res, reportPage(*u, csrf, f), refused.isEmpty() ? 200 : 403);
    });

    s.Post("/api/run", [this](const httplib::Request &req, httplib::Response &res) {
        // The checks run in order: session and token, report, option values, projects, then the
        // choice of projects.
        const std::optional<WebUser> u = apiUser(req, res, true);
        if (!u)
            return;
        RunRequest run = runRequest(req, param(req, "report"));
        if (!run.report)
            return sendJson(res, {{QStringLiteral("message"), QStringLiteral("没有这张报表。")}}, 404);
        if (!run.error.isEmpty())
            return sendJson(res, {{QStringLiteral("message"), run.error}}, 400);
        const std::optional<QVector<reports::ProjectEntry>> projects = projectsFor(*run.report, *u, res, true);
        if (!projects)
            return;
        QString refused;
        const QStringList chosen = chosenProjects(*projects, run.requested, &refused);
        if (!refused.isEmpty())
            return sendJson(res, {{QStringLiteral("message"), refused}}, 403);
        // The choice is empty only when the login sees no project at all.
        if (chosen.isEmpty())
            return sendJson(res, {{QStringLiteral("message"), QStringLiteral("请选择管理处！")}}, 400);
        // submit may return an identical queued, running or recent job rather than a new one.
        const std::shared_ptr<ReportJob> job = jobs.submit(*run.report, run.inputs, chosen, ownerOf(*u));
        // a short run is answered at once, without a second request for its state
        if (!job->final())
            jobs.wait(job, 100);
        sendJson(res, jobStatus(job));
    });
    s.Post("/api/dashboard", [this](const httplib::Request &req, httplib::Response &res) {
        const std::optional<WebUser> u = apiUser(req, res, true);
        if (!u)
            return;
        QJsonArray runs;
        for (const DashboardRun &d : dashboardRuns(QDate::currentDate())) {
            const std::optional<QVector<reports::ProjectEntry>> projects = projectsFor(*d.report, *u, res, true);
            // A failing projectsFor ends the whole answer with its own error, even after earlier
            // cards have already been submitted.
            if (!projects)
                return;
            QString refused;
            // An empty request means every visible project, so refused always stays empty.
            const QStringList chosen = chosenProjects(*projects, {}, &refused);
            QStringList query;
            QStringList names = d.inputs.values.keys();
            // Sorted names give the same link for the same inputs.
            std::sort(names.begin(), names.end());
            for (const QString &n : names)
                query << queryEscape(n) + QLatin1Char('=') + queryEscape(d.inputs.values.value(n));
            QJsonObject o{{QStringLiteral("card"), d.card},
                          {QStringLiteral("link"), QString(QStringLiteral("/report/") + d.report->name + QLatin1Char('?') +
                                                               query.join(QLatin1Char('&')) + QStringLiteral("&run=1"))}};
            if (chosen.isEmpty())
                o.insert(QStringLiteral("message"), QStringLiteral("没有可查看的管理处。"));
            else
                o.insert(QStringLiteral("job"), jobs.submit(*d.report, d.inputs, chosen, ownerOf(*u))->id);
            runs.append(o);
        }
        sendJson(res, {{QStringLiteral("runs"), runs}});
    });

    // a run's state; waits up to ?wait= milliseconds (at most 2 s) for it to finish
    s.Get(R"(/api/job/([A-Za-z0-9_-]+)(/[a-z]+)?)", [this](const httplib::Request &req, httplib::Response &res) {
        const std::optional<WebUser> u = apiUser(req, res, false);
        if (!u)
            return;
        // find returns nothing both for another owner's id and for an expired one, so the browser
        // sees both as expired.
        const std::shared_ptr<ReportJob> job = jobs.find(text(req.matches[1]), ownerOf(*u));
        if (!job)
            return sendJson(res, {{QStringLiteral("message"), QStringLiteral("统计结果已过期，请重新统计。")}}, 404);
        const std::string what = req.matches[2];
        if (what.empty()) {
            // Example: wait=5000 becomes 2000, and a value that is not a number gives 0 and no
            // wait.
            const int wait = qBound(0, param(req, "wait").toInt(), 2000);
            if (wait > 0 && !job->final())
                jobs.wait(job, wait);
            return sendJson(res, jobStatus(job));
        }
        // Every piece needs a Done run. A failed or cancelled one returns its message with 409,
        // and a queued or running one returns an empty message.
        if (job->state != ReportJob::Done)
            return sendJson(res, {{QStringLiteral("message"), job->message}}, 409);
        const reports::ReportDescription &r = *job->report;
        if (what == "/table") {
            // Cell ids are included only for a report that has a detail, since detail requests
            // name cells by row and column.
            const std::shared_ptr<const std::string> html = job->tableHtml(bool(r.detail));
            res.set_content(*html, "text/html; charset=utf-8");
            return;
        }
        if (what == "/chart") {
            if (!r.chart)
                return sendJson(res, {});
            return sendJson(res, chartJson(r.chart(job->grid, job->inputs)));
        }
        if (what == "/figures") {
            // The figures come from the dashboard run of the same report for the job's own date.
            // Any other report gets an empty object.
            for (const DashboardRun &d : dashboardRuns(job->inputs.today))
                if (d.report == job->report)
                    return sendJson(res, dashboardFigures(d, job->grid));
            return sendJson(res, {});
        }
        if (what == "/detail" && r.detail) {
            try {
                const int row = param(req, "r").toInt(), col = param(req, "c").toInt();
                std::optional<ui::GridData> lines;
                // Details read the database on the shared reads pool, using the cell and inputs of
                // the finished grid.
                reads.run([&](db::Connection &c) { lines = r.detail(c, job->grid, row, col, job->inputs); });
                if (!lines)
                    return sendJson(res, {}, 204);
                return sendHtml(res, gridHtml(*lines, false));
            } catch (const db::DbError &e) {
                return sendJson(res, {{QStringLiteral("message"), QStringLiteral("无法读取明细（错误 %1）。").arg(e.number())}}, 503);
            }
        }
        // Also reached by /detail for a report that has no detail.
        sendJson(res, {{QStringLiteral("message"), QStringLiteral("没有这项内容。")}}, 404);
    });

    s.Get(R"(/download/([a-z0-9-]+)\.(xlsx|csv|pdf))", [this](const httplib::Request &req, httplib::Response &res) { download(req, res); });
}

// A file of the run, written as ops-report writes it (the same writers, through the same door) into
// a private folder, sent and removed.
void WebServer::Impl::download(const httplib::Request &req, httplib::Response &res)
{
    // Downloads are plain GET links, so no CSRF token is asked for. The file comes from a run
    // submitted here after the same checks as /api/run.
    const std::optional<WebUser> u = session(req, res);
    if (!u)
        return redirect(res, "/login");
    // Only used by error pages, for their menu and logout form.
    const QByteArray csrf = signer.csrfToken(u->sessionId);
    const auto refuse = [&](const QString &why, int status) {
        sendHtml(res, messagePage(&*u, csrf, QStringLiteral("无法下载"), why), status);
    };
    RunRequest run = runRequest(req, text(req.matches[1]));
    if (!run.report)
        return refuse(QStringLiteral("没有这张报表。"), 404);
    if (!run.error.isEmpty())
        return refuse(run.error, 400);
    const std::optional<QVector<reports::ProjectEntry>> projects = projectsFor(*run.report, *u, res, false);
    if (!projects)
        return;
    QString refused;
    const QStringList chosen = chosenProjects(*projects, run.requested, &refused);
    if (!refused.isEmpty())
        return refuse(refused, 403);
    if (chosen.isEmpty())
        return refuse(QStringLiteral("请选择管理处！"), 400);
    // An identical run that is queued, running or recent is joined instead of starting another.
    const std::shared_ptr<ReportJob> job = jobs.submit(*run.report, run.inputs, chosen, ownerOf(*u));
    // Waits in steps of 1 s until the job is final. Each wait counts as watching it, so the run is
    // not dropped while the download waits.
    while (!job->final())
        jobs.wait(job, 1000);
    if (job->state != ReportJob::Done)
        return refuse(job->message, 409);

    const QString format = text(req.matches[2]);
    // The XXXXXX gives every download a folder of its own. QTemporaryDir removes it, file
    // included, when it goes out of scope on any return.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ops-web-XXXXXX"));
    if (!dir.isValid())
        return refuse(QStringLiteral("服务器无法建立临时文件夹。"), 500);
    const QString path = dir.filePath(QStringLiteral("report.") + format);
    const QString failed = QStringLiteral("服务器写文件失败，请稍后再试。");
    QString written;
    try {
        // as ops-report writes it; only a report's own PDF reads the database again
        const reports::ReportDescription &r = *run.report;
        // Only a report's own PDF writer gets a connection, from the one-thread ownFiles pool.
        // Every other file gets a default-constructed Connection.
        if (reports::reportFormatOf(path) == reports::ReportFormat::Pdf && r.writeOwnPdf) {
            ownFiles.run([&](db::Connection &c) { written = reports::writeReportFile(r, c, job->grid, job->inputs, path); });
        } else {
            db::Connection unused;
            written = reports::writeReportFile(r, unused, job->grid, job->inputs, path);
        }
    } catch (const reports::ReportNothingToSend &e) {
        return refuse(e.message, 409);
    } catch (const reports::ReportInputError &e) {
        return refuse(e.message, 400);
    } catch (const reports::PrintError &e) {
        std::fprintf(stderr, "ops-web: %s\n", e.message().toUtf8().constData());
        return refuse(failed, 500);
    } catch (const output::OutputFailure &e) {
        std::fprintf(stderr, "ops-web: %s\n", e.message().toUtf8().constData());
        return refuse(failed, 500);
    } catch (const db::DbError &e) {
        return refuse(QStringLiteral("无法读取数据库，请稍后再试（错误 %1）。").arg(e.number()), 503);
    }
    // The file is opened at written, the path the writer returned, rather than at path.
    QFile f(written);
    if (!f.open(QIODevice::ReadOnly))
        return refuse(failed, 500);
    const QByteArray content = f.readAll();
    // The keys are the three formats the download route accepts, so at() finds each one.
    static const std::map<QString, const char *> types{
        {QStringLiteral("xlsx"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {QStringLiteral("csv"), "text/csv; charset=utf-8"},
        {QStringLiteral("pdf"), "application/pdf"}};
    const QString name = run.report->caption + QLatin1Char('.') + format;
    // The plain filename uses the ASCII report name. filename* carries the caption,
    // percent-encoded as UTF-8.
    res.set_header("Content-Disposition", bytes(QStringLiteral("attachment; filename=\"") + run.report->name + QLatin1Char('.') +
                                                format + QStringLiteral("\"; filename*=UTF-8''") + queryEscape(name)));
    res.set_content(content.toStdString(), types.at(format));
}

// Impl is complete in this file, so the unique_ptr can be created and destroyed here.
WebServer::WebServer(const WebSettings &settings, const QString &connectionString)
    : d(std::make_unique<Impl>(settings, connectionString))
{
}

WebServer::~WebServer() = default;

bool WebServer::bind(QString *error)
{
    // The checks run in order: Chart.js, then the TLS files, then the address and port.
    if (!d->chartJsFound) {
        *error = QStringLiteral("无法读取 Chart.js（%1）：请安装 libjs-chart.js。").arg(QStringLiteral(OPS_CHARTJS_FILE));
        return false;
    }
    if (!d->server->is_valid()) {
        *error = QStringLiteral("无法读取 TLS 证书或私钥（[Web] Certificate、PrivateKey）。");
        return false;
    }
    const std::string address = bytes(d->settings.address);
    // Port 0 takes any free port, and port() tells which one was taken.
    if (d->settings.port == 0)
        d->port = d->server->bind_to_any_port(address);
    else if (d->server->bind_to_port(address, d->settings.port))
        d->port = d->settings.port;
    else
        d->port = -1;
    // -1 from a failed bind_to_port, and 0 or less from bind_to_any_port, both count as failure.
    if (d->port <= 0) {
        *error = QStringLiteral("无法在 %1:%2 上监听（地址无效或端口已被占用）。").arg(d->settings.address).arg(d->settings.port);
        return false;
    }
    // the library listens with a queue of 5: when many browsers connect at once the rest would be
    // dropped, so the queue is made as long as the system allows
    if (d->listening >= 0)
        ::listen(d->listening, SOMAXCONN);
    return true;
}

int WebServer::port() const
{
    return d->port;
}

void WebServer::serve()
{
    // Serves on the socket opened by bind, and returns only when the server stops.
    d->server->listen_after_bind();
}

void WebServer::stop()
{
    // Ends the loop that serve runs.
    d->server->stop();
}

} // namespace web
