/*
 * Lists the unpaid billing lines behind one figure of the receivables grid. drillDownTarget
 * decides from the clicked cell whether a drill-down applies and what it names.
 * unreceivedDrillDown builds an empty detail grid and hands the target to UnreceivedDetail. Its
 * two Show methods each build a condition and let fill run the statement and write the lines and
 * their 合计 row.
 */
#include "reports/receivables/UnreceivedDetail.h"

#include "db/Sql.h"
#include "db/Values.h"

namespace reports {

namespace {

const char *const kDetailLayout = "<序 |<客户名称      |<合同编号      |<合同名称      |<座落      |>面积      |<起租日期    "
                                  "|<终止日期    |<收费项目      |<应收年月  |>应收金额      |";

const QString kPropertySet = QStringLiteral(" From 运营_物业费集合");

QString dateText(const QVariant &v)
{
    const QDate d = db::toDate(v);
    // An empty or unreadable date becomes an empty cell.
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString numberText(const QVariant &v, QString (*format)(double))
{
    // A NULL value stays an empty cell rather than a formatted zero. The caller picks the
    // precision: format4 for the area, format2 for amounts.
    return v.isNull() ? QString() : format(v.toDouble());
}

} // namespace

QString unreceivedDetailLayout()
{
    return QString::fromUtf8(kDetailLayout);
}

ui::GridData unreceivedDetailHeaderGrid(const TextWidth &width)
{
    return gridFromLayout(unreceivedDetailLayout(), width);
}

bool offersDrillDown(int column)
{
    // Three runs of columns: the seven categories, the three month groups and the three year
    // groups. The 合计 columns between them are left out.
    return (column >= UnrecCol::PropertyFee && column <= UnrecCol::Vacancy) ||
           (column >= UnrecCol::Month1 && column <= UnrecCol::Month3Plus) ||
           (column >= UnrecCol::Year1 && column <= UnrecCol::Year3Plus);
}

std::optional<DrillDown> drillDownForTitle(const QString &title)
{
    // Category titles are tried first. A category title drills into its own set with no ageing
    // group, so 物业费 lists every unpaid property line up to the cut-off.
    for (const ChargeCategory &cat : chargeCategories())
        if (cat.title == title)
            return DrillDown{cat.setPiece, std::nullopt};
    static const struct {
        const char *title;
        AgeingGroup group;
    } groups[] = {{"1个月", AgeingGroup::Month1},  {"2个月", AgeingGroup::Month2},  {"3个月以上", AgeingGroup::Month3Plus},
                  {"账龄1年", AgeingGroup::Year1}, {"账龄2年", AgeingGroup::Year2}, {"账龄3年以上", AgeingGroup::Year3Plus}};
    for (const auto &g : groups)
        if (title == QString::fromUtf8(g.title))
            return DrillDown{kPropertySet, g.group};
    // Any other title, such as 合计 or 总计, offers no drill-down.
    return std::nullopt;
}

int UnreceivedDetail::ShowItemDetail(db::Connection &c, ui::GridData &grid, const QString &projectCode,
                                     const QString &customer, const QString &setQuery, const CutOff &cut) const
{
    // Lists the set's unpaid lines billed up to the cut-off month; e.g. ZJ_CNY <= '202405' for a
    // May 2024 cut-off.
    return fill(c, grid, projectCode, customer,
                {QStringLiteral(" And ZJ_CNY <= ?") + QStringLiteral(" And ZJ_LX In (") + setQuery + QStringLiteral(")") +
                     QStringLiteral(" And ZJ_SKRQ Is Null "),
                 {cut.key()}});
}

int UnreceivedDetail::ShowAgeingDetail(db::Connection &c, ui::GridData &grid, const QString &projectCode,
                                       const QString &customer, const QString &setQuery, AgeingGroup group,
                                       const CutOff &cut) const
{
    // The group's month or year range for this cut-off. The set and unpaid conditions are placed
    // before it in the statement.
    const SqlPiece condition = ageingCondition(group, cut);
    return fill(c, grid, projectCode, customer,
                {QStringLiteral(" And ZJ_LX In (") + setQuery + QStringLiteral(")") +
                     QStringLiteral(" And ZJ_SKRQ Is Null ") + condition.text,
                 condition.params});
}

int UnreceivedDetail::fill(db::Connection &c, ui::GridData &grid, const QString &projectCode, const QString &customer,
                           const SqlPiece &conditions) const
{
    const SqlPiece from = propertyContractsOf(projectCode);
    const SqlPiece who = customerCondition(customer);
    const QString inner = QStringLiteral("Select 合同信息.合同编号") + from.text + who.text;
    const QString sql = QStringLiteral("Select WYZJ.ZJ_CNY, WYZJ.ZJ_JE, 合同信息.*, SETUPSFXM.XM") +
                        QStringLiteral(" From WYZJ") +
                        QStringLiteral(" Inner Join 合同信息 On WYZJ.合同编号 = 合同信息.合同编号") +
                        QStringLiteral(" Inner Join setupsfxm On WYZJ.ZJ_LX = SETUPSFXM.DH") +
                        QStringLiteral(" Where WYZJ.合同编号 in (") + inner + QStringLiteral(")") + conditions.text +
                        QStringLiteral(" Order By 合同信息.合同编号, ZJ_CNY");
    // Bound values follow the order of their ? marks in the text: the project code, then the
    // customer (absent for a nameless one), then the conditions' values.
    db::Query q(c, sql, from.params + who.params + conditions.params);

    // Drops the earlier lines while keeping the header rows.
    grid.setRows(grid.fixedRows());
    double total = 0;
    int lines = 0;
    while (q.next()) {
        const int r = grid.addRow();
        ++lines;
        // The serial is the grid row index, counted from the grid's first row including the
        // header.
        grid.setText(r, DetailCol::Serial, QString::number(r));
        grid.setText(r, DetailCol::Customer, q.text(QStringLiteral("对方单位")));
        grid.setText(r, DetailCol::Contract, q.text(QStringLiteral("合同编号")));
        grid.setText(r, DetailCol::ContractName, q.text(QStringLiteral("合同名称")));
        grid.setText(r, DetailCol::Location, q.text(QStringLiteral("座落")));
        grid.setText(r, DetailCol::Area, numberText(q.value(QStringLiteral("面积")), db::format4));
        grid.setText(r, DetailCol::Start, dateText(q.value(QStringLiteral("起租日期"))));
        grid.setText(r, DetailCol::End, dateText(q.value(QStringLiteral("终止日期"))));
        grid.setText(r, DetailCol::ChargeItem, q.text(QStringLiteral("XM")));
        grid.setText(r, DetailCol::Month, q.text(QStringLiteral("ZJ_CNY")));
        grid.setText(r, DetailCol::Amount, numberText(q.value(QStringLiteral("ZJ_JE")), db::format2));
        // The total adds the amounts as written, already rounded to two places, so it matches the
        // sum of the visible cells.
        total += db::cellNumber(grid.text(r, DetailCol::Amount));
        growColumnsToFit(grid, r, m_width);
    }
    // An empty list gets no 合计 row, and the count returned never includes that row.
    if (lines > 0) {
        const int t = grid.addRow();
        grid.setText(t, DetailCol::Customer, QStringLiteral("合计"));
        grid.setText(t, DetailCol::Amount, db::format2(total));
        growColumnsToFit(grid, t, m_width);
    }
    return lines;
}

std::optional<DrillDownTarget> drillDownTarget(const ui::GridData &grid, int row, int col)
{
    // Header rows and cells outside the grid never drill down.
    if (row < kUnreceivedHeaderRows || row >= grid.rows() || col < 0 || col >= grid.cols())
        return std::nullopt;
    if (db::cellNumber(grid.text(row, col)) == 0 || isSubtotalRow(grid, row) || isGrandTotalRow(grid, row))
        return std::nullopt;
    // The title comes from header row 1, where each column has its own title; row 0 holds the
    // merged group titles.
    const QString title = grid.text(1, col);
    const std::optional<DrillDown> drill = drillDownForTitle(title);
    // Both the title and the column range must agree, so a title that matches outside those
    // columns offers nothing.
    if (!drill || !offersDrillDown(col))
        return std::nullopt;
    return DrillDownTarget{grid.text(row, UnrecCol::ProjectCode), grid.text(row, UnrecCol::Customer), title, *drill};
}

std::optional<ui::GridData> unreceivedDrillDown(db::Connection &c, const ui::GridData &grid, int row, int col,
                                                const CutOff &cut)
{
    const std::optional<DrillDownTarget> t = drillDownTarget(grid, row, col);
    if (!t)
        return std::nullopt;
    const TextWidth width = fontTextWidth(reportFont());
    ui::GridData lines = unreceivedDetailHeaderGrid(width);
    const UnreceivedDetail detail(width);
    // E.g. the property set becomes "Select DH From 运营_物业费集合", which is used as an In subquery.
    const QString setQuery = QStringLiteral("Select DH") + t->drill.setPiece;
    if (t->drill.group)
        detail.ShowAgeingDetail(c, lines, t->project, t->customer, setQuery, *t->drill.group, cut);
    else
        detail.ShowItemDetail(c, lines, t->project, t->customer, setQuery, cut);
    return lines;
}

} // namespace reports
