#pragma once
// A report grid as CSV (RFC 4180): one line per grid row, header rows included, the visible columns'
// cell texts exactly as in the grid, CRLF line ends, UTF-8.
#include "ui/GridData.h"

#include <QByteArray>

namespace reports {

QByteArray gridToCsv(const ui::GridData &grid);

} // namespace reports
