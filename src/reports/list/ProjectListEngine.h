#pragma once
// The projects-under-management list computed into a plain grid: one row per operations row of
// each ticked project, then a totals row. Knows no widget; the window shows the grid, the export and
// the command-line tool read it.
#include "reports/frame/GridLayout.h"
#include "ui/GridData.h"

#include <QDate>
#include <QStringList>

namespace db { class Connection; }

namespace reports {

// Grid columns of a run.
namespace ListCol {
enum {
    Serial = 0, Name, Category, Manager, MasterContract, Start, End, Validity, Service, Address, OwnerKind, Owner,
    Region, Park, BuildingArea, LettableArea, LetArea, VacantArea, Amount, UnitPrice, Customers, Profit,
    Hidden, Count
};
}

// Layout texts of the grid before the first run (no master-contract column) and of every run.
QString projectListLoadLayout();
QString projectListRunLayout();

// A figure as db::format2 (2 decimals) or db::format4 (4 decimals) writes it, and the number that
// text reads back as (db::cellNumber): the list writes six figures a row and sums what it wrote.
struct WrittenNumber {
    QString text;
    double value = 0;
};
WrittenNumber writtenNumber(double v, int decimals);

class ProjectListEngine {
public:
    explicit ProjectListEngine(TextWidth width);

    // The grid the window shows before its first run: the header row only.
    ui::GridData loadGrid() const;

    // The list for the given project codes (any order; the rows come in the query's order), with
    // validity computed for `today`.
    ui::GridData run(db::Connection &c, const QStringList &projectCodes, const QDate &today) const;

private:
    TextWidth m_width;
    ui::GridData m_runHeader;   // the run layout's header row, laid out once
};

} // namespace reports
