#pragma once
// 项目欠费趋势表: for each ticked project the receivable report lists, and for the company, the
// property fee owed at the end of each of a run of months — billed up to that month (ZJ_CNY <= its
// key) and not received by its last day (ZJ_SKRQ empty, or a date after that day) — on the same
// contracts, charge items and customers as the receivable report. Knows no widget: the window, the
// export, the command-line tool and the benchmarks share it.
//
// The grid: 管理处代号 (the window hides it), 项目名称, one column per month "YYYY-MM" oldest first,
// 增减 (last month minus the first); one row per project in the order given, then "合计".
#include "reports/frame/GridLayout.h"
#include "reports/receivables/UnreceivedEngine.h"
#include "ui/GridData.h"

#include <QDate>
#include <QStringList>
#include <QVector>

#include <optional>

namespace db { class Connection; }

namespace reports {

namespace ArrearsCol {
enum { Code = 0, Project = 1, FirstMonth = 2 };
}

constexpr int kArrearsDefaultMonths = 12;
constexpr int kArrearsMaxMonths = 36;

// The months of a run: `months` months ending with the month of `end`.
struct ArrearsPeriod {
    CutOff end;
    int months = kArrearsDefaultMonths;

    // The months oldest first, each as a cut-off.
    QVector<CutOff> monthList() const;
    // "YYYY-MM" of month i (0 = the oldest).
    QString monthTitle(int i) const;
    // The first day after month i: a line received on or after it was still owed at the month's end.
    QDate dayAfter(int i) const;
    int changeColumn() const { return ArrearsCol::FirstMonth + months; }
    int columnCount() const { return changeColumn() + 1; }
};

// A period from typed texts (the command-line tool): the end year and month as parseCutOff takes them
// and a number of months 1 to 36. Empty, with the reason in `error`, when a text is no such value.
std::optional<ArrearsPeriod> parseArrearsPeriod(const QString &year, const QString &month, const QString &months,
                                                QString *error);

// The header row for a period: titles, widths, alignments; the code column visible (the window hides it).
ui::GridData arrearsHeaderGrid(const ArrearsPeriod &period, const TextWidth &width);
// The closing "合计" row (its code is empty).
bool isArrearsTotalRow(const ui::GridData &g, int row);

// What the window says and the tool prints when no ticked project has operations data.
QString arrearsNoOperationsDataMessage();

// The note under the window's grid: how the last month relates to the receivable report.
QString arrearsNote();

// How a run computes its figures; both give the same grid.
enum class ArrearsMethod {
    Grouped,    // one grouped statement per slice of projects: the one to use
    PerMonth,   // one statement per project and month: the reference the other is checked against
};

class ArrearsEngine {
public:
    explicit ArrearsEngine(TextWidth width, ArrearsMethod method = ArrearsMethod::Grouped)
        : m_width(std::move(width)), m_method(method)
    {
    }

    ui::GridData headerGrid(const ArrearsPeriod &period) const { return arrearsHeaderGrid(period, m_width); }
    // The whole trend for the projects in the given order; always ends with "合计".
    ui::GridData run(db::Connection &c, const QStringList &projectCodes, const ArrearsPeriod &period) const;

private:
    TextWidth m_width;
    ArrearsMethod m_method;
};

} // namespace reports
