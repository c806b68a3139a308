// ops-web on the server's side of the wire: the company's tables and rules (char(n) codes padded,
// no row counts), through FreeTDS and the ODBC driver from several threads at once. Every page's
// table is the one the same report gives on the embedded database the server's copy was made from.
#include "ServedCopy.h"
#include "db/Connection.h"
#include "db/Schema.h"
#include "demo/DemoData.h"
#include "reports/frame/ReportDescription.h"
#include "reports/registry/ReportRegistry.h"
#include "web/GridHtml.h"
#include "web/WebAccess.h"
#include "web/WebServer.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Walks every Set-Cookie header and keeps the last one that starts with name=, cut at the first
// ';' so that only name=value is left for a Cookie header; empty if there is none.
std::string lastCookie(const httplib::Result &r, const std::string &name)
{
    std::string value;
    for (auto it = r->headers.find("Set-Cookie"); it != r->headers.end() && it->first == "Set-Cookie"; ++it)
        if (it->second.rfind(name + "=", 0) == 0)
            value = it->second.substr(0, it->second.find(';'));
    return value;
}

// Capture group 1 of the first match in the body; an empty string when nothing matches.
QString captured(const std::string &body, const char *pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern)).match(QString::fromStdString(body)).captured(1);
}

// A browser as the page's script talks to the server.
struct Browser {
    // A 120-second read timeout leaves room for long report runs and the server's 2-second waits.
    explicit Browser(int port) : client("127.0.0.1", port) { client.set_read_timeout(120, 0); }

    // The login form gives a nonce cookie and a csrf field, and both go back with the POST; the
    // session cookie from the reply then loads the home page, whose meta csrf is kept for API
    // calls. Returns the POST's status.
    int logIn(const std::string &user, const std::string &password)
    {
        auto page = client.Get("/login");
        const std::string nonce = lastCookie(page, "ops_login");
        const std::string token = captured(page->body, "name=\"csrf\" value=\"([^\"]+)\"").toStdString();
        auto r = client.Post("/login", {{"Cookie", nonce}}, httplib::Params{{"user", user}, {"password", password}, {"csrf", token}});
        session = lastCookie(r, "ops_session");
        auto home = client.Get("/", {{"Cookie", session}});
        csrf = captured(home->body, "name=\"csrf\" content=\"([^\"]+)\"").toStdString();
        return r->status;
    }

    // The run's table, or its message.
    std::string run(const std::string &report, const std::string &query, bool *done)
    {
        // The reply carries the job id and its state; the job is asked about again with a 2000 ms
        // wait until it leaves queued and running.
        auto r = client.Post("/api/run", {{"Cookie", session}, {"X-CSRF-Token", csrf}}, "report=" + report + "&" + query,
                             "application/x-www-form-urlencoded");
        QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
        const std::string job = o.value(QStringLiteral("job")).toString().toStdString();
        while (o.value(QStringLiteral("state")).toString() == QLatin1String("queued") ||
               o.value(QStringLiteral("state")).toString() == QLatin1String("running")) {
            auto s = client.Get(("/api/job/" + job + "?wait=2000").c_str(), {{"Cookie", session}});
            o = QJsonDocument::fromJson(QByteArray::fromStdString(s->body)).object();
        }
        *done = o.value(QStringLiteral("state")).toString() == QLatin1String("done");
        // On failure the message is the whole answer; otherwise the table's HTML is fetched.
        if (!*done)
            return o.value(QStringLiteral("message")).toString().toStdString();
        return client.Get(("/api/job/" + job + "/table").c_str(), {{"Cookie", session}})->body;
    }

    httplib::Client client;
    std::string session, csrf;
};

TEST(WebOverTheWire, LoginsRightsAndEveryReportAsOnTheEmbeddedDatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("demo.db"));
    // The demo database is built once; the server copy is made from it, and the embedded
    // connection below computes the expected tables from the same file.
    demo::createDemoDatabase(file, demo::DemoSpec::demo());
    tds::ServedCopy served(file);
    ASSERT_TRUE(served.error().isEmpty()) << served.error().toStdString();
    tds::Endpoint &ep = served.endpoint();

    web::WebSettings settings;
    // Port 0 at setup; the actual port is read from web.port() after bind.
    settings.port = 0;
    settings.workers = 2;
    settings.sessionKey = QByteArray(40, 'w');
    web::WebServer web(settings, ep.connectionString());
    QString error;
    ASSERT_TRUE(web.bind(&error)) << error.toStdString();
    // serve runs on its own thread until stop is called at the end.
    std::thread serving([&web] { web.serve(); });

    db::Connection embedded;
    embedded.open(db::embeddedConnectionString(file));
    reports::ReportInputs inputs;
    inputs.today = QDate::currentDate();

    // the logins as the login window checks them, on the server's padded codes
    Browser wrong(web.port());
    EXPECT_EQ(wrong.logIn("1003", "nope"), 401);
    for (const char *user : {"1001", "1003"}) {
        SCOPED_TRACE(user);
        Browser b(web.port());
        // In the demo data each of these logins has its number as its password; 303 is the
        // redirect after a successful login.
        ASSERT_EQ(b.logIn(user, user), 303);
        ASSERT_FALSE(b.csrf.empty());
        const web::LoginResult login = web::checkLogin(embedded, QString::fromLatin1(user), QString::fromLatin1(user));
        ASSERT_EQ(login.outcome, web::LoginResult::LoggedIn);
        for (const reports::ReportDescription &r : reports::reportRegistry()) {
            SCOPED_TRACE(r.name.toStdString());
            // The same project list the server works out, computed locally with the report's own
            // department clause.
            const auto visible = web::visibleProjects(embedded, login.user, r.departmentClause);
            ASSERT_TRUE(visible);
            QStringList codes;
            for (const reports::ProjectEntry &p : *visible)
                codes << p.code;
            bool done = false;
            // An empty query chooses no projects, which means every visible project.
            const std::string shown = b.run(r.name.toStdString(), std::string(), &done);
            try {
                // The local run either gives the expected grid, rendered with the same detail
                // flag, or throws a refusal whose message the page must show word for word.
                const ui::GridData local = r.run(embedded, codes, inputs);
                ASSERT_TRUE(done) << shown;
                EXPECT_EQ(QString::fromStdString(shown), web::gridHtml(local, bool(r.detail)));
            } catch (const reports::ReportRefused &e) {
                EXPECT_FALSE(done);
                EXPECT_EQ(QString::fromStdString(shown), e.message);
            } catch (const reports::ReportNothingToSend &e) {
                EXPECT_FALSE(done);
                EXPECT_EQ(QString::fromStdString(shown), e.message);
            }
        }
        // another department's project typed in is refused on the server's comparison too
        if (QByteArray(user) == "1003") {
            auto r = b.client.Post("/api/run", {{"Cookie", b.session}, {"X-CSRF-Token", b.csrf}}, "report=list&p=1",
                                   "application/x-www-form-urlencoded");
            EXPECT_EQ(r->status, 403);
        }
    }
    // every statement went over the wire without a fault the server would raise
    int statements = 0;
    // The endpoint records each statement it received together with any faults it raised.
    for (const tds::Request &q : ep.statements()) {
        ++statements;
        EXPECT_TRUE(q.faults.isEmpty()) << q.statement.toStdString() << ": " << q.faults.join(QLatin1Char('\n')).toStdString();
    }
    // More than ten statements show that the runs really went through the server.
    EXPECT_GT(statements, 10);
    // The web server stops and its thread is joined before the endpoint it depends on is stopped.
    web.stop();
    serving.join();
    ep.stop();
}

} // namespace
