#pragma once
// The receivable report computed by a few grouped statements instead of one statement per figure:
// which of the projects have operations data, their names, and every figure of every customer of
// their property contracts at once, summed and grouped by project and customer in the database.
// The rows are then laid out in the order of the given projects, exactly as the per-figure run lays
// them out. Knows no widget.
#include "reports/receivables/UnreceivedEngine.h"

namespace reports {

// Codes sent per statement (SQL Server accepts at most 2,100 bound values in one statement).
constexpr int kSetBasedCodesPerStatement = 1000;

// Appends the rows of the reported projects, their subtotals and the "合计" row to a grid that holds
// the header rows. Projects go to the database in chunks of `codesPerStatement`, three statements a
// chunk, so that no statement binds more values than a server accepts.
void runSetBased(db::Connection &c, const QStringList &projectCodes, const CutOff &cut, ui::GridData &grid,
                 int codesPerStatement = kSetBasedCodesPerStatement);

} // namespace reports
