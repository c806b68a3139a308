#pragma once
// The unpaid billing lines behind one figure of the receivable report: a customer's lines of one
// charge category up to the cut-off, or of one ageing group of the property fee, with their total.
// Knows no widget: the window shows the grid in its floating panel.
#include "reports/frame/GridLayout.h"
#include "reports/receivables/UnreceivedEngine.h"
#include "ui/GridData.h"

#include <optional>

namespace db { class Connection; }

namespace reports {

// Columns of the detail list.
namespace DetailCol {
enum { Serial = 0, Customer, Contract, ContractName, Location, Area, Start, End, ChargeItem, Month, Amount, Hidden, Count };
}

QString unreceivedDetailLayout();
// The detail grid as set up at load: the header row only, headers centred, the last column hidden.
ui::GridData unreceivedDetailHeaderGrid(const TextWidth &width);

// Report columns that offer the drill-down: the seven categories, the month groups, the year groups.
bool offersDrillDown(int column);

// What a column title of header row 1 drills into: the set piece (" From 运营_物业费集合" ...) and,
// for an ageing column, its group.
struct DrillDown {
    QString setPiece;
    std::optional<AgeingGroup> group;
};
std::optional<DrillDown> drillDownForTitle(const QString &title);

// The figure of the report grid's cell (row, col) that offers a drill-down: a customer's non-zero
// figure under a title that lists lines (not a header, 小计 or 合计 row). Its project, customer and title.
struct DrillDownTarget {
    QString project, customer, title;
    DrillDown drill;
};
std::optional<DrillDownTarget> drillDownTarget(const ui::GridData &grid, int row, int col);

class UnreceivedDetail;
// The lines behind the cell's figure, as the window's panel lists them; none where the cell offers none.
std::optional<ui::GridData> unreceivedDrillDown(db::Connection &c, const ui::GridData &grid, int row, int col,
                                                const CutOff &cut);

class UnreceivedDetail {
public:
    explicit UnreceivedDetail(TextWidth width) : m_width(std::move(width)) {}

    // Both replace the lines of `grid` (its header row and widened widths stay) and return the
    // number of billing lines listed. `setQuery` is "Select DH" + a set piece.
    int ShowItemDetail(db::Connection &c, ui::GridData &grid, const QString &projectCode, const QString &customer,
                       const QString &setQuery, const CutOff &cut) const;
    int ShowAgeingDetail(db::Connection &c, ui::GridData &grid, const QString &projectCode, const QString &customer,
                         const QString &setQuery, AgeingGroup group, const CutOff &cut) const;

private:
    // Lists the unpaid lines of the customer's property contracts that meet `conditions`.
    int fill(db::Connection &c, ui::GridData &grid, const QString &projectCode, const QString &customer,
             const SqlPiece &conditions) const;

    TextWidth m_width;
};

} // namespace reports
