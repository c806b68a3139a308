#pragma once
// The wait cursor while a window writes: a write may wait for a lock another user holds (up to
// db::lockTimeoutMs()), and the window must not look frozen meanwhile. Kept round the statements
// only, never round a message box.
#include <QApplication>
#include <QCursor>

#include <utility>

namespace ui {

class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Runs f under the wait cursor and gives back what it gives; an exception passes through with the
// cursor restored.
template <class F>
auto whileBusy(F &&f) -> decltype(f())
{
    const BusyCursor busy;
    return std::forward<F>(f)();
}

} // namespace ui
