/*
 * Builds the arrears trend grid: for each reported project and month, the property-fee lines
 * billed up to that month and still unpaid at its end. Two methods fill the sums. groupedSums runs
 * one grouped statement per slice of project codes, and perMonthSums runs one scalar query per
 * project and month. run then writes the project rows, a 合计 row and the change column.
 * ArrearsPeriod derives every month, title and cut-off day from its end month and month count.
 */
#include "reports/arrears/ArrearsEngine.h"

#include "reports/receivables/ReportedProjects.h"

#include "db/Dialect.h"
#include "db/Sql.h"
#include "db/Values.h"

#include <QHash>

namespace reports {

namespace {

constexpr int kCodeWidth = 1200, kNameWidth = 2800, kFigureWidth = 1300;

// The figure of one month: billed up to its key, not received by its last day.
const QString kOwedAtMonthEnd =
    QStringLiteral("WYZJ.ZJ_CNY <= ? And (WYZJ.ZJ_SKRQ Is Null Or WYZJ.ZJ_SKRQ >= ?)");

// Sums per project, keyed by db::serverTextKey() of the code; a month with nothing owed is 0.
using MonthSums = QHash<QString, QVector<double>>;

// Values are bound in text order: each month's key and dayAfter pair from the select, then the
// where pair, then the slice's codes. With 3 months, others is 3 * 2 + 2 = 8.
MonthSums groupedSums(db::Connection &c, const QVector<ReportedProject> &projects, const ArrearsPeriod &period)
{
    // One statement per slice of projects: a sum per month over the lines any month still owed, so
    // that a line is read once whatever the number of months.
    QString select = QStringLiteral("Select 合同信息.区域代号");
    QVariantList monthValues;
    for (int i = 0; i < period.months; ++i) {
        select += QStringLiteral(", SUM(Case When ") + kOwedAtMonthEnd + QStringLiteral(" Then WYZJ.ZJ_JE End) As 月%1").arg(i + 1);
        monthValues << period.monthList().at(i).key() << period.dayAfter(i);
    }
    // a line counts in some month only when billed up to the last one and not received by the first's end
    const QString where = propertyFeeLinesFrom() + QStringLiteral(" And ") + kOwedAtMonthEnd;
    const QVariantList whereValues{period.end.key(), period.dayAfter(0)};

    QStringList codes;
    for (const ReportedProject &p : projects)
        codes << p.code;
    MonthSums sums;
    const int others = int(monthValues.size() + whereValues.size());
    for (const QStringList &slice : db::inListSlices(codes, others)) {
        // Empty slices are skipped, so no statement is run with an empty In list.
        if (slice.isEmpty())
            continue;
        const db::Query q(c,
                          select + where + QStringLiteral(" And 合同信息.区域代号 In (") +
                              db::placeholders(int(slice.size())) + QStringLiteral(") Group By 合同信息.区域代号"),
                          monthValues + whereValues + db::toVariantList(slice));
        for (const QVariantList &r : q.rows()) {
            // Sums are keyed by db::serverTextKey, the same key run uses for its lookup. A project
            // with no result row gets no entry here.
            QVector<double> &v = sums[db::serverTextKey(r.at(0).toString())];
            v.resize(period.months);
            for (int i = 0; i < period.months; ++i)
                v[i] += r.at(i + 1).toDouble();   // NULL reads as 0
        }
    }
    return sums;
}

// Runs one statement per project and month: 20 projects over 12 months make 240 queries. Every
// project gets an entry, and NULL sums read as 0.
MonthSums perMonthSums(db::Connection &c, const QVector<ReportedProject> &projects, const ArrearsPeriod &period)
{
    MonthSums sums;
    const QVector<CutOff> months = period.monthList();
    for (const ReportedProject &p : projects) {
        QVector<double> &v = sums[db::serverTextKey(p.code)];
        v.resize(period.months);
        for (int i = 0; i < period.months; ++i)
            v[i] = db::scalar(c,
                              QStringLiteral("Select SUM(ZJ_JE) From WYZJ Where 合同编号 In (Select 合同信息.合同编号 From 合同信息") +
                                  QStringLiteral(" Inner Join 合同类型 On 合同信息.合同类型 = 合同类型.合同类型编号") +
                                  QStringLiteral(" Where 合同信息.合同类型 = '01' And (合同状态 = '履行中' Or 合同状态 = '已中止')") +
                                  QStringLiteral(" And 合同信息.区域代号 = ?)") +
                                  QStringLiteral(" And ZJ_CNY <= ? And ZJ_LX In (Select DH From 运营_物业费集合)") +
                                  QStringLiteral(" And (ZJ_SKRQ Is Null Or ZJ_SKRQ >= ?)"),
                              {p.code, months.at(i).key(), period.dayAfter(i)})
                       .toDouble();
    }
    return sums;
}

} // namespace

QVector<CutOff> ArrearsPeriod::monthList() const
{
    QVector<CutOff> out;
    // The list runs from the oldest month to the end month. For end month 03 and 3 months it gives
    // 01, 02, 03; for end month 02 it gives 12 of the year before, then 01 and 02.
    const QDate last(end.year, end.month.toInt(), 1);
    for (int i = months - 1; i >= 0; --i) {
        const QDate m = last.addMonths(-i);
        // Months are zero-padded to two digits, like the CutOff month text.
        out.append({m.year(), QStringLiteral("%1").arg(m.month(), 2, 10, QLatin1Char('0'))});
    }
    return out;
}

QString ArrearsPeriod::monthTitle(int i) const
{
    // monthList is rebuilt on each call, so a title costs one pass over the months.
    const CutOff m = monthList().at(i);
    return m.yearText(0) + QLatin1Char('-') + m.month;
}

QDate ArrearsPeriod::dayAfter(int i) const
{
    const CutOff m = monthList().at(i);
    // Returns the first day of the following month; for month 12 that is 01-01 of the next year. A
    // line received on or after this day was still owed at the month's end.
    return QDate(m.year, m.month.toInt(), 1).addMonths(1);
}

std::optional<ArrearsPeriod> parseArrearsPeriod(const QString &year, const QString &month, const QString &months,
                                                QString *error)
{
    const std::optional<CutOff> cut = parseCutOff(year, month, error);
    if (!cut)
        return std::nullopt;
    bool ok = false;
    const int n = months.trimmed().toInt(&ok);
    // The month count must be a whole number from 1 to kArrearsMaxMonths; "abc" and 0 are both
    // rejected with the message.
    if (!ok || n < 1 || n > kArrearsMaxMonths) {
        if (error)
            *error = QStringLiteral("月数无效（应为 1 至 %1）：").arg(kArrearsMaxMonths) + months;
        return std::nullopt;
    }
    // the first month must be a real one (year 1000 on)
    if (QDate(cut->year, cut->month.toInt(), 1).addMonths(1 - n).year() < 1000) {
        if (error)
            *error = QStringLiteral("起始年月早于 1000 年");
        return std::nullopt;
    }
    return ArrearsPeriod{*cut, n};
}

ui::GridData arrearsHeaderGrid(const ArrearsPeriod &period, const TextWidth &width)
{
    Q_UNUSED(width)
    ui::GridData g;
    g.setCols(period.columnCount());
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(ArrearsCol::FirstMonth);
    g.setText(0, ArrearsCol::Code, QStringLiteral("管理处代号"));
    g.setText(0, ArrearsCol::Project, QStringLiteral("项目名称"));
    for (int i = 0; i < period.months; ++i)
        g.setText(0, ArrearsCol::FirstMonth + i, period.monthTitle(i));
    g.setText(0, period.changeColumn(), QStringLiteral("增减"));
    g.setColWidth(ArrearsCol::Code, kCodeWidth);
    g.setColWidth(ArrearsCol::Project, kNameWidth);
    g.setColAlignment(ArrearsCol::Code, ui::GridData::AlignLeft);
    g.setColAlignment(ArrearsCol::Project, ui::GridData::AlignLeft);
    for (int c = ArrearsCol::FirstMonth; c < g.cols(); ++c) {
        g.setColWidth(c, kFigureWidth);
        g.setColAlignment(c, ui::GridData::AlignRight);
    }
    return g;
}

bool isArrearsTotalRow(const ui::GridData &g, int row)
{
    // The total row is the one with 合计 as its project and an empty code, so a project named 合计
    // that has a code is not taken for it.
    return row >= g.fixedRows() && g.text(row, ArrearsCol::Project) == QStringLiteral("合计") &&
           g.text(row, ArrearsCol::Code).isEmpty();
}

QString arrearsNoOperationsDataMessage()
{
    return QStringLiteral("无项目运营信息，无法统计欠费趋势！") + QStringLiteral("\r\n\r\n") +
           QStringLiteral("请先去录入项目运营信息数据！");
}

QString arrearsNote()
{
    return QStringLiteral("各月末欠费 = 账单年月不晚于该月、且该月最后一天前未收款（收款日期为空或晚于该月最后一天）的物业费。"
                          "最后一个月等于同一截止年月的应收未收款明细表“未收物业费”，"
                          "仅当截止年月前的账单没有在截止年月之后才收款时成立。");
}

ui::GridData ArrearsEngine::run(db::Connection &c, const QStringList &projectCodes, const ArrearsPeriod &period) const
{
    ui::GridData g = headerGrid(period);
    const QVector<ReportedProject> projects = reportedProjects(c, projectCodes);
    // m_method decides whether groupedSums or perMonthSums fills the sums.
    const MonthSums sums =
        m_method == ArrearsMethod::Grouped ? groupedSums(c, projects, period) : perMonthSums(c, projects, period);

    QVector<double> total(period.months, 0.0);
    for (const ReportedProject &p : projects) {
        // A project missing from the sums gets a row of zeros.
        const QVector<double> v = sums.value(db::serverTextKey(p.code), QVector<double>(period.months, 0.0));
        const int r = g.addRow();
        g.setText(r, ArrearsCol::Code, p.code);
        g.setText(r, ArrearsCol::Project, p.name);
        for (int i = 0; i < period.months; ++i) {
            // cells are what the grid shows; the totals add the cells as shown
            const QString cell = db::format2(v.at(i));
            g.setText(r, ArrearsCol::FirstMonth + i, cell);
            total[i] += db::cellNumber(cell);
        }
        // The change is the last month minus the first, each read back from its cell; with a
        // single month it is 0.00.
        g.setText(r, period.changeColumn(),
                  db::format2(db::cellNumber(g.text(r, period.changeColumn() - 1)) -
                              db::cellNumber(g.text(r, ArrearsCol::FirstMonth))));
    }
    // The total row leaves the code empty, which is what isArrearsTotalRow checks for.
    const int t = g.addRow();
    g.setText(t, ArrearsCol::Project, QStringLiteral("合计"));
    for (int i = 0; i < period.months; ++i)
        g.setText(t, ArrearsCol::FirstMonth + i, db::format2(total.at(i)));
    g.setText(t, period.changeColumn(),
              db::format2(db::cellNumber(g.text(t, period.changeColumn() - 1)) -
                          db::cellNumber(g.text(t, ArrearsCol::FirstMonth))));
    return g;
}

} // namespace reports
