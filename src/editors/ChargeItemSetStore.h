#pragma once
// The charge items of the billing system and the seven charge-item sets: every statement of the
// set editor. No widgets here.
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace editors {

class ChargeItemSetStore {
public:
    // On the given connection (not owned), or on MainConnection when none is given.
    explicit ChargeItemSetStore(db::Connection *connection = nullptr) : m_connection(connection) {}

    // The set names, in the order the editor offers them.
    static QStringList setNames();

    // "DH XM" texts of the charge items in use, shorter codes first, then by code.
    QStringList chargeItems() const;
    // "DH XM" texts of the members of a set, in the same order.
    QStringList members(const QString &setName) const;
    // Adds the item with the operator and the time of writing; false (nothing written) when the
    // code is already in the set. The check and the insert are one transaction, so that two
    // operators adding the same item at once leave it in the set once.
    bool addMember(const QString &setName, const QString &code, const QString &name) const;
    void removeMember(const QString &setName, const QString &code) const;

private:
    db::Connection &connection() const;
    db::Connection *m_connection = nullptr;
    // The set's table; only the known set names become part of a statement.
    static QString table(const QString &setName);
};

} // namespace editors
