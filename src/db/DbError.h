#pragma once
#include <QString>
#include <stdexcept>

namespace db {

// A failed statement or connection: the number and description that the windows show.
class DbError : public std::runtime_error {
public:
    DbError(int number, const QString &description)
        : std::runtime_error(description.toStdString()), m_number(number), m_description(description) {}
    int number() const { return m_number; }
    const QString &description() const { return m_description; }

    // Numbers of the errors raised by this layer itself (ADO's numbers where ADO has one).
    static constexpr int NotOpen = 3704;                   // operation on a closed connection
    static constexpr int RowChanged = -2147217864;         // optimistic update found the row changed or gone
    static constexpr int Unknown = -2147467259;            // generic failure without a native code
    static constexpr int TooManyParameters = 8003;         // SQL Server's number for the same refusal
    // A lock another connection holds outlasted the wait: the server's lock time-out (Msg 1222), the
    // embedded database's SQLITE_BUSY and SQLITE_LOCKED (which no server message shares: the
    // server's own numbers start at 21).
    static constexpr int LockTimeout = 1222;
    static constexpr int SqliteBusy = 5;
    static constexpr int SqliteLocked = 6;

    // The record (or the table) is held by another user: the statement waited for the lock in vain
    // and nothing was written.
    bool heldByAnotherUser() const
    {
        return m_number == LockTimeout || m_number == SqliteBusy || m_number == SqliteLocked;
    }

private:
    int m_number;
    QString m_description;
};

} // namespace db
