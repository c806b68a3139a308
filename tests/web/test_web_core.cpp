// The web front end's own rules, without a browser: the table's HTML, the choice of projects, the
// signed sessions and the run queue's sharing.
#include "db/DbError.h"
#include "db/Schema.h"
#include "reports/frame/ReportDescription.h"
#include "web/GridHtml.h"
#include "web/ReportJobs.h"
#include "web/SessionCookie.h"
#include "web/WebAccess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

TEST(GridHtml, EscapesEveryTextAndKeepsTheGridsShape)
{
    ui::GridData g(3, 4);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.setText(0, 0, QStringLiteral("序"));
    g.setText(0, 1, QStringLiteral("金额"));
    g.setText(1, 0, QStringLiteral("1"));
    g.setText(1, 1, QStringLiteral("<script>alert(1)</script>"));
    g.setText(1, 3, QStringLiteral("\"'><img src=x onerror=alert(1)>"));
    g.setText(2, 1, QStringLiteral("a & b\r\nc"));
    g.setColWidth(2, 0);        // hidden
    g.addSpan(0, 1, 1, 3);      // over the hidden column: two columns show
    const QString html = web::gridHtml(g, true);
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<img")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("&quot;&#39;&gt;&lt;img src=x onerror=alert(1)&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("a &amp; b<br>c")));
    EXPECT_TRUE(html.contains(QStringLiteral("colspan=\"2\"")));
    // head row in <thead>, the fixed column a header cell of each row, body cells carry where they are
    EXPECT_TRUE(html.startsWith(QStringLiteral("<table class=\"grid\" data-fixed-rows=\"1\" data-fixed-cols=\"1\"><thead><tr>")));
    EXPECT_EQ(html.count(QStringLiteral("<tr>")), 3);
    EXPECT_EQ(html.count(QStringLiteral("class=\"fc")), 3);
    EXPECT_TRUE(html.contains(QStringLiteral("data-r=\"1\" data-c=\"3\"")));
    EXPECT_FALSE(html.contains(QStringLiteral("data-c=\"2\"")));
}

// Visible projects follow the tree's order A1, B2, C3; each entry's code is compared with what the
// page sends, and the result keeps the tree's order, not the request's.
TEST(ChosenProjects, FollowTheTreeAndTheServersComparison)
{
    const QVector<reports::ProjectEntry> visible{{QStringLiteral("A1"), QStringLiteral("甲"), QString()},
                                                 {QStringLiteral("B2"), QStringLiteral("乙"), QString()},
                                                 {QStringLiteral("C3"), QStringLiteral("丙"), QString()}};
    QString error;
    // An empty choice means every visible project, in the tree's order.
    EXPECT_EQ(web::chosenProjects(visible, {}, &error), (QStringList{"A1", "B2", "C3"}));
    // a code padded as char(n) pads it, or in other case, is the same project; the tree's order holds
    EXPECT_EQ(web::chosenProjects(visible, {QStringLiteral("c3  "), QStringLiteral("a1")}, &error), (QStringList{"A1", "C3"}));
    EXPECT_TRUE(error.isEmpty());
    // One unknown code empties the whole result instead of dropping just that code, and the error
    // names the code that failed.
    EXPECT_TRUE(web::chosenProjects(visible, {QStringLiteral("A1"), QStringLiteral("Z9")}, &error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("管理处不存在或您无权查看：Z9"));
}

TEST(SessionSigner, AcceptsOnlyItsOwnFreshCookies)
{
    // 40 bytes of 'k' as the key; the signer made below with 'x' stands for a server with another
    // key.
    const web::SessionSigner signer(QByteArray(40, 'k'));
    web::WebUser u;
    u.employeeNo = QStringLiteral("1001");
    u.employeeName = QStringLiteral("张伟");
    u.deptCode = QStringLiteral("0101");
    u.sessionId = web::SessionSigner::randomId();
    // issued and seen are seconds on the same clock as decode's second argument.
    u.issued = 1000000;
    u.seen = 1000000;
    const QByteArray cookie = signer.encode(u);
    // One minute after the last sight is well within the idle limit, so the name and department
    // come back.
    const std::optional<web::WebUser> back = signer.decode(cookie, u.seen + 60);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->employeeName, u.employeeName);
    EXPECT_EQ(back->deptCode, u.deptCode);

    QByteArray flipped = cookie;
    // Changing the character at index 5 to another letter must make the signature check refuse the
    // cookie.
    flipped[5] = flipped[5] == 'A' ? 'B' : 'A';
    // Each case gives the cookie, the time it is decoded at and the signer; a null signer means
    // the one with the other key.
    const struct {
        const char *what;
        QByteArray value;
        qint64 now;
        const web::SessionSigner *by;
    } refused[] = {
        {"payload changed", flipped, u.seen + 60, &signer},
        {"idle 30 minutes", cookie, u.seen + web::kSessionIdleSeconds + 1, &signer},
        {"no signature", cookie.left(cookie.indexOf('.')), u.seen, &signer},
        {"another key", cookie, u.seen, nullptr},
    };
    const web::SessionSigner other(QByteArray(40, 'x'));
    for (const auto &c : refused)
        EXPECT_FALSE((c.by ? c.by : &other)->decode(c.value, c.now)) << c.what;
    // eight hours after the login even a busy session ends
    u.seen = u.issued + web::kSessionMaxSeconds;
    EXPECT_FALSE(signer.decode(signer.encode(u), u.seen + 1));

    // The token belongs to one session id: another id's token fails, and an empty id fails even
    // with its own token.
    EXPECT_TRUE(signer.csrfMatches(u.sessionId, signer.csrfToken(u.sessionId)));
    EXPECT_FALSE(signer.csrfMatches(u.sessionId, signer.csrfToken(web::SessionSigner::randomId())));
    EXPECT_FALSE(signer.csrfMatches(QString(), signer.csrfToken(QString())));
}

// Two workers; submissions with the same report, inputs and projects share one job, and find only
// returns it to the logins that submitted it.
TEST(ReportJobs, IdenticalRunsShareOneResultAndOnlyTheirOwners)
{
    QTemporaryDir dir;
    std::atomic<int> runs{0};
    reports::ReportDescription r;
    r.name = QStringLiteral("counted");
    // Counts its calls; the grid's row count is one more than the number of projects.
    r.run = [&](db::Connection &, const QStringList &projects, const reports::ReportInputs &) {
        ++runs;
        ui::GridData g(1 + int(projects.size()), 1);
        return g;
    };
    // the runs here read nothing: an empty database serves for the workers' connections
    const QString file = dir.filePath(QStringLiteral("empty.db"));
    // Opening for writing makes an empty file to build the connection string on.
    QFile(file).open(QIODevice::WriteOnly);
    web::ReportJobs jobs(db::embeddedConnectionString(file), 2);
    reports::ReportInputs in;
    in.today = QDate(2026, 12, 13);
    in.values.insert(QStringLiteral("year"), QStringLiteral("2026"));
    const auto first = jobs.submit(r, in, {QStringLiteral("A")}, QStringLiteral("1001"));
    // wait blocks at most 1000 ms per call, so the loop runs until the job is final.
    while (!first->final())
        jobs.wait(first, 1000);
    ASSERT_EQ(first->state, web::ReportJob::Done) << first->message.toStdString();
    const auto again = jobs.submit(r, in, {QStringLiteral("A")}, QStringLiteral("1003"));
    // A different login with the same request gets the first job back and the run is not repeated,
    // so runs stays 1.
    EXPECT_EQ(again->id, first->id);
    EXPECT_EQ(runs, 1);
    // another project or another input is another run
    in.values.insert(QStringLiteral("year"), QStringLiteral("2025"));
    // Only the year changed, yet this is a separate job.
    const auto other = jobs.submit(r, in, {QStringLiteral("A")}, QStringLiteral("1001"));
    EXPECT_NE(other->id, first->id);
    // a job is found by its id only by the logins that asked for it
    EXPECT_TRUE(jobs.find(first->id, QStringLiteral("1003")));
    // The year-2025 job was submitted by 1001 alone, so 1003 cannot find it.
    EXPECT_FALSE(jobs.find(other->id, QStringLiteral("1003")));
}

TEST(ReportJobs, ARunBlockedByAnotherSessionsLockSaysSoAndTheNextRunGoesOn)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("empty.db"));
    QFile(file).open(QIODevice::WriteOnly);
    std::atomic<bool> locked{true};
    reports::ReportDescription r;
    r.name = QStringLiteral("locked");
    r.run = [&](db::Connection &, const QStringList &, const reports::ReportInputs &) {
        // While locked is set, every run fails with a lock timeout from the database layer.
        if (locked)
            throw db::DbError(db::DbError::LockTimeout, QStringLiteral("Lock request time out period exceeded."));
        return ui::GridData();
    };
    // One worker and a share time of 0, so the resubmission after unlocking is a new run and not
    // the failed job.
    web::ReportJobs jobs(db::embeddedConnectionString(file), 1, 0);   // nothing shared
    reports::ReportInputs in;
    in.today = QDate(2026, 12, 13);
    const auto blocked = jobs.submit(r, in, {QStringLiteral("A")}, QStringLiteral("1001"));
    while (!blocked->final())
        jobs.wait(blocked, 1000);
    EXPECT_EQ(blocked->state, web::ReportJob::Failed);
    // The lock timeout reaches the user as this fixed message, not the driver's text.
    EXPECT_EQ(blocked->message, QStringLiteral("部分数据正被其他用户修改（已锁定），等待超时，统计未完成。请稍后再试。"));
    locked = false;
    const auto again = jobs.submit(r, in, {QStringLiteral("A")}, QStringLiteral("1001"));
    while (!again->final())
        jobs.wait(again, 1000);
    EXPECT_EQ(again->state, web::ReportJob::Done);
}

TEST(ReportJobs, ARunNobodyWaitsForAnyMoreIsDropped)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("empty.db"));
    QFile(file).open(QIODevice::WriteOnly);
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
    reports::ReportDescription r;
    r.name = QStringLiteral("slow");
    r.run = [&](db::Connection &, const QStringList &, const reports::ReportInputs &) {
        // The run holds the single worker until release is set.
        ++runs;
        while (!release)
            QThread::msleep(5);
        return ui::GridData();
    };
    // one worker; a run counts as left alone after 50 ms without a question about it
    web::ReportJobs jobs(db::embeddedConnectionString(file), 1, web::ReportJobs::kShareMs, 50);
    reports::ReportInputs in;
    in.today = QDate(2026, 12, 13);
    const auto first = jobs.submit(r, in, {QStringLiteral("A")}, QStringLiteral("1001"));
    // Waiting until the first job leaves Queued ensures it holds the worker, so the next job must
    // queue behind it.
    while (first->state == web::ReportJob::Queued)
        QThread::msleep(5);
    const auto queued = jobs.submit(r, in, {QStringLiteral("B")}, QStringLiteral("1001"));
    EXPECT_EQ(jobs.queuePosition(queued), 1);
    QThread::msleep(200);   // its page was closed: nobody asks
    release = true;
    while (!first->final())
        jobs.wait(first, 1000);
    // Polled with msleep only, asking jobs nothing about it.
    while (!queued->final())
        QThread::msleep(5);
    EXPECT_EQ(first->state, web::ReportJob::Done);
    EXPECT_EQ(queued->state, web::ReportJob::Cancelled);
    // The dropped job never ran, so the run count stays at the first job's single call.
    EXPECT_EQ(runs, 1);
}

} // namespace
