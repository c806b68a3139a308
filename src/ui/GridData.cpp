/*
 * Holds grid cells as a vector of row vectors, plus separate per-column width and alignment
 * vectors and a per-row height vector that grow only when a value is set, and a list of merged
 * spans. resize() is the one place that sizes every row and prunes spans; addRow() only appends.
 * Reading a cell out of range gives empty text and colour 0, and writing one out of range does
 * nothing.
 */
#include "ui/GridData.h"

namespace ui {

namespace {
// text() returns a reference, so an out-of-range cell needs an object that outlives the call.
const QString kEmpty;
}

void GridData::setRows(int rows)
{
    resize(rows, m_cols);
}

void GridData::setCols(int cols)
{
    resize(m_rows, cols);
}

void GridData::resize(int rows, int cols)
{
    // Negative counts become 0, so resize(-1, 3) gives no rows with m_cols 3.
    rows = qMax(0, rows);
    cols = qMax(0, cols);
    m_cells.resize(rows);
    for (auto &row : m_cells)
        row.resize(cols);
    m_rows = rows;
    m_cols = cols;
    // spans outside the grid go
    QVector<CellSpan> kept;
    // A span must end inside the grid. Shrinking to 3 rows keeps a span at row 1 with rowSpan 2
    // (1+2 <= 3) but drops one at row 2 with rowSpan 2.
    for (const CellSpan &s : m_spans)
        if (s.row + s.rowSpan <= rows && s.col + s.colSpan <= cols)
            kept << s;
    m_spans = kept;
}

const GridData::Cell *GridData::cell(int r, int c) const
{
    if (r < 0 || r >= m_rows || c < 0 || c >= m_cols)
        return nullptr;
    return &m_cells.at(r).at(c);
}

GridData::Cell &GridData::cellRef(int r, int c)
{
    Q_ASSERT(r >= 0 && r < m_rows && c >= 0 && c < m_cols);
    // Callers check the range before calling; the assertion only catches one that did not.
    return m_cells[r][c];
}

const QString &GridData::text(int r, int c) const
{
    const Cell *x = cell(r, c);
    return x ? x->text : kEmpty;
}

void GridData::setText(int r, int c, const QString &t)
{
    if (r >= 0 && r < m_rows && c >= 0 && c < m_cols)
        cellRef(r, c).text = t;
}

void GridData::setText(int r, int c, QString &&t)
{
    if (r >= 0 && r < m_rows && c >= 0 && c < m_cols)
        cellRef(r, c).text = std::move(t);
}

QRgb GridData::backColor(int r, int c) const
{
    const Cell *x = cell(r, c);
    return x ? x->back : 0;
}

void GridData::setBackColor(int r, int c, QRgb color)
{
    if (r >= 0 && r < m_rows && c >= 0 && c < m_cols)
        cellRef(r, c).back = color;
}

QRgb GridData::foreColor(int r, int c) const
{
    const Cell *x = cell(r, c);
    return x ? x->fore : 0;
}

void GridData::setForeColor(int r, int c, QRgb color)
{
    if (r >= 0 && r < m_rows && c >= 0 && c < m_cols)
        cellRef(r, c).fore = color;
}

void GridData::setColWidth(int c, int twips)
{
    if (c < 0)
        return;
    // Example: setColWidth(5, 1440) on an empty vector fills columns 0..4 with -1 (default) and
    // then sets column 5.
    if (c >= m_colWidth.size())
        m_colWidth.resize(c + 1, -1);
    m_colWidth[c] = twips;
}

void GridData::setRowHeight(int r, int twips)
{
    if (r < 0)
        return;
    if (r >= m_rowHeight.size())
        m_rowHeight.resize(r + 1, -1);
    m_rowHeight[r] = twips;
}

void GridData::setColAlignment(int c, Align a)
{
    if (c < 0)
        return;
    if (c >= m_colAlign.size())
        m_colAlign.resize(c + 1, AlignDefault);
    m_colAlign[c] = a;
}

int GridData::addRow()
{
    // only the new row is sized: report runs append thousands of rows one by one
    m_cells.append(QVector<Cell>(m_cols));
    // The post-increment returns the old count, which is the new row's index.
    return m_rows++;
}

} // namespace ui
