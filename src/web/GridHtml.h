#pragma once
// A report grid as an HTML table: the fixed rows as its head, the fixed columns marked so that the
// page keeps them in view, spans, hidden columns left out, alignment and colours as the window shows them.
#include "ui/GridData.h"

#include <QString>

namespace web {

// `cellIds`: each body cell carries its grid row and column (data-r, data-c) for a drill-down.
QString gridHtml(const ui::GridData &grid, bool cellIds);

} // namespace web
