#pragma once
// Grid header layouts given as a layout text: columns separated by "|", each header preceded by
// "<" (data left-aligned) or ">" (data right-aligned); blanks after a header widen its column; the
// text ends with "|", which adds a last empty column that stays hidden. Headers are centred.
#include "ui/GridData.h"

#include <QFont>
#include <functional>

namespace reports {

// Width of a text in the report font, in twips.
using TextWidth = std::function<int(const QString &)>;
// Measures with the given font (needs a QGuiApplication). Every TextWidth of one font shares its
// widths: a text is measured once in the process.
TextWidth fontTextWidth(const QFont &font);
// Texts measured so far by fontTextWidth (not found among the widths already known).
quint64 textsMeasured();
// The report windows' font: "微软雅黑" 9 pt.
QFont reportFont();

// One header row, one fixed column, the header texts (without the widening blanks), alignments and
// widths: each column as wide as its header with its blanks plus the cell margin; the last column 0.
ui::GridData gridFromLayout(const QString &layout, const TextWidth &width);

// Widens every visible column of the row whose text (plus the cell margin) no longer fits. A cell
// whose text is that of the same column in `fittedRow` (a row fitted before) already fits and is not
// measured again: sorted lists repeat their classifications row after row.
void growColumnsToFit(ui::GridData &grid, int row, const TextWidth &width, int fittedRow = -1);

// Margin added to a text's width to give the column width.
constexpr int kCellMarginTwips = 90;

} // namespace reports
