/*
 * Runs the set editor's statements against the billing database: it lists the charge items still
 * in use, and lists, adds and removes the members of one charge-item set. Each statement goes
 * through connection(), which is the given connection or MainConnection. Each set name passes
 * table() first, so a name outside setNames() throws a DbError before any SQL is built. Adding a
 * member checks for the code and inserts it inside one transaction.
 */
#include "editors/ChargeItemSetStore.h"

#include "db/Schema.h"
#include "db/Sql.h"
#include "db/Values.h"
#include "login/LoginState.h"

#include <QDateTime>

namespace editors {

namespace {
// Each row becomes "DH XM" with the code trimmed by db::trimmedCode. The list keeps the query's
// order, and a query with no rows gives an empty list.
QStringList entryTexts(db::Query &q)
{
    QStringList list;
    list.reserve(q.size());
    while (q.next())
        list << db::trimmedCode(q.text(QStringLiteral("DH"))) + QLatin1Char(' ') + q.text(QStringLiteral("XM"));
    return list;
}

// The SQL driver binds a null QString as NULL; an empty piece of an entry is an empty text.
QVariant boundText(const QString &s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}
} // namespace

QStringList ChargeItemSetStore::setNames()
{
    return db::chargeItemSetNames();
}

QString ChargeItemSetStore::table(const QString &setName)
{
    if (!setNames().contains(setName))
        throw db::DbError(db::DbError::Unknown, QStringLiteral("未知的收费项目集合：") + setName);
    return db::chargeItemSetTable(setName);
}

QStringList ChargeItemSetStore::chargeItems() const
{
    db::Query q(connection(), QStringLiteral("Select *") + QStringLiteral(" From setupsfxm") + QStringLiteral(" Where 终止日期 is null")
                + QStringLiteral(" Order by len(dh),dh"));
    return entryTexts(q);
}

QStringList ChargeItemSetStore::members(const QString &setName) const
{
    db::Query q(connection(), QStringLiteral("Select *") + QStringLiteral(" From ") + table(setName)
                + QStringLiteral(" Order By  Len(DH), DH"));
    return entryTexts(q);
}

db::Connection &ChargeItemSetStore::connection() const
{
    return m_connection ? *m_connection : db::MainConnection();
}

bool ChargeItemSetStore::addMember(const QString &setName, const QString &code, const QString &name) const
{
    const QString t = table(setName);
    db::Connection &c = connection();
    db::Transaction tx(c);
    // on the server the range lock keeps the code out of the set for others until the commit
    const QString hint = c.backend() == db::Backend::SqlServer ? QStringLiteral(" With (UpdLock, HoldLock)") : QString();
    // With the lock hint on SQL Server, this select also holds the code's key range until
    // tx.commit(). A second operator adding the same code waits here, then finds the row and gets
    // false.
    db::Query present(c, QStringLiteral("Select *") + QStringLiteral(" From ") + t + hint + QStringLiteral(" Where DH = ?"),
                      {boundText(code)});
    // Returning here skips tx.commit(); nothing has been written by this call.
    if (!present.isEmpty())
        return false;
    db::insertRow(c, t, QStringLiteral("ID"),
                  {{QStringLiteral("DH"), boundText(code)},
                   {QStringLiteral("XM"), boundText(name)},
                   {QStringLiteral("CzyDH"), login::loginState().EmployeeNo},
                   {QStringLiteral("updatedate"), QDateTime::currentDateTime()}});
    tx.commit();
    return true;
}

void ChargeItemSetStore::removeMember(const QString &setName, const QString &code) const
{
    // Deletes every row of the set with this code; an absent code deletes nothing, and the caller
    // is not told.
    db::execute(connection(), QStringLiteral("Delete From ") + table(setName) + QStringLiteral(" Where DH = ?"), {boundText(code)});
}

} // namespace editors
