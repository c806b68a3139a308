// ops-web over loopback: a report page's run (the run asked for, waited for, its table fetched) against
// the engine's own run in the same benchmark run; the repeated identical request; the 看板; and many
// sessions at once with a mix of reports.
#include "BenchSupport.h"

#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/Schema.h"
#include "reports/registry/ReportRegistry.h"
#include "web/Dashboard.h"
#include "web/WebServer.h"
#include "web/WebText.h"

#include <httplib.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <map>
#include <memory>
#include <thread>

namespace {

// A server on a free loopback port over a size's database, kept for the whole benchmark run.
struct Served {
    std::unique_ptr<web::WebServer> server;
    std::thread thread;
    int port = 0;
};

Served &served(const QString &size, int shareSeconds)
{
    static std::map<std::pair<QString, int>, std::unique_ptr<Served>> all;
    auto &s = all[{size, shareSeconds}];
    if (!s) {
        s = std::make_unique<Served>();
        web::WebSettings settings;
        settings.port = 0;
        settings.workers = qMax(1, QThread::idealThreadCount());
        settings.shareSeconds = shareSeconds;
        settings.sessionKey = QByteArray(40, 'k');
        const QString cs = db::embeddedConnectionString(bench::databaseFor(size)) + QStringLiteral(";Mode=Read");
        s->server = std::make_unique<web::WebServer>(settings, cs);
        QString error;
        if (!s->server->bind(&error))
            throw std::runtime_error(error.toStdString());
        s->port = s->server->port();
        s->thread = std::thread([srv = s->server.get()] { srv->serve(); });
        s->thread.detach();   // lives until the program ends
    }
    return *s;
}

// The cookie as a browser keeps it: the last of the response's lines for it wins.
std::string cookieOf(const httplib::Result &r, const char *name)
{
    std::string value;
    for (auto it = r->headers.find("Set-Cookie"); it != r->headers.end() && it->first == "Set-Cookie"; ++it)
        if (it->second.rfind(std::string(name) + "=", 0) == 0)
            value = it->second.substr(0, it->second.find(';'));
    return value;
}

QString match(const std::string &body, const char *pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern)).match(QString::fromStdString(body)).captured(1);
}

// One logged-in browser, as the page's script talks to the server.
class Session {
public:
    explicit Session(int port) : m_client("127.0.0.1", port)
    {
        m_client.set_read_timeout(600, 0);
        m_client.set_tcp_nodelay(true);   // as browsers send
        m_client.set_keep_alive(true);    // and keep their connections
        auto page = m_client.Get("/login");
        const std::string login = cookieOf(page, "ops_login");
        const QString token = match(page->body, "name=\"csrf\" value=\"([^\"]+)\"");
        httplib::Params form{{"user", "1001"}, {"password", "1001"}, {"csrf", token.toStdString()}};
        auto r = m_client.Post("/login", {{"Cookie", login}}, form);
        m_cookie = cookieOf(r, "ops_session");
        if (!r || r->status != 303 || m_cookie.empty())
            throw std::runtime_error("login refused");
        auto home = m_client.Get("/", {{"Cookie", m_cookie}});
        m_csrf = match(home->body, "name=\"csrf\" content=\"([^\"]+)\"").toStdString();
    }

    // A connection the server closed after its idle time is opened again once, as browsers do; the
    // number of such retries is reported.
    template <class F>
    httplib::Result retried(F send)
    {
        httplib::Result r = send();
        if (!r && (r.error() == httplib::Error::Read || r.error() == httplib::Error::Write)) {
            ++reconnects();
            r = send();
        }
        return r;
    }
    static std::atomic<int> &reconnects()
    {
        static std::atomic<int> n{0};
        return n;
    }

    // A report page's run: asked for, waited for, its table fetched. False on any failure.
    bool runReport(const std::string &report, const std::string &query, size_t *tableBytes = nullptr)
    {
        auto r = retried([&] {
            return m_client.Post("/api/run", {{"Cookie", m_cookie}, {"X-CSRF-Token", m_csrf}}, "report=" + report + "&" + query,
                                 "application/x-www-form-urlencoded");
        });
        if (!r || r->status != 200)
            return failed(r);
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
        if (o.value(QStringLiteral("state")).toString() != QLatin1String("done") && !follow(o))
            return false;
        const std::string tablePath = "/api/job/" + o.value(QStringLiteral("job")).toString().toStdString() + "/table";
        auto table = retried([&] { return m_client.Get(tablePath.c_str(), {{"Cookie", m_cookie}}); });
        if (tableBytes && table)
            *tableBytes = table->body.size();
        return table && table->status == 200 && table->body.find("</table>") != std::string::npos;
    }

    // The 看板: its runs asked for, each waited for and its figures fetched.
    bool dashboard()
    {
        auto r = m_client.Post("/api/dashboard", {{"Cookie", m_cookie}, {"X-CSRF-Token", m_csrf}}, "", "application/x-www-form-urlencoded");
        if (!r || r->status != 200)
            return false;
        const QJsonArray runs = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().value(QStringLiteral("runs")).toArray();
        for (const QJsonValue &v : runs) {
            if (!follow(v.toObject()))
                return false;
            auto f = m_client.Get(("/api/job/" + v.toObject().value(QStringLiteral("job")).toString().toStdString() + "/figures").c_str(),
                                  {{"Cookie", m_cookie}});
            if (!f || f->status != 200)
                return false;
        }
        return !runs.isEmpty();
    }

private:
    static bool failed(const httplib::Result &r)
    {
        if (r)
            std::fprintf(stderr, "bench_web: status %d: %s\n", r->status, r->body.substr(0, 200).c_str());
        else
            std::fprintf(stderr, "bench_web: no answer (error %d)\n", int(r.error()));
        return false;
    }

    bool follow(const QJsonObject &started)
    {
        const std::string path = "/api/job/" + started.value(QStringLiteral("job")).toString().toStdString() + "?wait=2000";
        for (;;) {
            auto r = retried([&] { return m_client.Get(path.c_str(), {{"Cookie", m_cookie}}); });
            if (!r || r->status != 200)
                return failed(r);
            const QString state = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().value(QStringLiteral("state")).toString();
            if (state == QLatin1String("done"))
                return true;
            if (state != QLatin1String("queued") && state != QLatin1String("running"))
                return false;
        }
    }

    httplib::Client m_client;
    std::string m_cookie, m_csrf;
};

std::string queryOf(const reports::ReportInputs &in)
{
    QStringList parts;
    for (auto it = in.values.cbegin(); it != in.values.cend(); ++it)
        parts << web::queryEscape(it.key()) + QLatin1Char('=') + web::queryEscape(it.value());
    return parts.join(QLatin1Char('&')).toStdString();
}

std::map<std::string, double> &engineSeconds()
{
    static std::map<std::string, double> m;
    return m;
}

// The engine alone, as the server's worker runs it.
void BM_Engine(benchmark::State &state, const reports::ReportDescription *r, QString size)
{
    bench::openDatabase(size);
    const QStringList codes = bench::allProjects();
    const reports::ReportInputs in = bench::inputsFor(*r);
    QElapsedTimer t;
    t.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(r->run(db::MainConnection(), codes, in).rows());
    engineSeconds()[r->name.toStdString() + "/" + size.toStdString()] = t.nsecsElapsed() / 1e9 / double(state.iterations());
}

// The page: every iteration a new run (nothing shared), to the last row of the table.
void BM_Page(benchmark::State &state, const reports::ReportDescription *r, QString size)
{
    bench::openDatabase(size);   // for the inputs only
    const std::string query = queryOf(bench::inputsFor(*r));
    Served &s = served(size, 0);
    Session session(s.port);
    size_t bytes = 0;
    QElapsedTimer t;
    t.start();
    for (auto _ : state)
        if (!session.runReport(r->name.toStdString(), query, &bytes))
            state.SkipWithError("the run failed");
    const double seconds = t.nsecsElapsed() / 1e9 / double(state.iterations());
    state.counters["table_kB"] = double(bytes) / 1024;
    if (const double e = engineSeconds()[r->name.toStdString() + "/" + size.toStdString()]; e > 0)
        state.counters["ratio"] = seconds / e;
}

// The same request again while its result is shared: what a reload or a second manager gets.
void BM_PageRepeated(benchmark::State &state, const reports::ReportDescription *r, QString size)
{
    bench::openDatabase(size);
    const std::string query = queryOf(bench::inputsFor(*r));
    Served &s = served(size, 600);
    Session session(s.port);
    session.runReport(r->name.toStdString(), query);   // the first run
    for (auto _ : state)
        if (!session.runReport(r->name.toStdString(), query))
            state.SkipWithError("the run failed");
}

void BM_Dashboard(benchmark::State &state, QString size)
{
    Served &s = served(size, 0);
    Session session(s.port);
    QElapsedTimer t;
    t.start();
    for (auto _ : state)
        if (!session.dashboard())
            state.SkipWithError("the 看板 failed");
    // against its four reports' engines one after the other (the server runs them side by side)
    double engines = 0;
    for (const web::DashboardRun &d : web::dashboardRuns(QDate::currentDate()))
        engines += engineSeconds()[d.report->name.toStdString() + "/" + size.toStdString()];
    if (engines > 0)
        state.counters["ratio_to_sum"] = t.nsecsElapsed() / 1e9 / double(state.iterations()) / engines;
}

double residentMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096 / 1048576 : 0;
}

// Many sessions at once, each running a mix of the reports in turn, `rounds` times; results shared
// as the server shares them.
void BM_ManySessions(benchmark::State &state, QString size)
{
    const int sessions = int(state.range(0)), rounds = 3;
    bench::openDatabase(size);
    std::vector<std::pair<std::string, std::string>> mix;
    for (const reports::ReportDescription &r : reports::reportRegistry())
        mix.emplace_back(r.name.toStdString(), queryOf(bench::inputsFor(r)));
    Served &s = served(size, 60);
    std::vector<std::unique_ptr<Session>> users;
    for (int i = 0; i < sessions; ++i)
        users.push_back(std::make_unique<Session>(s.port));
    std::atomic<int> failed{0};
    const int reconnectsBefore = Session::reconnects();
    std::vector<double> times;
    std::mutex timesLock;
    std::vector<double> resident;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int i = 0; i < sessions; ++i)
            threads.emplace_back([&, i] {
                for (int k = 0; k < rounds; ++k) {
                    const auto &[report, query] = mix[size_t(i + k) % mix.size()];
                    const auto start = std::chrono::steady_clock::now();
                    if (!users[size_t(i)]->runReport(report, query))
                        ++failed;
                    const double ms = bench::msSince(start);
                    const std::lock_guard<std::mutex> lock(timesLock);
                    times.push_back(ms);
                }
            });
        for (std::thread &t : threads)
            t.join();
        // memory after each round of runs: after the first it holds the shared results and stays
        resident.push_back(residentMb());
        std::fprintf(stderr, "bench_web: %d sessions, round %zu: resident %.1f MB\n", sessions, resident.size(), resident.back());
    }
    std::sort(times.begin(), times.end());
    state.counters["failed"] = failed.load();
    state.counters["reconnects"] = Session::reconnects() - reconnectsBefore;
    state.counters["pages"] = double(times.size());
    state.counters["p50_ms"] = times.empty() ? 0 : times[times.size() / 2];
    state.counters["p95_ms"] = times.empty() ? 0 : times[size_t(double(times.size() - 1) * 0.95)];
    state.counters["rss_MB"] = resident.back();
    state.counters["rss_growth_MB"] = resident.size() > 2 ? resident.back() - resident[1] : 0;
}

const bool registered = [] {
    for (const QString &size : bench::sizes()) {
        for (const reports::ReportDescription &r : reports::reportRegistry()) {
            const std::string tail = r.name.toStdString() + "/" + size.toStdString();
            // at least a few runs of each, for the ratio of two one-second runs is otherwise noise
            benchmark::RegisterBenchmark(("web_engine/" + tail).c_str(), BM_Engine, &r, size)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
            benchmark::RegisterBenchmark(("web_page/" + tail).c_str(), BM_Page, &r, size)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
            benchmark::RegisterBenchmark(("web_page_repeated/" + tail).c_str(), BM_PageRepeated, &r, size)->Unit(benchmark::kMillisecond)->UseRealTime();
        }
        benchmark::RegisterBenchmark(("web_dashboard/" + size.toStdString()).c_str(), BM_Dashboard, size)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    const QString largest = bench::sizes().contains(QStringLiteral("large")) ? QStringLiteral("large") : bench::sizes().constLast();
    benchmark::RegisterBenchmark(("web_sessions/" + largest.toStdString()).c_str(), BM_ManySessions, largest)
        ->Arg(1)->Arg(50)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();
    return true;
}();

} // namespace
