/*
 * Runs callers' database work on a fixed pool of threads, each keeping one connection that it
 * opens lazily. run queues a pointer to a Task on its own stack and blocks on that Task's
 * condition variable, which shares the pool's mutex, until a worker marks it done. That blocking
 * is what keeps the pointer valid.
 */
#include "web/DbTasks.h"

#include "db/Connection.h"

#include <exception>
#include <memory>

namespace web {

struct DbTasks::Task {
    const std::function<void(db::Connection &)> *task = nullptr;
    std::exception_ptr error;
    bool done = false;
    std::condition_variable finished;
};

DbTasks::DbTasks(const QString &connectionString, int threads) : m_connectionString(connectionString)
{
    // At least one thread is started, even for a count of 0 or less.
    for (int i = 0; i < std::max(1, threads); ++i)
        m_threads.emplace_back([this] { work(); });
}

DbTasks::~DbTasks()
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        // Workers return only once the queue is empty, so tasks queued before destruction still
        // run.
        m_stopping = true;
    }
    m_queued.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

void DbTasks::run(const std::function<void(db::Connection &)> &task)
{
    Task t;
    t.task = &task;
    std::unique_lock<std::mutex> lock(m_lock);
    m_queue.push_back(&t);
    m_queued.notify_one();
    // The lock is released while waiting, which lets a worker take the task.
    t.finished.wait(lock, [&] { return t.done; });
    if (t.error)
        std::rethrow_exception(t.error);
}

void DbTasks::work()
{
    std::unique_ptr<db::Connection> connection;
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_queued.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return;   // stopping, nothing left
        Task *t = m_queue.front();
        m_queue.pop_front();
        // The task runs without the lock, so other workers and callers proceed in parallel.
        lock.unlock();
        try {
            if (!connection || !connection->isOpen()) {
                connection = std::make_unique<db::Connection>();
                connection->open(m_connectionString);
            }
            (*t->task)(*connection);
        } catch (...) {
            // Caught on the worker and rethrown by run in the caller's thread.
            t->error = std::current_exception();
            connection.reset();   // opened anew for the next task
        }
        lock.lock();
        // done is set under the lock that the waiting predicate in run reads it with.
        t->done = true;
        t->finished.notify_all();
    }
}

} // namespace web
