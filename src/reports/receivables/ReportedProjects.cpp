/*
 * Picks the reported projects from a ticked list and gives the shared From/Where text over the
 * property-fee billing lines. reportedProjects first drops codes that the server key finds equal.
 * It then runs three statements per slice of codes and gathers their answers in sets and a map
 * keyed by the server key. Finally it keeps, in the given order, the codes that all three
 * statements answered for.
 */
#include "reports/receivables/ReportedProjects.h"

#include "db/Dialect.h"
#include "db/Sql.h"

#include <QHash>
#include <QSet>

namespace reports {

namespace {
QString inList(const QStringList &codes)
{
    // Gives " In (" plus db::placeholders for the code count plus ")". The caller binds the
    // slice's codes in the same order.
    return QStringLiteral(" In (") + db::placeholders(int(codes.size())) + QStringLiteral(")");
}
} // namespace

QVector<ReportedProject> reportedProjects(db::Connection &c, const QStringList &projectCodes)
{
    QStringList unique;
    QSet<QString> seen;
    // The first spelling of a code wins; a later code that the server key makes equal is dropped.
    for (const QString &code : projectCodes)
        if (!seen.contains(db::serverTextKey(code))) {
            seen.insert(db::serverTextKey(code));
            unique << code;
        }

    QSet<QString> operations, contracts;
    QHash<QString, ReportedProject> named;
    for (const QStringList &slice : db::inListSlices(unique)) {
        if (slice.isEmpty())
            continue;
        const QVariantList values = db::toVariantList(slice);
        const db::Query ops(c, QStringLiteral("Select Distinct 管理处代号 From 运营_项目信息表 Where 管理处代号") + inList(slice),
                            values);
        for (const QVariantList &r : ops.rows())
            operations.insert(db::serverTextKey(r.at(0).toString()));
        const db::Query names(c,
                              QStringLiteral("Select GYD_DH, GYD_Name, 运营状态 From 设置管理处 Where GYD_DH") + inList(slice) +
                                  QStringLiteral(" Order By GYD_ID"),
                              values);
        for (const QVariantList &r : names.rows()) {
            const QString key = db::serverTextKey(r.at(0).toString());
            // Where the names statement returns a code more than once, the row that sorts first by
            // GYD_ID is kept.
            if (!named.contains(key))
                named.insert(key, {QString(), r.at(1).toString(), r.at(2).toString()});
        }
        const db::Query property(c,
                                 QStringLiteral("Select Distinct 合同信息.区域代号 From 合同信息") +
                                     QStringLiteral(" Inner Join 合同类型 On 合同信息.合同类型 = 合同类型.合同类型编号") +
                                     QStringLiteral(" Where 合同信息.合同类型 = '01'") +
                                     QStringLiteral(" And (合同状态 = '履行中' Or 合同状态 = '已中止')") +
                                     QStringLiteral(" And 合同信息.区域代号") + inList(slice),
                                 values);
        for (const QVariantList &r : property.rows())
            contracts.insert(db::serverTextKey(r.at(0).toString()));
    }

    QVector<ReportedProject> out;
    for (const QString &code : unique) {
        const QString key = db::serverTextKey(code);
        // A code is left out when it lacks any one of these: operations data, a 设置管理处 row, or a
        // running or suspended property contract.
        if (!operations.contains(key) || !contracts.contains(key) || !named.contains(key))
            continue;
        ReportedProject p = named.value(key);
        // The name and state come from 设置管理处, while the code is kept as the caller spelled it.
        p.code = code;
        out << p;
    }
    return out;
}

QString propertyFeeLinesFrom()
{
    return QStringLiteral(" From 合同信息") +
           QStringLiteral(" Inner Join 合同类型 On 合同信息.合同类型 = 合同类型.合同类型编号") +
           QStringLiteral(" Inner Join WYZJ On WYZJ.合同编号 = 合同信息.合同编号") +
           QStringLiteral(" Where 合同信息.合同类型 = '01'") +
           QStringLiteral(" And (合同状态 = '履行中' Or 合同状态 = '已中止')") +
           QStringLiteral(" And WYZJ.ZJ_LX In (Select DH From 运营_物业费集合)");
}

} // namespace reports
