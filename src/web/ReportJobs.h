#pragma once
// Report runs for the browser: a queue served by a fixed number of threads, each with its own
// database connection. A run waits in the queue, never on another user's run in its thread; a run
// nobody watches any more is dropped (or stopped while it runs); identical runs shortly after one
// another share one result.
#include "reports/frame/ReportDescription.h"
#include "ui/GridData.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace web {

struct ReportJob {
    enum State { Queued, Running, Done, Failed, Cancelled };

    QString id;   // random: what the browser asks for
    QString key;  // report, inputs and projects: equal keys give equal results
    const reports::ReportDescription *report = nullptr;
    reports::ReportInputs inputs;
    QStringList projects;

    // Set by the worker; read under the queue's lock or after the state is final.
    std::atomic<int> state{Queued};
    ui::GridData grid;
    QString message;          // a refusal or failure in the report's own words
    qint64 created = 0, started = 0, finished = 0;   // ms since the epoch
    std::atomic<qint64> watched{0};                   // last time a browser asked for it
    std::atomic<void *> interruptHandle{nullptr};    // the embedded database's handle while running

    QSet<QString> owners;   // the logins that asked for it (under the queue's lock)

    // The table's HTML, made once for everyone who shares the run.
    std::shared_ptr<const std::string> tableHtml(bool cellIds);

    bool final() const { int s = state.load(); return s == Done || s == Failed || s == Cancelled; }

private:
    std::mutex m_htmlLock;
    std::shared_ptr<const std::string> m_html;
};

class ReportJobs {
public:
    // `workers` threads, each opening `connectionString` (read-only for the embedded database).
    ReportJobs(const QString &connectionString, int workers, qint64 shareMs = kShareMs, qint64 unwatchedMs = kUnwatchedMs);
    ~ReportJobs();
    ReportJobs(const ReportJobs &) = delete;
    ReportJobs &operator=(const ReportJobs &) = delete;

    // The job for this run: a finished one from the last `kShareMs`, a queued or running one, or a new one.
    // `owner` names the login that asks; only its owners find a job by its id.
    std::shared_ptr<ReportJob> submit(const reports::ReportDescription &report, const reports::ReportInputs &inputs,
                                      const QStringList &projects, const QString &owner);
    std::shared_ptr<ReportJob> find(const QString &id, const QString &owner);
    // Waits until the job is final or `ms` have passed; counts as watching it.
    void wait(const std::shared_ptr<ReportJob> &job, int ms);
    // Where the job stands in the queue (0: running or done).
    int queuePosition(const std::shared_ptr<ReportJob> &job);

    int workers() const { return int(m_threads.size()); }

    static constexpr qint64 kShareMs = 60 * 1000;      // identical runs share a result this long
    static constexpr qint64 kUnwatchedMs = 15 * 1000;  // a run nobody asked about this long is dropped
    static constexpr int kKeptJobs = 200;              // finished results kept at most

private:
    void work();
    void watchdog();
    void forget(qint64 now);

    QString m_connectionString;
    qint64 m_shareMs, m_unwatchedMs;
    std::mutex m_lock;
    std::condition_variable m_queued, m_finished;
    std::deque<std::shared_ptr<ReportJob>> m_queue;
    std::map<QString, std::shared_ptr<ReportJob>> m_byId;
    std::map<QString, std::shared_ptr<ReportJob>> m_byKey;
    std::vector<std::thread> m_threads;
    std::thread m_watchdog;
    bool m_stopping = false;
};

// The run's key: report name, inputs (sorted) and projects.
QString jobKey(const reports::ReportDescription &report, const reports::ReportInputs &inputs, const QStringList &projects);

qint64 nowMs();

} // namespace web
