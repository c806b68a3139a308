// The ledger's texts and figures for all rows at once: a handful of grouped statements whatever the
// number of projects, folded into the rows in memory through the same cell rules as the reference.
#include "reports/ledger/LedgerEngine.h"

#include "db/Dialect.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "reports/ledger/LedgerFigureCells.h"
#include "reports/ledger/LedgerStatements.h"

#include <QHash>
#include <QSet>

#include <array>
#include <functional>

namespace reports {

namespace {

constexpr int kSets = 7;   // db::chargeItemSetNames()
using PerSet = std::array<QVariant, kSets>;

// Codes are matched as the server compares them (letter case and trailing blanks do not count):
// every list binds one spelling per code, and results are kept under db::serverTextKey(). Two
// spellings of one code in one list would be one group on the server, one sum counted twice.
using db::serverTextKey;

// The codes of the data rows, each once, in row order.
QStringList rowCodes(const ui::GridData &g)
{
    QStringList codes;
    QSet<QString> seen;
    for (int r = 1; r < g.rows(); ++r) {
        const QString &code = g.text(r, LedgerCol::Code);
        if (!seen.contains(serverTextKey(code))) {
            seen.insert(serverTextKey(code));
            codes << code;
        }
    }
    return codes;
}

// Runs a statement for each slice of the list, small enough for SQL Server's parameter limit; the
// list's values are bound first, then `after`.
void forEachChunk(db::Connection &c, const QStringList &values, const std::function<QString(int)> &statement,
                  const QVariantList &after, const std::function<void(db::Query &)> &readRows)
{
    for (qsizetype from = 0; from < values.size(); from += ledger_sql::groupedChunkSize) {
        const QStringList chunk = values.mid(from, ledger_sql::groupedChunkSize);
        db::Query q(c, statement(int(chunk.size())), db::toVariantList(chunk) + after);
        while (q.next())
            readRows(q);
    }
}

} // namespace

void SetBasedLedgerFigures::fillProjectTexts(db::Connection &c, ui::GridData &g)
{
    QHash<QString, ProjectOperationsInfo> infos;
    forEachChunk(c, rowCodes(g), ledger_sql::groupedOperationsInfo, {}, [&](db::Query &q) {
        appendOperationsRow(infos[serverTextKey(q.text(0))], q.text(1), q.text(2), q.text(3));
    });
    for (int r = 1; r < g.rows(); ++r)
        writeProjectTexts(g, r, infos.value(serverTextKey(g.text(r, LedgerCol::Code))));
}

void SetBasedLedgerFigures::fill(db::Connection &c, const LedgerPeriod &p, ui::GridData &g)
{
    const QVariantList months{p.fromKey(), p.toKey()};

    // Projects without a running or suspended property-service contract get no figure at all.
    const QStringList listed = rowCodes(g);
    QSet<QString> contracted;
    forEachChunk(c, listed, ledger_sql::groupedContractProjects, {},
                 [&](db::Query &q) { contracted.insert(serverTextKey(q.text(0))); });
    if (contracted.isEmpty())
        return;
    QStringList codes;
    for (const QString &code : listed)
        if (contracted.contains(serverTextKey(code)))
            codes << code;

    QHash<QString, PerSet> billed, received, receipts;
    forEachChunk(c, codes, ledger_sql::groupedBillingSums, months, [&](db::Query &q) {
        PerSet &b = billed[serverTextKey(q.text(0))], &r = received[serverTextKey(q.text(0))];
        for (int set = 0; set < kSets; ++set) {
            b[set] = q.value(1 + set);
            r[set] = q.value(1 + kSets + set);
        }
    });
    forEachChunk(c, codes, ledger_sql::groupedReceiptSums, months, [&](db::Query &q) {
        PerSet &r = receipts[serverTextKey(q.text(0))];
        for (int set = 0; set < kSets; ++set)
            r[set] = q.value(1 + set);
    });

    // A project's department is that of its first 设置管理处 row; none, or an empty one, gives no cost.
    // Departments "d1" and "D1 " are one department with one cost.
    QHash<QString, QString> departmentOf;
    forEachChunk(c, codes, ledger_sql::groupedProjectDepartments, {}, [&](db::Query &q) {
        if (!departmentOf.contains(serverTextKey(q.text(0))))
            departmentOf.insert(serverTextKey(q.text(0)), q.text(1));
    });
    QStringList departments;
    QSet<QString> seen;
    for (const QString &code : codes) {
        const QString d = departmentOf.value(serverTextKey(code));
        if (!serverTextKey(d).isEmpty() && !seen.contains(serverTextKey(d))) {
            seen.insert(serverTextKey(d));
            departments << d;
        }
    }
    QHash<QString, QVariant> costOf;   // only departments with matching claim lines have an entry
    forEachChunk(c, departments, ledger_sql::groupedDepartmentCosts, months,
                 [&](db::Query &q) { costOf.insert(serverTextKey(q.text(0)), q.value(1)); });

    for (int r = 1; r < g.rows(); ++r) {
        const QString code = serverTextKey(g.text(r, LedgerCol::Code));
        if (!contracted.contains(code))
            continue;
        for (const ledger_cells::FigureSource &f : ledger_cells::figureSources()) {
            const PerSet &sums = f.receivedOnly ? received[code] : billed[code];
            g.setText(r, f.col, ledger_cells::sumText(sums[f.setIndex]));
            if (f.withReceipts)
                g.setText(r, f.col, ledger_cells::withReceipts(g.text(r, f.col), receipts[code][f.setIndex]));
        }
        const auto cost = costOf.constFind(serverTextKey(departmentOf.value(code)));
        if (cost != costOf.constEnd())
            g.setText(r, LedgerCol::Cost, ledger_cells::costText(*cost));
    }
}

} // namespace reports
