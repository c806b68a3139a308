#pragma once
// A report grid as CSV (RFC 4180): one line per grid row, header rows included, the visible columns'
// cell texts as in the grid, CRLF line ends, UTF-8 after a byte-order mark (EF BB BF: Excel on a
// Chinese system reads a file without one as GBK). A text cell that a spreadsheet program would take
// for a formula (it begins with "=", "+", "-", "@", a tab or a carriage return) gets a leading
// apostrophe; cells that read as numbers are written unchanged.
#include "ui/GridData.h"

#include <QByteArray>

namespace reports {

QByteArray gridToCsv(const ui::GridData &grid);

// A text that a spreadsheet program would take for a formula (a number with a sign is not one).
bool startsLikeSpreadsheetFormula(const QString &text);

} // namespace reports
