#pragma once
// 催缴通知单: the customers of the ticked projects who owe property fee up to a cut-off, found
// exactly as the receivable report finds its 未收物业费 (property contracts of type '01' running or
// suspended, lines with ZJ_SKRQ empty, ZJ_CNY <= the cut-off key, charge items of the property-fee
// set, customers matched as the server compares them), narrowed by months owed and amount; one notice
// per customer of a project, and the register of the batch. Knows no widget.
//
// Months owed are the distinct billing months whose unpaid lines add up to more than nothing: a
// month holding only a credit (a negative line) is not owed. A notice's total is the customer's
// whole unpaid property fee up to the cut-off, credits included, so it equals the receivable report's
// figure.
#include "reports/frame/GridLayout.h"
#include "reports/receivables/UnreceivedEngine.h"
#include "ui/GridData.h"

#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace db { class Connection; }

namespace reports {

struct ReminderFilter {
    int minMonths = kDefaultMinMonths;
    double minAmount = kDefaultMinAmount;
    static constexpr int kDefaultMinMonths = 3;
    static constexpr double kDefaultMinAmount = 0.01;
};
// Filters from typed texts: months a whole number 1 to 999, an amount of at least 0.01 with at most
// two decimals. Empty, with the reason in `error`, otherwise.
std::optional<ReminderFilter> parseReminderFilter(const QString &minMonths, const QString &minAmount, QString *error);

// What the window says and the tool prints when no ticked project has operations data.
QString reminderNoOperationsDataMessage();
// What is said when a batch has nobody to remind.
QString reminderNothingToSendMessage();

// One customer of one project: a line of the register, a notice.
struct ReminderEntry {
    QString projectCode, projectName, customer;
    int monthsOwed = 0;
    qint64 cents = 0;           // the unpaid property fee up to the cut-off
    QString firstMonth, lastMonth;   // 'yyyyMM' of the months owed
    double amount() const { return double(cents) / 100.0; }
};

// Register columns.
namespace RegisterCol {
enum { Code = 0, Project, Customer, Months, Amount, FirstMonth, LastMonth, Count };
}

// The entries for the projects in the given order (each project once), customers in the receivable
// report's order, filtered. One grouped statement per slice of projects.
QVector<ReminderEntry> selectReminders(db::Connection &c, const QStringList &projectCodes, const CutOff &cut,
                                       const ReminderFilter &filter);

// "yyyyMM" as the register writes it: "yyyy-MM".
QString registerMonth(const QString &key);
// The register: one header row with the columns
// 管理处代号,项目名称,客户名称,欠费月数,欠费金额,最早欠费年月,最近欠费年月, then one row per entry.
ui::GridData reminderRegister(const QVector<ReminderEntry> &entries);
// The entries back from a register grid (the window's print and PDF read the run the grid holds).
QVector<ReminderEntry> entriesOfRegister(const ui::GridData &g);

// A billing line on a notice.
struct NoticeLine {
    QString month;      // 'yyyyMM'
    QString contract;
    QString itemName;   // setupsfxm.XM, else the charge item code
    qint64 cents = 0;
};

struct ReminderNotice {
    ReminderEntry entry;
    QStringList contracts;      // the contracts of its lines, in number order
    QVector<NoticeLine> lines;  // billing-month order
    QStringList settledMonths;  // months listed whose lines add up to nothing or less: not owed
};

// The notices of the entries, in their order, handed over one by one so that a batch of every
// project never holds all its lines at once. The lines are read per slice of projects, as they are
// now: a notice's total, months owed and first and last month are those of the lines it lists, and a
// customer who owes nothing any more (paid since the register was made) gets no notice.
void forEachNotice(db::Connection &c, const QVector<ReminderEntry> &entries, const CutOff &cut,
                   const std::function<void(const ReminderNotice &)> &take, int projectsPerStatement = 200);
QVector<ReminderNotice> reminderNotices(db::Connection &c, const QVector<ReminderEntry> &entries, const CutOff &cut);

} // namespace reports
