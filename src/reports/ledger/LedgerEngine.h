#pragma once
// The operations analysis ledger computed into a plain grid: one row per distinct (name, status,
// category) of each ticked project's operations rows, with billed and received fees, the
// department's actual cost, the property-fee collection rate and a totals row. Knows no widget: the
// window shows the grid, the export and the command-line tool read it.
#include "db/DbError.h"
#include "ui/GridData.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace db { class Connection; }

namespace reports {

// Grid columns of the ledger.
namespace LedgerCol {
enum {
    Serial = 0, Categories, Managers, Name, Rate, PropertyBilled, PropertyReceived, Water, Electricity, ValueAdded,
    TempParking, MonthlyParking, Vacancy, Cost, MasterContracts, Code, Count
};
}

// Billing months Y+M1 to Y+M2 of one year, both included; months are the texts "01" to "12".
struct LedgerPeriod {
    int year = 0;
    QString fromMonth, toMonth;

    QString yearText() const { return QString::number(year); }
    QString fromKey() const { return yearText() + fromMonth; }   // 'yyyyMM'
    QString toKey() const { return yearText() + toMonth; }
    // Two-digit months, so text order is month order.
    bool endBeforeStart() const { return toMonth < fromMonth; }
};

// A period from typed texts (the command-line tool): a four-digit year and months 1 to 12, written
// "3" or "03". Empty, with the reason in `error`, when a text is no such value. An end month before
// the start month is left to the run, which refuses it with its message.
std::optional<LedgerPeriod> parseLedgerPeriod(const QString &year, const QString &fromMonth, const QString &toMonth,
                                              QString *error);

// Texts of the run's messages (all shown with the title "系统提示").
QString ledgerEndBeforeStartMessage();
QString ledgerNoOperationsDataMessage();
QString ledgerCompletedMessage();

// The header row: 16 columns, two-line headers, widths, the hidden project-code column.
ui::GridData ledgerHeaderGrid();

// The three texts shown for a project: category names, managers and master contract names of its
// operations rows, each list joined by ",".
struct ProjectOperationsInfo {
    QString categories, managers, masterContracts;
};
ProjectOperationsInfo ReadProjectOperationsInfo(db::Connection &c, const QString &projectCode);
// Writes them to columns 1, 2 and 14 of a row.
void writeProjectTexts(ui::GridData &grid, int row, const ProjectOperationsInfo &info);
// Adds one operations row's category, manager and master contract name to the texts.
void appendOperationsRow(ProjectOperationsInfo &info, const QString &storedCategory, const QString &manager,
                         const QString &masterContract);

// How the texts of columns 1, 2 and 14 and the figures of columns 5 to 13 are found for the listed
// rows. Column Code of each data row holds its project code. An implementation may fill row by row
// or all rows at once; a database error leaves the rows it already filled in place.
class LedgerFigures {
public:
    virtual ~LedgerFigures() = default;
    // Categories, managers and master contract names of every data row; by default one statement
    // per row (ReadProjectOperationsInfo).
    virtual void fillProjectTexts(db::Connection &c, ui::GridData &grid);
    virtual void fill(db::Connection &c, const LedgerPeriod &period, ui::GridData &grid) = 0;
};

// One statement per figure, row after row: the contract check, eight billing-line sums, six
// receipt-line sums, the department lookup and its cost.
class StatementLedgerFigures final : public LedgerFigures {
public:
    void fill(db::Connection &c, const LedgerPeriod &period, ui::GridData &grid) override;
    // Columns 5 to 13 of one row; nothing at all when the project has no running or suspended
    // property-service contract.
    static void FillLedgerFigures(db::Connection &c, const LedgerPeriod &period, const QString &projectCode,
                                  ui::GridData &grid, int row);
};

// A few grouped statements for all rows at once (sums per project and charge-item set, costs per
// department), whatever the number of projects: the way the windows and tools compute the ledger.
// Gives the same grid as StatementLedgerFigures, which stays as the reference it is checked against.
class SetBasedLedgerFigures final : public LedgerFigures {
public:
    void fillProjectTexts(db::Connection &c, ui::GridData &grid) override;
    void fill(db::Connection &c, const LedgerPeriod &period, ui::GridData &grid) override;
};

enum class LedgerMethod {
    SetBased,    // few grouped statements (the default)
    PerFigure,   // one statement per figure: the reference
};
std::shared_ptr<LedgerFigures> makeLedgerFigures(LedgerMethod method);
// "setbased" or "reference" (the tool's --engine); empty when the text is neither.
std::optional<LedgerMethod> ledgerMethodNamed(const QString &name);

// Column 4 of every data row: received ÷ billed property fee as "0.00%", empty when nothing is billed.
void writeCollectionRates(ui::GridData &grid);
// The collection rate of the whole totals row (the company's), as the rows' rates are written; empty
// when nothing is billed or the grid has no totals row.
QString totalCollectionRate(const ui::GridData &grid);
// Appends the totals row: "合计" and the sums of columns 5 to 12.
void writeTotalsRow(ui::GridData &grid);

enum class LedgerOutcome {
    Completed,          // figures, rates and totals written
    EndBeforeStart,     // the period was refused; no statement ran
    NoOperationsData,   // none of the projects has operations rows; the grid holds its header only
    Failed,             // a database error stopped the run; the grid keeps what was computed
};

struct LedgerRun {
    ui::GridData grid;
    LedgerOutcome outcome = LedgerOutcome::Completed;
    QStringList messages;              // the run's own messages, in the order they are shown
    std::optional<db::DbError> error;  // set when outcome is Failed
};

class LedgerEngine {
public:
    // Without figures given, one statement per figure (the reference; callers that want speed pass
    // makeLedgerFigures(LedgerMethod::SetBased)).
    explicit LedgerEngine(std::shared_ptr<LedgerFigures> figures = nullptr);

    // Called once the project rows are listed, before the figures are computed (the window shows
    // them and its wait panel).
    using RowsListed = std::function<void(const ui::GridData &)>;

    // The ledger of the given projects (codes of the ticked projects; rows come in the query's order).
    LedgerRun run(db::Connection &c, const QStringList &projectCodes, const LedgerPeriod &period,
                  const RowsListed &rowsListed = {}) const;

private:
    std::shared_ptr<LedgerFigures> m_figures;
};

} // namespace reports
