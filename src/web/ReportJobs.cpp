/*
 * Queues report runs for the web pages and runs them on worker threads inside a read transaction,
 * each thread with its own lazily opened connection. submit shares one job among requests with the
 * same key while it is queued, running or recently done, and records every owner who asked. find,
 * wait and queuePosition read the job under the single mutex and refresh its watched time. A
 * watchdog thread interrupts the SQLite queries of running jobs left unwatched too long, and a
 * queued job unwatched that long is cancelled without running.
 */
#include "web/ReportJobs.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ReadTransaction.h"
#include "web/GridHtml.h"
#include "web/SessionCookie.h"

#include <QDateTime>
#include <QSqlDriver>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace web {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString jobKey(const reports::ReportDescription &report, const reports::ReportInputs &inputs, const QStringList &projects)
{
    // Names are sorted so the key does not depend on hash order: inputs year=2 and month=3 always
    // appear as "month=3" then "year=2", each on its own line after the report name and the ISO
    // day.
    QStringList names = inputs.values.keys();
    std::sort(names.begin(), names.end());
    QString key = report.name + QLatin1Char('\n') + inputs.today.toString(Qt::ISODate);
    for (const QString &n : names)
        key += QLatin1Char('\n') + n + QLatin1Char('=') + inputs.values.value(n);
    // Project order counts: the same projects in another order make another key.
    return key + QLatin1Char('\n') + projects.join(QLatin1Char('\x1f'));
}

std::shared_ptr<const std::string> ReportJob::tableHtml(bool cellIds)
{
    // The HTML is built once under its own lock; the cellIds of the first call decide the cached
    // text, and later calls return it as is.
    const std::lock_guard<std::mutex> lock(m_htmlLock);
    if (!m_html)
        m_html = std::make_shared<const std::string>(gridHtml(grid, cellIds).toStdString());
    return m_html;
}

namespace {

// The embedded database's handle, which another thread may interrupt.
sqlite3 *sqliteHandle(db::Connection &c)
{
    // Only SQLite connections can be interrupted; other backends get no handle, and the watchdog
    // leaves their jobs running.
    if (c.backend() != db::Backend::Sqlite)
        return nullptr;
    const QVariant v = c.database().driver()->handle();
    // The driver handle arrives as a QVariant, so its type name is checked before the pointer
    // inside is read.
    if (qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

void logLine(const QString &text)
{
    std::fprintf(stderr, "ops-web: %s\n", text.toUtf8().constData());
}

} // namespace

ReportJobs::ReportJobs(const QString &connectionString, int workers, qint64 shareMs, qint64 unwatchedMs)
    : m_connectionString(connectionString), m_shareMs(shareMs), m_unwatchedMs(unwatchedMs)
{
    // At least one worker is started; the watchdog is an extra thread.
    for (int i = 0; i < std::max(1, workers); ++i)
        m_threads.emplace_back([this] { work(); });
    m_watchdog = std::thread([this] { watchdog(); });
}

ReportJobs::~ReportJobs()
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
        // Running SQLite queries are interrupted so the workers finish them quickly and can be
        // joined.
        for (auto &[id, job] : m_byId)
            if (job->state == ReportJob::Running)
                if (void *h = job->interruptHandle.load())
                    sqlite3_interrupt(static_cast<sqlite3 *>(h));
    }
    m_queued.notify_all();
    // Wakes the watchdog and any page blocked in wait, whose predicate also checks m_stopping.
    m_finished.notify_all();
    for (std::thread &t : m_threads)
        t.join();
    m_watchdog.join();
}

std::shared_ptr<ReportJob> ReportJobs::submit(const reports::ReportDescription &report, const reports::ReportInputs &inputs,
                                              const QStringList &projects, const QString &owner)
{
    const QString key = jobKey(report, inputs, projects);
    const qint64 now = nowMs();
    std::unique_lock<std::mutex> lock(m_lock);
    // Old jobs are dropped first, so a key entry whose share window has passed is not reused.
    forget(now);
    if (auto it = m_byKey.find(key); it != m_byKey.end()) {
        const std::shared_ptr<ReportJob> &job = it->second;
        const int s = job->state;
        // only figures are shared: after a refusal, a failure or a stop, asking again runs again
        const bool reusable = s == ReportJob::Queued || s == ReportJob::Running ||
                              (s == ReportJob::Done && now - job->finished < m_shareMs);
        if (reusable) {
            job->watched = now;
            // A reused job gains the new owner, so every page that asked can find it by id.
            job->owners.insert(owner);
            return job;
        }
    }
    auto job = std::make_shared<ReportJob>();
    job->id = SessionSigner::randomId();
    job->key = key;
    job->report = &report;
    job->inputs = inputs;
    job->projects = projects;
    job->created = now;
    job->watched = now;
    job->owners.insert(owner);
    m_byId[job->id] = job;
    // Replaces any older, no longer reusable job under the same key; that job can still be found
    // by id until forget drops it.
    m_byKey[key] = job;
    m_queue.push_back(job);
    lock.unlock();
    // Notified after unlocking, so the woken worker does not block at once on the mutex.
    m_queued.notify_one();
    return job;
}

std::shared_ptr<ReportJob> ReportJobs::find(const QString &id, const QString &owner)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_byId.find(id);
    // A job asked for by someone who is not among its owners reads as not found.
    if (it == m_byId.end() || !it->second->owners.contains(owner))
        return nullptr;
    it->second->watched = nowMs();
    return it->second;
}

void ReportJobs::wait(const std::shared_ptr<ReportJob> &job, int ms)
{
    std::unique_lock<std::mutex> lock(m_lock);
    job->watched = nowMs();
    // Returns after ms milliseconds at most, or as soon as the job is final or the pool stops;
    // watched is refreshed on both sides, so a long poll keeps the job alive.
    m_finished.wait_for(lock, std::chrono::milliseconds(ms), [&] { return job->final() || m_stopping; });
    job->watched = nowMs();
}

int ReportJobs::queuePosition(const std::shared_ptr<ReportJob> &job)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    const auto it = std::find(m_queue.begin(), m_queue.end(), job);
    // 1 means the job runs next; 0 means it has left the queue and is running or finished.
    return it == m_queue.end() ? 0 : int(it - m_queue.begin()) + 1;
}

// Finished results are kept a while for the pages that show them, within a bound on memory.
void ReportJobs::forget(qint64 now)
{
    constexpr qint64 kKeptMs = 10 * 60 * 1000;
    std::vector<std::shared_ptr<ReportJob>> finished;
    for (auto it = m_byId.begin(); it != m_byId.end();) {
        const std::shared_ptr<ReportJob> &job = it->second;
        // A job that finished more than ten minutes ago is dropped, whatever the count.
        if (job->final() && now - job->finished > kKeptMs)
            it = m_byId.erase(it);
        else {
            if (job->final())
                finished.push_back(job);
            ++it;
        }
    }
    // Beyond kKeptJobs finished jobs, the earliest finished are dropped: with kKeptJobs+3
    // remaining, the three oldest go.
    if (int(finished.size()) > kKeptJobs) {
        std::sort(finished.begin(), finished.end(),
                  [](const auto &a, const auto &b) { return a->finished < b->finished; });
        for (size_t i = 0; i < finished.size() - kKeptJobs; ++i)
            m_byId.erase(finished[i]->id);
    }
    for (auto it = m_byKey.begin(); it != m_byKey.end();) {
        // A key entry goes once its job is gone or its share window has passed, so only reusable
        // jobs can be found by key.
        if (!m_byId.count(it->second->id) || (it->second->final() && now - it->second->finished >= m_shareMs))
            it = m_byKey.erase(it);
        else
            ++it;
    }
}

void ReportJobs::work()
{
    std::unique_ptr<db::Connection> connection;
    for (;;) {
        std::shared_ptr<ReportJob> job;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_queued.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            // On stop, a worker returns at once, even with jobs still queued.
            if (m_stopping)
                return;
            job = m_queue.front();
            m_queue.pop_front();
            const qint64 now = nowMs();
            // A job that no one has watched for longer than the unwatched time is cancelled here,
            // before any connection is opened.
            if (now - job->watched > m_unwatchedMs) {
                job->message = QStringLiteral("统计已取消（页面已关闭）。");
                job->finished = now;
                job->state = ReportJob::Cancelled;
                m_finished.notify_all();
                continue;
            }
            job->started = now;
            job->state = ReportJob::Running;
        }
        int outcome = ReportJob::Failed;
        ui::GridData grid;
        QString message;
        try {
            if (!connection || !connection->isOpen()) {
                connection = std::make_unique<db::Connection>();
                connection->open(m_connectionString);
            }
            // Published before the run, so the watchdog and the destructor can interrupt this
            // query.
            job->interruptHandle = sqliteHandle(*connection);
            // The report reads inside one read transaction that ends with this scope.
            const db::ReadTransaction read(*connection);
            grid = job->report->run(*connection, job->projects, job->inputs);
            outcome = ReportJob::Done;
        } catch (const reports::ReportInputError &e) {
            // Input errors, refusals and nothing-to-send cases carry the report's own message and
            // leave the outcome Failed.
            message = e.message;
        } catch (const reports::ReportRefused &e) {
            message = e.message;
        } catch (const reports::ReportNothingToSend &e) {
            message = e.message;
        } catch (const db::DbError &e) {
            // An interrupt from the watchdog or the destructor arrives as SQLITE_INTERRUPT and
            // becomes a cancellation, not a failure; the connection is kept.
            if (e.number() == SQLITE_INTERRUPT) {
                outcome = ReportJob::Cancelled;
                message = QStringLiteral("统计已取消（页面已关闭）。");
            } else if (e.heldByAnotherUser()) {
                // the server let the figures wait for another session's change longer than the lock time-out
                message = QStringLiteral("部分数据正被其他用户修改（已锁定），等待超时，统计未完成。请稍后再试。");
            } else {
                // Only unexpected database errors are written to stderr, with the report name, the
                // error number and its text.
                logLine(QStringLiteral("%1：数据库错误 %2：%3").arg(job->report->name).arg(e.number()).arg(e.description()));
                message = QStringLiteral("读取数据库时出错，统计未完成。请稍后再试；仍然出错时请告知系统管理员（错误 %1）。")
                              .arg(e.number());
                connection.reset();   // a broken connection is opened anew for the next run
            }
        } catch (const std::exception &e) {
            logLine(QStringLiteral("%1：%2").arg(job->report->name, QString::fromLocal8Bit(e.what())));
            message = QStringLiteral("统计未完成，请告知系统管理员。");
        }
        // Cleared once the run ends, so the watchdog no longer interrupts this connection on this
        // job's behalf.
        job->interruptHandle = nullptr;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            // Written under the lock, so a reader never sees a final state without its grid and
            // message.
            job->grid = std::move(grid);
            job->message = message;
            job->finished = nowMs();
            job->state = outcome;
        }
        // Wakes every waiting page; each checks whether its own job is final.
        m_finished.notify_all();
    }
}

void ReportJobs::watchdog()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stopping) {
        // Checks once a second, or sooner when a job finishes.
        m_finished.wait_for(lock, std::chrono::seconds(1));
        const qint64 now = nowMs();
        for (auto &[id, job] : m_byId)
            if (job->state == ReportJob::Running && now - job->watched > m_unwatchedMs)
                if (void *h = job->interruptHandle.load())
                    sqlite3_interrupt(static_cast<sqlite3 *>(h));
    }
}

} // namespace web
