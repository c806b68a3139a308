/*
 * Holds the definitions of the five code tables and the statements an editor runs on one of them.
 * definitions() follows the order of CodeTableKind, and codeTableDefinition indexes into it.
 * CodeTableStore builds its SQL from the definition's table and column names and binds every
 * value. Both ways of adding go through insertIfAbsent: addGenerated numbers from the highest 流水号
 * and steps past codes already taken, and addTyped tries once with 流水号 0. Changes and deletes
 * address a row by its ID.
 */
#include "editors/CodeTableStore.h"

#include "db/Sql.h"
#include "db/Values.h"
#include "login/LoginState.h"

#include <QDateTime>

namespace editors {

namespace {
CodeTableDefinition def(const char *window, const char *caption, const char *table, const char *code,
                        const char *name, const char *listLabel, const char *codeLabel, const char *nameLabel)
{
    return {QString::fromUtf8(window),    QString::fromUtf8(caption),   QString::fromUtf8(table),
            QString::fromUtf8(code),      QString::fromUtf8(name),      QString::fromUtf8(listLabel),
            QString::fromUtf8(codeLabel), QString::fromUtf8(nameLabel)};
}

const QList<CodeTableDefinition> &definitions()
{
    // in the order of CodeTableKind
    static const QList<CodeTableDefinition> defs{
        def("frm项目分类设置", "项目分类设置", "运营_项目分类设置", "分类编号", "分类名称", "项目分类列表", "分类编号", "分类名称"),
        def("frm服务性质设置", "服务性质设置", "运营_服务性质设置", "性质编号", "服务名称", "服务性质列表", "服务编号", "服务名称"),
        def("frm业主性质设置", "业主性质设置", "运营_业主方性质设置", "性质编号", "业主性质", "业主性质列表", "性质编号", "业主性质"),
        def("frm所属区域设置", "所属区域设置", "运营_区域设置", "区域编号", "区域名称", "所属区域列表", "区域编号", "区域名称"),
        def("frm园区性质设置", "园区性质设置", "运营_园区性质设置", "园区编号", "园区性质", "园区性质列表", "园区编号", "园区性质"),
    };
    return defs;
}

// A text value as bound: never NULL, since the SQL driver binds a null QString as NULL and an empty
// code, or a blank remark written by a change, must stay an empty text.
QVariant boundText(const QString &s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

} // namespace

const CodeTableDefinition &codeTableDefinition(CodeTableKind kind)
{
    return definitions().at(int(kind));
}

QList<CodeTableKind> codeTableKinds()
{
    return {CodeTableKind::ProjectCategory, CodeTableKind::ServiceNature, CodeTableKind::OwnerNature,
            CodeTableKind::Region, CodeTableKind::ParkNature};
}

QString entryCode(const QString &entryText)
{
    const int blank = entryText.indexOf(QLatin1Char(' '));
    // For example, "12 办公" gives "12", and a text with no blank is returned whole.
    return blank < 0 ? entryText : entryText.left(blank);
}

bool holdsBlank(const QString &code)
{
    // Any Unicode whitespace counts, not only ' ', and an empty code holds none.
    for (const QChar ch : code)
        if (ch.isSpace())
            return true;
    return false;
}

CodeTableStore::CodeTableStore(const CodeTableDefinition &definition, db::Connection *connection)
    : m_def(definition), m_connection(connection)
{
}

db::Connection &CodeTableStore::connection() const
{
    return m_connection ? *m_connection : db::MainConnection();
}

QStringList CodeTableStore::entries() const
{
    // Ordering by length first puts "9" before "10", which a plain text order would reverse.
    db::Query q(connection(), QStringLiteral("Select * ") + QStringLiteral(" From ") + m_def.table + QStringLiteral(" ")
                + QStringLiteral(" Order By Len(") + m_def.codeColumn + QStringLiteral("), ") + m_def.codeColumn);
    QStringList list;
    list.reserve(q.size());
    while (q.next())
        list << db::trimmedCode(q.text(m_def.codeColumn)) + QLatin1Char(' ') + q.text(m_def.nameColumn);
    return list;
}

std::optional<CodeTableRow> CodeTableStore::find(const QString &code) const
{
    db::Query q(connection(),
                QStringLiteral("Select * ") + QStringLiteral(" From ") + m_def.table + QStringLiteral(" Where ")
                    + m_def.codeColumn + QStringLiteral(" = ?"),
                {boundText(code)});
    if (!q.next())
        return std::nullopt;
    // storedName keeps the name column's value as read, next to the trimmed text, for the
    // comparison in change().
    return CodeTableRow{q.value(QStringLiteral("ID")), db::trimmedCode(q.text(m_def.codeColumn)), q.text(m_def.nameColumn),
                        q.value(QStringLiteral("备注")), q.value(m_def.nameColumn)};
}

bool CodeTableStore::insertIfAbsent(const QString &code, const QString &name, const QVariant &remark,
                                    qint64 serial) const
{
    db::Connection &c = connection();
    // on the server the range lock keeps the code free until the transaction ends
    const QString hint = c.backend() == db::Backend::SqlServer ? QStringLiteral(" With (UpdLock, HoldLock)") : QString();
    // The free-code check and the insert are one statement, with the code bound twice. written is
    // 0 when the code is already taken, so no separate select can race the insert.
    const int written = db::execute(
        c,
        QStringLiteral("Insert Into ") + m_def.table + QStringLiteral(" (") + m_def.codeColumn + QStringLiteral(", ")
            + m_def.nameColumn + QStringLiteral(", 备注, 流水号, CzyDH, updatedate)")
            + QStringLiteral(" Select ?, ?, ?, ?, ?, ?") + QStringLiteral(" Where Not Exists (Select * From ")
            + m_def.table + hint + QStringLiteral(" Where ") + m_def.codeColumn + QStringLiteral(" = ?)"),
        {boundText(code), boundText(name), remark, serial, login::loginState().EmployeeNo,
         QDateTime::currentDateTime(), boundText(code)});
    return written > 0;
}

GeneratedCode CodeTableStore::addGenerated(const QString &name, const QVariant &remark) const
{
    db::Connection &c = connection();
    db::Transaction t(c);
    const QString hint = c.backend() == db::Backend::SqlServer ? QStringLiteral(" With (UpdLock, HoldLock)") : QString();
    const QVariant lsh =
        db::scalar(c, QStringLiteral("SELECT Max(流水号) As LSH") + QStringLiteral(" From ") + m_def.table + hint);
    GeneratedCode g;
    // An empty table has a NULL maximum, so the first code is "001". A maximum of 41 gives 42 and
    // "042".
    g.serial = lsh.isNull() ? 1 : lsh.toLongLong() + 1;
    g.code = formatSerial(g.serial);
    // typed codes store 流水号 0, so a typed "005" is only met here, when the series reaches it
    while (!insertIfAbsent(g.code, name, remark, g.serial)) {
        ++g.serial;
        g.code = formatSerial(g.serial);
    }
    t.commit();
    return g;
}

bool CodeTableStore::addTyped(const QString &code, const QString &name, const QVariant &remark) const
{
    db::Transaction t(connection());
    if (!insertIfAbsent(code, name, remark, 0))
        return false;
    t.commit();
    return true;
}

void CodeTableStore::change(const CodeTableRow &original, const QString &name, const QString &remark) const
{
    // Each column is passed with its new value and its value as read, so updateRow works against
    // the row as the editor showed it.
    db::updateRow(connection(), m_def.table, QStringLiteral("ID"), original.id,
                  {{m_def.nameColumn, boundText(name), original.storedName},
                   {QStringLiteral("备注"), boundText(remark), original.remark}});
}

void CodeTableStore::remove(const CodeTableRow &row) const
{
    db::execute(connection(),
                QStringLiteral("Delete From ") + m_def.table + QStringLiteral(" Where ") + QStringLiteral("ID")
                    + QStringLiteral(" = ?"),
                {row.id});
}

QString CodeTableStore::formatSerial(qint64 n)
{
    // The number is zero-padded to at least three digits: 7 gives "007", while 1234 stays "1234".
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

} // namespace editors
