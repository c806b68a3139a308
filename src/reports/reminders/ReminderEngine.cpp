/*
 * Finds the customers of given projects who owe property fee up to a cut-off and builds one
 * reminder notice per customer. selectReminders runs one grouped statement per slice of project
 * codes, summing unpaid lines per billing month and then per customer, and keeps the customers
 * that pass the filter. reminderRegister turns those entries into a grid, and entriesOfRegister
 * reads the same columns back. forEachNotice rereads the lines of the entries' projects in slices,
 * recomputes each notice's total and months from those lines, and hands the notices one by one to
 * a callback; reminderNotices collects them. Project codes, customers, items and contracts are
 * matched through db::serverTextKey throughout.
 */
#include "reports/reminders/ReminderEngine.h"

#include "reports/receivables/ReportedProjects.h"

#include "db/Dialect.h"
#include "db/Sql.h"
#include "db/Values.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace reports {

namespace {

// Builds " In (" plus db::placeholders(n) plus ")"; the codes of a slice are bound in that same
// order.
QString inList(int n)
{
    return QStringLiteral(" In (") + db::placeholders(n) + QStringLiteral(")");
}

// Rounds to the nearest cent, halves away from zero as std::llround does; for example 0.01 gives
// 1.
qint64 toCents(double v)
{
    return std::llround(v * 100);
}

// Amounts are stored with four decimals (the server's money): a sum of lines is exact in units of
// 0.0001 and rounded to cents once, as the register's and the receivable report's sums are.
qint64 toTenThousandths(double v)
{
    return std::llround(v * 10000);
}

// Rounds a sum of ten-thousandths to cents, halves away from zero on both signs: 12349 gives 123,
// 12350 gives 124, and -12350 gives -124.
qint64 centsOfTenThousandths(qint64 units)
{
    return units >= 0 ? (units + 50) / 100 : -((-units + 50) / 100);
}

// The unpaid property-fee lines of the projects' customers up to the cut-off, the customer as the
// receivable report groups it (NULL and '' one nameless customer, names equal to the server one).
QString unpaidLines(int codes)
{
    // The one ? comes before the In list, so callers bind cut.key() first and then the slice's
    // codes. The column order (code, customer, month, amount, contract, item code) is the r.at()
    // index order both readers below rely on.
    return QStringLiteral("Select 合同信息.区域代号, Coalesce(合同信息.对方单位, '') Collate Database_Default As 客户, "
                          "WYZJ.ZJ_CNY, WYZJ.ZJ_JE, WYZJ.合同编号, WYZJ.ZJ_LX") +
           propertyFeeLinesFrom() + QStringLiteral(" And WYZJ.ZJ_SKRQ Is Null And WYZJ.ZJ_CNY <= ?") +
           QStringLiteral(" And 合同信息.区域代号") + inList(codes);
}

// The 0x1F separator keeps ("ab", "c") and ("a", "bc") apart as keys.
QString entryKey(const QString &project, const QString &customer)
{
    return db::serverTextKey(project) + QChar(0x1F) + db::serverTextKey(customer);
}

} // namespace

std::optional<ReminderFilter> parseReminderFilter(const QString &minMonths, const QString &minAmount, QString *error)
{
    // The expression allows at most three digits, which gives the 999 upper bound; zero is refused
    // by the toInt check below.
    static const QRegularExpression months(QStringLiteral("^[0-9]{1,3}$"));
    static const QRegularExpression amount(QStringLiteral("^[0-9]{1,12}(\\.[0-9]{0,2})?$"));
    const QString m = minMonths.trimmed(), a = minAmount.trimmed();
    QString why;
    // Months are checked first, and only the first failing reason is reported. The amount pattern
    // accepts "1." and "12.5", but "0.00" fails because it comes to fewer than 1 cent.
    if (!months.match(m).hasMatch() || m.toInt() < 1)
        why = QStringLiteral("欠费月数无效（应为 1 至 999 的整数）：") + minMonths;
    else if (!amount.match(a).hasMatch() || toCents(a.toDouble()) < 1)
        why = QStringLiteral("欠费金额无效（应为不小于 0.01、至多两位小数的金额）：") + minAmount;
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    // The amount is returned already rounded to cents, so "2.5" becomes cents 250 and then 2.50.
    return ReminderFilter{m.toInt(), double(toCents(a.toDouble())) / 100.0};
}

QString reminderNoOperationsDataMessage()
{
    return QStringLiteral("无项目运营信息，无法查找欠费客户！") + QStringLiteral("\r\n\r\n") +
           QStringLiteral("请先去录入项目运营信息数据！");
}

QString reminderNothingToSendMessage()
{
    return QStringLiteral("没有符合条件的欠费客户。");
}

QVector<ReminderEntry> selectReminders(db::Connection &c, const QStringList &projectCodes, const CutOff &cut,
                                       const ReminderFilter &filter)
{
    // The output follows the order of reportedProjects; codes it does not return get no entries.
    const QVector<ReportedProject> projects = reportedProjects(c, projectCodes);
    QStringList codes;
    for (const ReportedProject &p : projects)
        codes << p.code;

    // per customer: the months owed (a month's lines adding up to more than half a cent), the total,
    // the first and last month owed; sums per month first, then per customer
    QHash<QString, QVector<ReminderEntry>> byProject;
    const qint64 minCents = toCents(filter.minAmount);
    for (const QStringList &slice : db::inListSlices(codes, 1)) {
        if (slice.isEmpty())
            continue;
        // The inner query sums each (project, customer, month) first, so a month's debits and
        // credits offset before the month is judged.
        const QString perMonth = QStringLiteral("Select 区域代号, 客户, ZJ_CNY, SUM(ZJ_JE) As 月额 From (") +
                                 unpaidLines(int(slice.size())) +
                                 QStringLiteral(") As 行 Group By 区域代号, 客户, ZJ_CNY");
        // A month counts as owed only when its sum is above 0.005, but every month's sum goes into
        // the total. For example, months summing to 50.00 and -20.00 give 1 month owed, an amount
        // of 30.00, and 202301 as both first and last month when the 50.00 month is 202301.
        const QString sql =
            QStringLiteral("Select 区域代号, 客户, Count(Case When 月额 > 0.005 Then 1 End) As 欠费月数, SUM(月额) As 欠费金额,"
                           " Min(Case When 月额 > 0.005 Then ZJ_CNY End) As 最早欠费年月,"
                           " Max(Case When 月额 > 0.005 Then ZJ_CNY End) As 最近欠费年月 From (") +
            perMonth + QStringLiteral(") As 月 Group By 区域代号, 客户 Order By 区域代号, 客户");
        // The bound values are the cut-off key followed by the slice's codes, which matches the
        // placeholder order of unpaidLines.
        const db::Query q(c, sql, QVariantList{cut.key()} + db::toVariantList(slice));
        for (const QVariantList &r : q.rows()) {
            ReminderEntry e;
            e.customer = r.at(1).toString();
            e.monthsOwed = r.at(2).toInt();
            e.cents = toCents(r.at(3).toDouble());
            e.firstMonth = r.at(4).toString();
            e.lastMonth = r.at(5).toString();
            // Both thresholds are inclusive: an entry is kept when its months and cents are at
            // least the filter's values.
            if (e.monthsOwed < filter.minMonths || e.cents < minCents)
                continue;
            // Entries are keyed by serverTextKey of the server's code, so the lookup below finds
            // them using the project's own code.
            byProject[db::serverTextKey(r.at(0).toString())].append(e);
        }
    }

    QVector<ReminderEntry> out;
    for (const ReportedProject &p : projects)
        for (ReminderEntry e : byProject.value(db::serverTextKey(p.code))) {
            e.projectCode = p.code;
            e.projectName = p.name;
            out << e;
        }
    return out;
}

QString registerMonth(const QString &key)
{
    // "202403" becomes "2024-03"; any value that is not six characters long, such as an empty
    // month, is returned unchanged.
    return key.size() == 6 ? key.left(4) + QLatin1Char('-') + key.mid(4) : key;
}

ui::GridData reminderRegister(const QVector<ReminderEntry> &entries)
{
    static const char *const titles[RegisterCol::Count] = {"管理处代号", "项目名称", "客户名称", "欠费月数",
                                                            "欠费金额", "最早欠费年月", "最近欠费年月"};
    static const int widths[RegisterCol::Count] = {1200, 2800, 3800, 1100, 1400, 1400, 1400};
    ui::GridData g;
    g.setCols(RegisterCol::Count);
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(0);
    for (int c = 0; c < RegisterCol::Count; ++c) {
        g.setText(0, c, QString::fromUtf8(titles[c]));
        g.setColWidth(c, widths[c]);
        // The code, project and customer columns (indexes up to RegisterCol::Customer) are
        // left-aligned, and the number and month columns are right-aligned.
        g.setColAlignment(c, c <= RegisterCol::Customer ? ui::GridData::AlignLeft : ui::GridData::AlignRight);
    }
    for (const ReminderEntry &e : entries) {
        const int r = g.addRow();
        g.setText(r, RegisterCol::Code, e.projectCode);
        g.setText(r, RegisterCol::Project, e.projectName);
        g.setText(r, RegisterCol::Customer, e.customer);
        g.setText(r, RegisterCol::Months, QString::number(e.monthsOwed));
        // db::format2 writes the amount that entriesOfRegister reads back through db::cellNumber
        // and toCents.
        g.setText(r, RegisterCol::Amount, db::format2(e.amount()));
        g.setText(r, RegisterCol::FirstMonth, registerMonth(e.firstMonth));
        g.setText(r, RegisterCol::LastMonth, registerMonth(e.lastMonth));
    }
    return g;
}

QVector<ReminderEntry> entriesOfRegister(const ui::GridData &g)
{
    QVector<ReminderEntry> out;
    // Starting at fixedRows skips the header row that reminderRegister adds.
    for (int r = g.fixedRows(); r < g.rows(); ++r) {
        ReminderEntry e;
        e.projectCode = g.text(r, RegisterCol::Code);
        e.projectName = g.text(r, RegisterCol::Project);
        e.customer = g.text(r, RegisterCol::Customer);
        e.monthsOwed = g.text(r, RegisterCol::Months).toInt();
        e.cents = toCents(db::cellNumber(g.text(r, RegisterCol::Amount)));
        // Removing the dash undoes registerMonth, so "2024-03" becomes "202403" again.
        e.firstMonth = QString(g.text(r, RegisterCol::FirstMonth)).remove(QLatin1Char('-'));
        e.lastMonth = QString(g.text(r, RegisterCol::LastMonth)).remove(QLatin1Char('-'));
        out << e;
    }
    return out;
}

void forEachNotice(db::Connection &c, const QVector<ReminderEntry> &entries, const CutOff &cut,
                   const std::function<void(const ReminderNotice &)> &take, int projectsPerStatement)
{
    // charge item names, read once
    QHash<QString, QString> itemNames;
    {
        const db::Query items(c, QStringLiteral("Select DH, XM From setupsfxm Order By ID"));
        for (const QVariantList &r : items.rows()) {
            const QString key = db::serverTextKey(r.at(0).toString());
            // When a DH code appears more than once, the name from the row with the lowest ID
            // wins.
            if (!itemNames.contains(key))
                itemNames.insert(key, r.at(1).toString());
        }
    }

    // the projects in entry order, each once
    QStringList projects;
    QSet<QString> seen;
    for (const ReminderEntry &e : entries)
        if (!seen.contains(db::serverTextKey(e.projectCode))) {
            seen.insert(db::serverTextKey(e.projectCode));
            projects << e.projectCode;
        }

    // The slice is capped at inListSliceSize() - 1 because each statement also binds the cut-off
    // key; a value below 1 is raised to 1.
    const int perStatement = qBound(1, projectsPerStatement, db::inListSliceSize() - 1);
    for (int from = 0; from < projects.size(); from += perStatement) {
        const QStringList slice = projects.mid(from, perStatement);
        QSet<QString> sliceKeys;
        for (const QString &p : slice)
            sliceKeys.insert(db::serverTextKey(p));
        // the entries of this slice's projects, in entry order
        QVector<int> mine;
        // Only the customers named in the entries collect lines; other unpaid customers of the
        // same projects are skipped in the row loop.
        QSet<QString> wanted;
        for (int i = 0; i < entries.size(); ++i)
            if (sliceKeys.contains(db::serverTextKey(entries.at(i).projectCode))) {
                mine << i;
                wanted.insert(entryKey(entries.at(i).projectCode, entries.at(i).customer));
            }
        QHash<QString, ReminderNotice> notices;
        QHash<QString, QMap<QString, qint64>> unitsByMonth;   // per notice: the month's lines summed exactly
        // Ordering by month, with contract, item and amount as tie-breaks, puts the lines in
        // billing-month order with a repeatable order within each month.
        const db::Query q(c,
                          unpaidLines(int(slice.size())) +
                              QStringLiteral(" Order By 合同信息.区域代号, 客户, WYZJ.ZJ_CNY, WYZJ.合同编号, WYZJ.ZJ_LX, WYZJ.ZJ_JE"),
                          QVariantList{cut.key()} + db::toVariantList(slice));
        for (const QVariantList &r : q.rows()) {
            const QString key = entryKey(r.at(0).toString(), r.at(1).toString());
            if (!wanted.contains(key))
                continue;
            NoticeLine line;
            line.month = r.at(2).toString();
            line.cents = toCents(r.at(3).toDouble());
            line.contract = r.at(4).toString();
            // An item code that is missing from setupsfxm is shown as the code itself.
            line.itemName = itemNames.value(db::serverTextKey(r.at(5).toString()), r.at(5).toString());
            notices[key].lines << line;
            // Summing exact units avoids per-line rounding. For example, three lines of 33.3333
            // give 999999 units and 100.00 once rounded, while rounding each line gives 3 × 33.33
            // = 99.99.
            unitsByMonth[key][line.month] += toTenThousandths(r.at(3).toDouble());
        }
        for (int i : mine) {
            const QString key = entryKey(entries.at(i).projectCode, entries.at(i).customer);
            // A customer with no unpaid lines left gets an empty notice here; its total of 0 is
            // then dropped below.
            ReminderNotice n = notices.value(key);
            n.entry = entries.at(i);
            // a notice adds up the lines it prints, as they are now, and rounds the sum once; a month
            // is owed when its lines add up to more than half a cent, as the register counts it
            const QMap<QString, qint64> byMonth = unitsByMonth.value(key);
            qint64 units = 0;
            for (const qint64 u : byMonth)
                units += u;
            n.entry.cents = centsOfTenThousandths(units);
            n.entry.monthsOwed = 0;
            n.entry.firstMonth.clear();
            n.entry.lastMonth.clear();
            for (auto m = byMonth.cbegin(); m != byMonth.cend(); ++m) {
                // A limit of 50 units is 0.005, the same test the register's SQL uses. QMap
                // iterates months in key order, so yyyyMM keys make firstMonth the earliest and
                // lastMonth the latest, and settledMonths ends up in month order.
                if (m.value() <= 50) {
                    n.settledMonths << m.key();
                    continue;
                }
                ++n.entry.monthsOwed;
                if (n.entry.firstMonth.isEmpty())
                    n.entry.firstMonth = m.key();
                n.entry.lastMonth = m.key();
            }
            // paid since the register was made, down to nothing or a credit: nothing to ask for
            if (n.entry.cents < 1)
                continue;
            QStringList contracts;
            QSet<QString> known;
            for (const NoticeLine &l : n.lines)
                if (!known.contains(db::serverTextKey(l.contract))) {
                    known.insert(db::serverTextKey(l.contract));
                    contracts << l.contract;
                }
            // Shorter numbers come first, and then text order, so "HT-9", "HT-10" and "HT-2" sort
            // as HT-2, HT-9, HT-10.
            std::sort(contracts.begin(), contracts.end(), [](const QString &a, const QString &b) {
                return a.size() != b.size() ? a.size() < b.size() : a < b;
            });
            n.contracts = contracts;
            // Notices are handed over slice by slice, and within a slice in entry order.
            take(n);
        }
    }
}

QVector<ReminderNotice> reminderNotices(db::Connection &c, const QVector<ReminderEntry> &entries, const CutOff &cut)
{
    QVector<ReminderNotice> out;
    // This uses the default of 200 projects per statement and holds every notice in memory at
    // once.
    forEachNotice(c, entries, cut, [&out](const ReminderNotice &n) { out << n; });
    return out;
}

} // namespace reports
