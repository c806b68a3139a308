/*
 * Builds the receivables grid. It starts from a header grid of two title rows. Each project then
 * gets one row per customer, with sums of unpaid billing lines by charge category and by age,
 * followed by a 小计 row; a 合计 row closes the grid. UnreceivedEngine::run either hands the work to
 * the set-based path or walks the projects with an UnreceivedRun, which shares the connection,
 * cut-off and grid across its calls. The conditions, totals and row tests defined here are also
 * used by the detail and chart code, and totals are computed from the texts already written in the
 * grid.
 */
#include "reports/receivables/UnreceivedEngine.h"

#include "reports/receivables/UnreceivedSetBased.h"

#include "db/Dialect.h"
#include "db/Sql.h"
#include "db/Values.h"

#include <QSet>
#include <QRegularExpression>

#include <cmath>

namespace reports {

namespace {

// The group titles repeat once per column they cover; unreceivedHeaderGrid merges them across row
// 0.
const char *const kLayout =
    "序号|项目名称                    |客户名称                              |物业费        |水费          |电费          "
    "|增值服务费    |停车费(临停)  |停车费(月租)  |空置费        |总计          |账龄1年以内（本年度新产生）"
    "|账龄1年以内（本年度新产生）|账龄1年以内（本年度新产生）|账龄1年以内（本年度新产生）|账龄1年以上（历史欠费）"
    "|账龄1年以上（历史欠费）|账龄1年以上（历史欠费）|账龄1年以上（历史欠费）|";

// Row 1 titles, one per column in UnrecCol order. The drill-down matches a clicked column by these
// texts.
const char *const kRow1Titles[UnrecCol::Count] = {
    "序号", "项目名称", "客户名称", "物业费", "水费", "电费", "增值服务费", "停车费(临停)", "停车费(月租)", "空置费", "总计",
    "1个月", "2个月", "3个月以上", "合计", "账龄1年", "账龄2年", "账龄3年以上", "合计", ""};

// Set after the layout, these override the widths of the project, customer and figure columns.
constexpr int kNameWidth = 2800, kCustomerWidth = 3800, kFigureWidth = 1300;

const QString kPropertySet = QStringLiteral(" From 运营_物业费集合");
// Only property-fee lines use this tail: the 物业费 category and every ageing figure, which count
// property fees only.
const QString kPropertyTail = QStringLiteral(" And ZJ_SKRQ Is Null ");

// Which month groups the cut-off month fills (months compared as text), with the alias each
// statement reads its sum by.
struct AgeingFigureText {
    int column;
    const char *alias;
    AgeingGroup group;
};

// For cut-off "01" only Month1 is filled, for "02" only Month2, and from "03" on both Month2 and
// Month3Plus. The comparison is by text, which orders zero-padded months correctly, e.g. "10" >=
// "03".
QVector<AgeingFigureText> monthFigures(const QString &month)
{
    if (month == QLatin1String("01"))
        return {{UnrecCol::Month1, "一个月未收物业费", AgeingGroup::Month1}};
    if (month == QLatin1String("02"))
        return {{UnrecCol::Month2, "二个月未收物业费", AgeingGroup::Month2}};
    if (month >= QLatin1String("03"))
        return {{UnrecCol::Month2, "一个月未收物业费", AgeingGroup::Month2},
                {UnrecCol::Month3Plus, "三个月未收物业费", AgeingGroup::Month3Plus}};
    return {};
}

// The year groups are filled at every cut-off month.
const AgeingFigureText kYearFigures[] = {{UnrecCol::Year1, "一年未收物业费", AgeingGroup::Year1},
                                         {UnrecCol::Year2, "二年未收物业费", AgeingGroup::Year2},
                                         {UnrecCol::Year3Plus, "三年未收物业费", AgeingGroup::Year3Plus}};

// A figure cell read back as a number, as db::cellNumber reads it, but without building texts for
// the plain "12.50" / "-0.75" / "" that the runs write (a large run reads back a quarter million).
double figureNumber(const QString &text)
{
    const int n = int(text.size());
    if (n == 0)
        return 0;
    const QChar *p = text.constData();
    bool digits = false, dot = false;
    for (int i = p[0] == QLatin1Char('-') ? 1 : 0; i < n; ++i) {
        const char16_t u = p[i].unicode();
        if (u >= u'0' && u <= u'9')
            digits = true;
        else if (u == u'.' && !dot)
            dot = true;
        else
            return db::cellNumber(text);
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    return digits && ok && std::isfinite(v) ? v : db::cellNumber(text);
}

void sumColumns(ui::GridData &g, int row, int firstCol, int lastCol, int targetCol)
{
    // Blank cells count as 0, so a row of empty sums still gets a total written in format2.
    double sum = 0;
    for (int c = firstCol; c <= lastCol; ++c)
        sum += figureNumber(g.text(row, c));
    g.setText(row, targetCol, db::format2(sum));
}

QString firstPiece(const QString &alias)
{
    // E.g. alias 未收水费 gives "Select SUM(ZJ_JE) As 未收水费". sumFigure appends the rest and reads the
    // sum back by the same alias.
    return QStringLiteral("Select SUM(ZJ_JE) As ") + alias;
}

} // namespace

QString CutOff::key() const
{
    // E.g. 2024 and "05" give "202405", the form that ZJ_CNY is compared with as text.
    return yearText(0) + month;
}

QString CutOff::yearText(int yearsBefore) const
{
    // Four digits with leading zeros; at 2024, yearText(1) is "2023".
    return QStringLiteral("%1").arg(year - yearsBefore, 4, 10, QLatin1Char('0'));
}

std::optional<CutOff> parseCutOff(const QString &year, const QString &month, QString *error)
{
    static const QRegularExpression yearText(QStringLiteral("^[0-9]{4}$"));
    static const QRegularExpression monthText(QStringLiteral("^[0-9]{1,2}$"));
    const QString y = year.trimmed(), m = month.trimmed();
    QString why;
    // The year must be four digits from 1000 on, so "0999" is refused. The month must be one or
    // two digits from 1 to 12.
    if (!yearText.match(y).hasMatch() || y.toInt() < 1000)
        why = QStringLiteral("年份无效（应为四位数字）：") + year;
    else if (!monthText.match(m).hasMatch() || m.toInt() < 1 || m.toInt() > 12)
        why = QStringLiteral("月份无效（应为 01 至 12）：") + month;
    if (!why.isEmpty()) {
        // The reason is written only when the caller asks for it; the result is empty either way.
        if (error)
            *error = why;
        return std::nullopt;
    }
    // The month is stored zero-padded, so text comparisons and key() work; e.g. " 3 " becomes
    // "03".
    return CutOff{y.toInt(), QStringLiteral("%1").arg(m.toInt(), 2, 10, QLatin1Char('0'))};
}

QString unreceivedNoOperationsDataMessage()
{
    return QStringLiteral("无项目运营信息，无法统计应收未收款！") + QStringLiteral("\r\n\r\n") +
           QStringLiteral("请先去录入项目运营信息数据！");
}

QString unreceivedCompletedMessage()
{
    return QStringLiteral("项目未收款明细统计完成！");
}

const QVector<ChargeCategory> &chargeCategories()
{
    // Seven categories, one per figure column from PropertyFee to Vacancy. Each gives its column,
    // title, set piece, the alias its sum is read by, and the tail appended after the set's In
    // list.
    static const QVector<ChargeCategory> list = {
        {UnrecCol::PropertyFee, QStringLiteral("物业费"), kPropertySet, QStringLiteral("未收物业费"), kPropertyTail},
        {UnrecCol::Water, QStringLiteral("水费"), QStringLiteral(" From 运营_水费集合"), QStringLiteral("未收水费"),
         QStringLiteral(" And ZJ_SKRQ Is Null")},
        {UnrecCol::Electricity, QStringLiteral("电费"), QStringLiteral(" From 运营_电费集合"), QStringLiteral("未收电费"),
         QStringLiteral(" And ZJ_SKRQ Is Null")},
        {UnrecCol::ValueAdded, QStringLiteral("增值服务费"), QStringLiteral(" From 运营_增值服务费集合"),
         QStringLiteral("未收增值服务"), QStringLiteral(" And ZJ_SKRQ Is Null")},
        {UnrecCol::ParkingTemporary, QStringLiteral("停车费(临停)"), QStringLiteral(" From 运营_临停停车费集合"),
         QStringLiteral("未收临停停车费"), QStringLiteral(" And ZJ_SKRQ Is Null")},
        {UnrecCol::ParkingMonthly, QStringLiteral("停车费(月租)"), QStringLiteral(" From 运营_月租停车费集合"),
         QStringLiteral("未收月租停车费"), QStringLiteral(" And ZJ_SKRQ Is Null")},
        {UnrecCol::Vacancy, QStringLiteral("空置费"), QStringLiteral(" From 运营_空置费集合"), QStringLiteral("未收空置费"),
         QStringLiteral(" And ZJ_SKRQ Is Null")},
    };
    return list;
}

SqlPiece ageingCondition(AgeingGroup group, const CutOff &cut)
{
    const QString y = cut.yearText(0);
    const QString &m = cut.month;
    const QString ym = cut.key();
    const QString y01 = y + QStringLiteral("01"), y02 = y + QStringLiteral("02"), y03 = y + QStringLiteral("03");
    // E.g. for cut-off 2024-05: Month2 covers 202401 to 202402 and Month3Plus 202403 to 202405.
    // Year1 is the year 2023, Year2 is 2022, and Year3Plus is 2021 and earlier. Month1 applies
    // only at month 01, as ZJ_CNY = 202401.
    switch (group) {
    case AgeingGroup::Month1:
        if (m == QLatin1String("01"))
            return {QStringLiteral(" And ZJ_CNY = ?"), {ym}};
        break;
    case AgeingGroup::Month2:
        if (m >= QLatin1String("02"))
            return {QStringLiteral(" And ZJ_CNY >= ? And ZJ_CNY <= ?"), {y01, y02}};
        break;
    case AgeingGroup::Month3Plus:
        if (m >= QLatin1String("03"))
            return {QStringLiteral(" And ZJ_CNY <= ? And ZJ_CNY >= ?"), {ym, y03}};
        break;
    case AgeingGroup::Year1:
        return {QStringLiteral(" And Left(ZJ_CNY,4) = ?"), {cut.yearText(1)}};
    case AgeingGroup::Year2:
        return {QStringLiteral(" And Left(ZJ_CNY,4) = ?"), {cut.yearText(2)}};
    case AgeingGroup::Year3Plus:
        return {QStringLiteral(" And Left(ZJ_CNY,4) <= ?"), {cut.yearText(3)}};
    }
    // A month group that the cut-off month does not fill gives an empty piece, with no extra
    // condition and no value.
    return {};
}

SqlPiece customerCondition(const QString &customer)
{
    if (db::serverTextKey(customer).isEmpty())   // blanks only: the empty name to the server
        return {QStringLiteral(" And (对方单位 Is Null Or 对方单位 = '')"), {}};
    return {QStringLiteral(" And 对方单位 = ?"), {customer}};
}

SqlPiece propertyContractsOf(const QString &projectCode)
{
    // One bound value, the project code. The join to 设置管理处 supplies GYD_Name and 运营状态 to the
    // statements built on this piece.
    return {QStringLiteral(" From 合同信息") +
                QStringLiteral(" Inner Join 合同类型 On 合同信息.合同类型 = 合同类型.合同类型编号") +
                QStringLiteral(" Inner Join 设置管理处 On 区域代号 = GYD_DH") +
                QStringLiteral(" Where 合同信息.合同类型 = '01'") +
                QStringLiteral(" And (合同状态 = '履行中' Or 合同状态 = '已中止')") +
                QStringLiteral(" And 合同信息.区域代号 = ?"),
            {projectCode}};
}

QString unreceivedLayout()
{
    return QString::fromUtf8(kLayout);
}

ui::GridData unreceivedHeaderGrid(const TextWidth &width)
{
    // row 0 and the width of 序号 come from the layout text
    ui::GridData g = gridFromLayout(unreceivedLayout(), width);
    // Row 1 is added below the layout's row 0. Both are fixed rows, and column 0 is a fixed
    // column.
    g.setRows(kUnreceivedHeaderRows);
    g.setFixedRows(kUnreceivedHeaderRows);
    g.setFixedCols(1);
    for (int c = 0; c < UnrecCol::Count; ++c) {
        g.setText(1, c, QString::fromUtf8(kRow1Titles[c]));
        // general alignment: numbers to the right, names to the left
        g.setColAlignment(c, c == UnrecCol::Project || c == UnrecCol::Customer ? ui::GridData::AlignLeft
                                                                                : ui::GridData::AlignRight);
    }
    g.setColWidth(UnrecCol::Project, kNameWidth);
    g.setColWidth(UnrecCol::Customer, kCustomerWidth);
    for (int c = UnrecCol::PropertyFee; c <= UnrecCol::YearTotal; ++c)
        g.setColWidth(c, kFigureWidth);
    // Width 0 hides the project code. Rows keep it to tell customer rows from total rows, to find
    // a project's rows and to name the project of a drill-down.
    g.setColWidth(UnrecCol::ProjectCode, 0);
    // equal neighbours merge: the group titles across row 0, the single titles down both rows
    for (int c = UnrecCol::Serial; c <= UnrecCol::CategoryTotal; ++c)
        g.addSpan(0, c, 2, 1);
    // Spans of four columns: the three month groups and their 合计, then the three year groups and
    // theirs.
    g.addSpan(0, UnrecCol::Month1, 1, 4);
    g.addSpan(0, UnrecCol::Year1, 1, 4);
    return g;
}

bool isSubtotalRow(const ui::GridData &g, int row)
{
    // The empty project code keeps a customer named 小计 from being read as a subtotal, because rows
    // written by appendCustomerRow carry their code.
    return g.text(row, UnrecCol::Customer) == QStringLiteral("小计") && g.text(row, UnrecCol::ProjectCode).isEmpty();
}

bool isGrandTotalRow(const ui::GridData &g, int row)
{
    return g.text(row, UnrecCol::Project) == QStringLiteral("合计") && g.text(row, UnrecCol::ProjectCode).isEmpty();
}

QString figureText(const QVariant &sum)
{
    // A NULL sum, meaning no unpaid lines, stays an empty cell instead of 0.
    return sum.isNull() ? QString() : db::format2(sum.toDouble());
}

QVector<AgeingFigure> ageingFigures(const CutOff &cut)
{
    QVector<AgeingFigure> out;
    for (const AgeingFigureText &f : monthFigures(cut.month))
        out.append({f.column, QString::fromUtf8(f.alias), f.group});
    for (const AgeingFigureText &f : kYearFigures)
        out.append({f.column, QString::fromUtf8(f.alias), f.group});
    return out;
}

int appendCustomerRow(ui::GridData &g, const QString &projectName, const QString &projectState,
                      const QString &customer, const QString &projectCode)
{
    const int r = g.addRow();
    // The serial is the row's grid index, so it also counts the header and subtotal rows above it.
    g.setText(r, UnrecCol::Serial, QString::number(r));
    // E.g. name 一期 in state 运营中 shows as "一期(运营中)".
    g.setText(r, UnrecCol::Project, projectName + QLatin1Char('(') + projectState + QLatin1Char(')'));
    g.setText(r, UnrecCol::Customer, customer);
    g.setText(r, UnrecCol::ProjectCode, projectCode);
    return r;
}

void sumCustomerRow(ui::GridData &g, int row)
{
    // Writes three totals: the seven categories, the month groups and the year groups, each into
    // its own 合计 column.
    sumColumns(g, row, UnrecCol::PropertyFee, UnrecCol::Vacancy, UnrecCol::CategoryTotal);
    sumColumns(g, row, UnrecCol::Month1, UnrecCol::Month3Plus, UnrecCol::MonthTotal);
    sumColumns(g, row, UnrecCol::Year1, UnrecCol::Year3Plus, UnrecCol::YearTotal);
}

void appendSubtotal(ui::GridData &g, const QString &projectCode)
{
    QVector<int> rows;
    // Rows are matched by their hidden code. Total rows have none, so only the project's customer
    // rows are summed.
    for (int r = kUnreceivedHeaderRows; r < g.rows(); ++r)
        if (g.text(r, UnrecCol::ProjectCode) == projectCode)
            rows << r;
    appendSubtotal(g, rows);
}

void appendSubtotal(ui::GridData &g, const QVector<int> &projectRows)
{
    // Indexed by column number across the contiguous run from PropertyFee to YearTotal, which
    // includes the rows' own total columns.
    double sums[UnrecCol::YearTotal + 1] = {};
    for (int r : projectRows)
        for (int c = UnrecCol::PropertyFee; c <= UnrecCol::YearTotal; ++c)
            sums[c] += figureNumber(g.text(r, c));
    const int s = g.addRow();
    g.setText(s, UnrecCol::Customer, QStringLiteral("小计"));
    for (int c = UnrecCol::PropertyFee; c <= UnrecCol::YearTotal; ++c)
        g.setText(s, c, db::format2(sums[c]));
}

void appendGrandTotal(ui::GridData &g)
{
    double sums[UnrecCol::YearTotal + 1] = {};
    // Only 小计 rows are added, so each customer figure counts once.
    for (int r = kUnreceivedHeaderRows; r < g.rows(); ++r)
        if (isSubtotalRow(g, r))
            for (int c = UnrecCol::PropertyFee; c <= UnrecCol::YearTotal; ++c)
                sums[c] += figureNumber(g.text(r, c));
    const int t = g.addRow();
    g.setText(t, UnrecCol::Project, QStringLiteral("合计"));
    for (int c = UnrecCol::PropertyFee; c <= UnrecCol::YearTotal; ++c)
        g.setText(t, c, db::format2(sums[c]));
}

bool anyOperationsData(db::Connection &c, const QStringList &projectCodes)
{
    // Only whether a row exists matters, so the slices of a long list stop at the first row found.
    for (const QStringList &slice : db::inListSlices(projectCodes)) {
        const db::Query q(c,
                          QStringLiteral("Select *") + QStringLiteral(" From 运营_项目信息表") +
                              QStringLiteral(" Where 管理处代号 In (") + db::placeholders(int(slice.size())) +
                              QStringLiteral(")") + QStringLiteral(" Order By 管理处分类 , LEN(管理处代号), 管理处代号  "),
                          db::toVariantList(slice));
        if (!q.isEmpty())
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- one run

UnreceivedRun::UnreceivedRun(db::Connection &c, const CutOff &cut, ui::GridData &grid) : m_c(c), m_cut(cut), m_grid(grid)
{
}

bool UnreceivedRun::projectIsReported(const QString &projectCode)
{
    // A project is reported only when it has an operations row and at least one running or
    // suspended property contract.
    const db::Query ops(m_c, QStringLiteral("Select *") + QStringLiteral(" From 运营_项目信息表") +
                                 QStringLiteral(" Where 管理处代号 = ?"),
                        {projectCode});
    if (ops.isEmpty())
        return false;
    const SqlPiece from = propertyContractsOf(projectCode);
    const db::Query contracts(m_c,
                              QStringLiteral("Select 合同信息.合同编号, 对方单位 , 区域代号 , GYD_Name , 运营状态") + from.text +
                                  QStringLiteral(" Order By LEN(合同编号), 合同编号"),
                              from.params);
    return !contracts.isEmpty();
}

void UnreceivedRun::FillProjectRows(const QString &projectCode)
{
    const SqlPiece from = propertyContractsOf(projectCode);
    // Each distinct customer with its project's name and state, sorted by name so that equal keys
    // sit next to each other.
    db::Query customers(m_c, QStringLiteral("Select distinct 对方单位, GYD_Name, 运营状态") + from.text +
                                 QStringLiteral(" Order By 对方单位"),
                        from.params);
    bool any = false;
    QString previous;
    while (customers.next()) {
        const QString customer = customers.text(QStringLiteral("对方单位"));
        // NULL and '' (or blanks) sort next to each other and are one nameless customer
        if (any && db::serverTextKey(customer) == db::serverTextKey(previous))
            continue;
        any = true;
        previous = customer;

        const SqlPiece who = customerCondition(customer);
        db::Query q(m_c,
                    QStringLiteral("Select 合同信息.合同编号, GYD_Name , 运营状态") + from.text + who.text +
                        QStringLiteral(" Order By 合同信息.合同编号"),
                    from.params + who.params);
        QStringList contracts;
        while (q.next())
            contracts << q.text(QStringLiteral("合同编号"));
        // The name and state are read from the customers statement's current row.
        FillCustomerRow(contracts, customers.text(QStringLiteral("GYD_Name")), customers.text(QStringLiteral("运营状态")),
                        customer, projectCode);
    }

    // The 小计 row follows the project's last customer row.
    appendSubtotal(m_grid, projectCode);
}

void UnreceivedRun::FillCustomerRow(const QStringList &contracts, const QString &projectName,
                                    const QString &projectState, const QString &customer, const QString &projectCode)
{
    const int r = appendCustomerRow(m_grid, projectName, projectState, customer, projectCode);
    // Every category counts unpaid lines billed up to the cut-off month, e.g. ZJ_CNY <= '202405'.
    const SqlPiece upToCutOff{QStringLiteral(" And ZJ_CNY <= ?"), {m_cut.key()}};
    for (const ChargeCategory &cat : chargeCategories())
        m_grid.setText(r, cat.column,
                       sumFigure(firstPiece(cat.alias), contracts, upToCutOff, cat.setPiece, cat.tail, cat.alias));
    // The ageing figures count only property-fee lines, each within its group's month or year
    // range.
    for (const AgeingFigure &f : ageingFigures(m_cut))
        m_grid.setText(r, f.column, sumFigure(firstPiece(f.alias), contracts, ageingCondition(f.group, m_cut),
                                              kPropertySet, kPropertyTail, f.alias));
    // Row totals are written last, from the figures just set.
    sumCustomerRow(m_grid, r);
}

void UnreceivedRun::appendGrandTotal()
{
    reports::appendGrandTotal(m_grid);
}

QString UnreceivedRun::sumFigure(const QString &first, const QStringList &contracts, const SqlPiece &condition,
                                 const QString &setPiece, const QString &tail, const QString &alias)
{
    // A customer with more contracts than one statement may bind is summed slice by slice; the
    // figure stays NULL (an empty cell) only when every slice's sum is NULL.
    // one In list ignores a contract named twice; slices must not count it once per slice
    QStringList distinct;
    QSet<QString> seen;
    for (const QString &k : contracts)
        if (!seen.contains(db::serverTextKey(k))) {
            seen.insert(db::serverTextKey(k));
            distinct << k;
        }
    QVariant sum;
    // The slicing is also given the number of the condition's values, which each statement binds
    // after the slice's codes.
    for (const QStringList &slice : db::inListSlices(distinct, int(condition.params.size()))) {
        const QString sql = first + QStringLiteral(" From WYZJ") + QStringLiteral(" Where 合同编号 in (") +
                            db::placeholders(int(slice.size())) + QStringLiteral(")") + condition.text +
                            QStringLiteral(" And ZJ_LX In (") + QStringLiteral("Select DH") + setPiece +
                            QStringLiteral(")") + tail;
        db::Query q(m_c, sql, db::toVariantList(slice) + condition.params);
        // A slice with no row or a NULL sum adds nothing; e.g. slices giving 100 and NULL leave a
        // sum of 100, which figureText then formats.
        if (!q.next() || q.value(alias).isNull())
            continue;
        sum = sum.isNull() ? q.value(alias) : QVariant(sum.toDouble() + q.value(alias).toDouble());
    }
    return figureText(sum);
}

// ---------------------------------------------------------------- engine

ui::GridData UnreceivedEngine::run(db::Connection &c, const QStringList &projectCodes, const CutOff &cut) const
{
    ui::GridData g = headerGrid();
    // The set-based path fills the same header grid and returns without the per-project walk.
    if (m_method == UnreceivedMethod::SetBased) {
        runSetBased(c, projectCodes, cut, g);
        return g;
    }
    UnreceivedRun run(c, cut, g);
    // Projects appear in the order given. A project without operations data or property contracts
    // gets no rows, not even a 小计.
    for (const QString &code : projectCodes)
        if (run.projectIsReported(code))
            run.FillProjectRows(code);
    // The 合计 row is added even when no project was reported.
    run.appendGrandTotal();
    return g;
}

} // namespace reports
