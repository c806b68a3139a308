#pragma once
// The one CSV writer: every CSV the program makes (the windows' 导出CSV, ops-report) is a report grid
// written by it (RFC 4180): one line per grid row, header rows included, the visible columns' cell
// texts as in the grid, CRLF line ends, UTF-8 after one byte-order mark (EF BB BF: Excel on a Chinese
// system reads a file without one as GBK). A text cell that a spreadsheet program would take for a
// formula (sheet::startsLikeFormula) gets a leading apostrophe; cells that read as numbers are
// written unchanged.
#include "ui/GridData.h"

#include <QByteArray>
#include <QString>

namespace reports {

// The file's bytes, byte-order mark included.
QByteArray gridToCsv(const ui::GridData &grid);

// Writes the grid's CSV to path through the output-file door (whole or not at all); returns the
// absolute path written. Throws output::OutputFailure.
QString writeGridCsv(const ui::GridData &grid, const QString &path);

} // namespace reports
