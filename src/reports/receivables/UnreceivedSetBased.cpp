#include "reports/receivables/UnreceivedSetBased.h"

#include "db/Dialect.h"
#include "db/Sql.h"

#include <QHash>
#include <QSet>

namespace reports {

namespace {

// What the statements found for one project.
struct CustomerFigures {
    QString customer;
    QVariantList sums;   // the category figures, then the ageing figures, as ageingFigures() orders them
};

struct ProjectFigures {
    bool hasOperationsData = false;
    bool named = false;   // has a row in 设置管理处
    QString name, state;
    QVector<CustomerFigures> customers;   // in the order of 对方单位
};

QList<QStringList> chunksOf(const QStringList &codes, int size)
{
    QList<QStringList> out;
    for (int i = 0; i < codes.size(); i += size)
        out << codes.mid(i, size);
    return out;
}

QString inList(const QStringList &codes)
{
    return QStringLiteral(" In (") + db::placeholders(int(codes.size())) + QStringLiteral(")");
}

// Every figure of every customer of the projects' property contracts. The inner select marks each
// unpaid billing line with the sets its charge item belongs to (SQL Server allows no sub-query inside
// an aggregate); the outer one sums the marked lines per figure. A customer without unpaid lines
// keeps its row through the left join, with NULL sums. NULL and '' are one nameless customer; names
// that differ only in letter case or trailing blanks are one customer, as the per-figure run's
// "对方单位 = ?" finds them ("Collate Database_Default" gives the Coalesce the column's rules).
db::Query figuresOf(db::Connection &c, const QStringList &codes, const CutOff &cut)
{
    const QVector<ChargeCategory> &categories = chargeCategories();
    QString inner = QStringLiteral("Select 合同信息.区域代号, Coalesce(合同信息.对方单位, '') Collate Database_Default As 客户, WYZJ.ZJ_CNY, WYZJ.ZJ_JE");
    for (int i = 0; i < categories.size(); ++i)
        inner += QStringLiteral(", Case When WYZJ.ZJ_LX In (Select DH") + categories.at(i).setPiece +
                 QStringLiteral(") Then 1 Else 0 End As 在集合%1").arg(i);
    inner += QStringLiteral(" From 合同信息") +
             QStringLiteral(" Inner Join 合同类型 On 合同信息.合同类型 = 合同类型.合同类型编号") +
             QStringLiteral(" Left Join WYZJ On WYZJ.合同编号 = 合同信息.合同编号 And WYZJ.ZJ_SKRQ Is Null") +
             QStringLiteral(" Where 合同信息.合同类型 = '01'") +
             QStringLiteral(" And (合同状态 = '履行中' Or 合同状态 = '已中止')") +
             QStringLiteral(" And 合同信息.区域代号") + inList(codes);

    QString sql = QStringLiteral("Select 区域代号, 客户");
    QVariantList params;
    for (int i = 0; i < categories.size(); ++i) {
        sql += QStringLiteral(", SUM(Case When 在集合%1 = 1 And ZJ_CNY <= ? Then ZJ_JE End) As ").arg(i) +
               categories.at(i).alias;
        params << cut.key();
    }
    const int property = 0;   // the property fee is the first category
    for (const AgeingFigure &f : ageingFigures(cut)) {
        const SqlPiece condition = ageingCondition(f.group, cut);
        sql += QStringLiteral(", SUM(Case When 在集合%1 = 1").arg(property) + condition.text +
               QStringLiteral(" Then ZJ_JE End) As ") + f.alias;
        params += condition.params;
    }
    sql += QStringLiteral(" From (") + inner + QStringLiteral(") As 行") +
           QStringLiteral(" Group By 区域代号, 客户") + QStringLiteral(" Order By 区域代号, 客户");
    return db::Query(c, sql, params + db::toVariantList(codes));
}

// Keyed by db::serverTextKey(): a project's rows carry its code as each table spells it (区域代号
// "p1 " for the project "P1"), and the database matched them as the server does.
QHash<QString, ProjectFigures> figuresByProject(db::Connection &c, const QStringList &projectCodes, const CutOff &cut,
                                                int codesPerStatement)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString &code : projectCodes)
        if (!seen.contains(db::serverTextKey(code))) {
            seen.insert(db::serverTextKey(code));
            unique << code;
        }

    QHash<QString, ProjectFigures> projects;
    for (const QStringList &codes : chunksOf(unique, qMax(1, codesPerStatement))) {
        const db::Query ops(c, QStringLiteral("Select Distinct 管理处代号 From 运营_项目信息表 Where 管理处代号") + inList(codes),
                            db::toVariantList(codes));
        for (const QVariantList &r : ops.rows())
            projects[db::serverTextKey(r.at(0).toString())].hasOperationsData = true;

        // a code entered twice in 设置管理处 keeps its first name
        const db::Query names(c,
                              QStringLiteral("Select GYD_DH, GYD_Name, 运营状态 From 设置管理处 Where GYD_DH") +
                                  inList(codes) + QStringLiteral(" Order By GYD_ID"),
                              db::toVariantList(codes));
        for (const QVariantList &r : names.rows()) {
            ProjectFigures &p = projects[db::serverTextKey(r.at(0).toString())];
            if (p.named)
                continue;
            p.named = true;
            p.name = r.at(1).toString();
            p.state = r.at(2).toString();
        }

        const db::Query figures = figuresOf(c, codes, cut);
        for (const QVariantList &r : figures.rows())
            projects[db::serverTextKey(r.at(0).toString())].customers.append({r.at(1).toString(), r.mid(2)});
    }
    return projects;
}

} // namespace

void runSetBased(db::Connection &c, const QStringList &projectCodes, const CutOff &cut, ui::GridData &grid,
                 int codesPerStatement)
{
    const QHash<QString, ProjectFigures> projects = figuresByProject(c, projectCodes, cut, codesPerStatement);
    const QVector<ChargeCategory> &categories = chargeCategories();
    const QVector<AgeingFigure> ageing = ageingFigures(cut);
    // the rows carrying each code, for its subtotal (a code listed twice sums both listings)
    QHash<QString, QVector<int>> rowsOf;
    for (const QString &code : projectCodes) {
        const auto it = projects.constFind(db::serverTextKey(code));
        if (it == projects.cend() || !it->hasOperationsData || !it->named || it->customers.isEmpty())
            continue;
        QVector<int> &rows = rowsOf[code];
        for (const CustomerFigures &customer : it->customers) {
            const int r = appendCustomerRow(grid, it->name, it->state, customer.customer, code);
            rows << r;
            int i = 0;
            for (const ChargeCategory &cat : categories)
                grid.setText(r, cat.column, figureText(customer.sums.at(i++)));
            for (const AgeingFigure &f : ageing)
                grid.setText(r, f.column, figureText(customer.sums.at(i++)));
            sumCustomerRow(grid, r);
        }
        appendSubtotal(grid, rows);
    }
    appendGrandTotal(grid);
}

} // namespace reports
