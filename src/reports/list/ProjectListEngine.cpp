#include "reports/list/ProjectListEngine.h"

#include "db/Sql.h"
#include "db/Values.h"
#include "operations/ContractValidity.h"

#include <QHash>
#include <QSet>

#include <cstdio>

namespace reports {

namespace {

const char *const kHeadersBefore =
    "<序  |<项目名称    |<项目分类    |<项目经理    |";
const char *const kMasterContract = "<大合同名称    |";
const char *const kHeadersAfter =
    "<合同开始日期  |<合同截止日期  |<合同有效期  |<服务性质    |<项目地址    |<业主方性质  |<业主方名称  |<所属区域  "
    "|<园区性质  |>建筑面积    |>可租面积    |>已租面积    |>空置面积    |>酬金(合同金额)  |>物业费单价  |>客户数量  "
    "|>利润/结余    |";

// The name part of a stored "code name" entry: the second blank-separated element. A text without
// a blank is shown whole.
QString entryName(const QString &stored)
{
    const int first = stored.indexOf(QLatin1Char(' '));
    if (first < 0)
        return stored;
    const int second = stored.indexOf(QLatin1Char(' '), first + 1);
    return stored.mid(first + 1, second < 0 ? -1 : second - first - 1);
}

QString dateText(const QVariant &v)
{
    const QDate d = db::toDate(v);
    if (!d.isValid())
        return QString();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return QString::fromLatin1(buf);
}

QString numberText(const db::Query &q, int column, QString (*format)(double))
{
    const QVariant v = q.value(column);
    return v.isNull() ? QString() : format(v.toDouble());
}

// Summed columns and how their totals are written.
struct SumColumn {
    int col;
    QString (*format)(double);
};
QString format0(double v) { return QString::number(v, 'f', 0); }
const SumColumn kSums[] = {{ListCol::BuildingArea, db::format4}, {ListCol::LettableArea, db::format4},
                           {ListCol::LetArea, db::format4},      {ListCol::VacantArea, db::format4},
                           {ListCol::Amount, db::format2},       {ListCol::Customers, format0},
                           {ListCol::Profit, db::format2}};

} // namespace

QString projectListLoadLayout()
{
    return QString::fromUtf8(kHeadersBefore) + QString::fromUtf8(kHeadersAfter);
}

QString projectListRunLayout()
{
    return QString::fromUtf8(kHeadersBefore) + QString::fromUtf8(kMasterContract) + QString::fromUtf8(kHeadersAfter);
}

ui::GridData ProjectListEngine::loadGrid() const
{
    return gridFromLayout(projectListLoadLayout(), m_width);
}

ui::GridData ProjectListEngine::run(db::Connection &c, const QStringList &projectCodes, const QDate &today) const
{
    ui::GridData g = gridFromLayout(projectListRunLayout(), m_width);
    // A list longer than one statement may bind is matched in slices, and the rows then come from
    // the whole table in the database's own order, kept when their code was matched: the same rows
    // in the same order as the single statement gives.
    const bool sliced = db::inListSlices(projectCodes).size() > 1;
    QSet<QString> matched;
    if (sliced) {
        const QStringList texts =
            db::matchingTexts(c, QStringLiteral("设置管理处"), QStringLiteral("GYD_DH"), projectCodes);
        matched = QSet<QString>(texts.begin(), texts.end());
    }
    const QString sql = QStringLiteral("Select 运营_项目信息表.*, 设置管理处.GYD_Name , 设置管理处.GYD_DH") +
                        QStringLiteral(" From 运营_项目信息表") +
                        QStringLiteral(" Right Join 设置管理处 On 管理处代号 = GYD_DH") +
                        (sliced ? QStringLiteral(" Where 管理处分类 Is Not Null")
                                : QStringLiteral(" Where GYD_DH In (") + db::placeholders(int(projectCodes.size())) +
                                      QStringLiteral(")") + QStringLiteral(" And 管理处分类 Is Not Null")) +
                        QStringLiteral(" Order By 管理处分类, LEN(GYD_DH), GYD_DH ");
    db::Query q(c, sql, sliced ? QVariantList() : db::toVariantList(projectCodes));

    double sums[std::size(kSums)] = {};
    // each column found by its name once (kept per name literal), not once a cell
    QHash<const char *, int> columns;
    const auto at = [&](const char *name) {
        auto it = columns.find(name);
        if (it == columns.end()) {
            const int i = q.indexOf(QString::fromUtf8(name));
            if (i < 0)
                q.value(QString::fromUtf8(name));   // refused with the column's name, as a look-up by name is
            it = columns.insert(name, i);
        }
        return *it;
    };
    while (q.next()) {
        if (sliced && !matched.contains(q.text(at("GYD_DH"))))
            continue;
        const int r = g.addRow();
        auto set = [&](int col, const QString &text) { g.setText(r, col, text); };
        set(ListCol::Serial, QString::number(r));
        set(ListCol::Name, q.text(at("管理处名称")) + QLatin1Char('(') + q.text(at("运营状态")) +
                               QLatin1Char(')'));
        set(ListCol::Category, entryName(q.text(at("管理处分类"))));
        set(ListCol::Manager, q.text(at("项目经理")));
        set(ListCol::MasterContract, q.text(at("大合同名称")));
        set(ListCol::Start, dateText(q.value(at("合同开始日期"))));
        const QDate end = db::toDate(q.value(at("合同截止日期")));
        set(ListCol::End, dateText(end));
        if (end.isValid()) {
            const operations::Validity v = operations::ContractValidity(end, today);
            set(ListCol::Validity, v.text);
            g.setBackColor(r, ListCol::Validity, v.color);
        }
        set(ListCol::Service, entryName(q.text(at("服务性质"))));
        set(ListCol::Address, q.text(at("项目地址")));
        set(ListCol::OwnerKind, entryName(q.text(at("业主性质"))));
        set(ListCol::Owner, q.text(at("业主姓名")));
        set(ListCol::Region, entryName(q.text(at("所属区域"))));
        set(ListCol::Park, entryName(q.text(at("园区性质"))));
        set(ListCol::BuildingArea, numberText(q, at("建筑面积"), db::format4));
        set(ListCol::LettableArea, numberText(q, at("可租面积"), db::format4));
        set(ListCol::LetArea, numberText(q, at("已租面积"), db::format4));
        set(ListCol::VacantArea, numberText(q, at("空置面积"), db::format4));
        set(ListCol::Amount, numberText(q, at("合同金额"), db::format2));
        set(ListCol::UnitPrice, q.text(at("物业费单价字符")));
        set(ListCol::Customers, q.text(at("客户数量")));
        set(ListCol::Profit, numberText(q, at("利润结余"), db::format2));
        // totals are read back from the cells as written
        for (size_t i = 0; i < std::size(kSums); ++i)
            sums[i] += db::cellNumber(g.text(r, kSums[i].col));
        growColumnsToFit(g, r, m_width);
    }

    const int t = g.addRow();
    g.setText(t, ListCol::Name, QStringLiteral("合计"));
    for (size_t i = 0; i < std::size(kSums); ++i)
        if (sums[i] != 0)
            g.setText(t, kSums[i].col, kSums[i].format(sums[i]));
    growColumnsToFit(g, t, m_width);
    return g;
}

} // namespace reports
