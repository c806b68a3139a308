#pragma once
// Work of the pages on the database (a login, the projects a login may see, a drill-down, the notices
// of a download) on a few threads of their own, each with its own connection: a connection belongs to
// the thread that opened it, and the many threads that serve requests should not each hold one.
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace db { class Connection; }

namespace web {

class DbTasks {
public:
    DbTasks(const QString &connectionString, int threads);
    ~DbTasks();
    DbTasks(const DbTasks &) = delete;
    DbTasks &operator=(const DbTasks &) = delete;

    // Runs `task` on one of the threads and waits for it; what it throws is thrown here.
    void run(const std::function<void(db::Connection &)> &task);

private:
    struct Task;
    void work();

    QString m_connectionString;
    std::mutex m_lock;
    std::condition_variable m_queued;
    std::deque<Task *> m_queue;
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
};

} // namespace web
