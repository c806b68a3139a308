#pragma once
// A grid of cell texts and colours, as the windows' grids hold them, without any widget:
// the report engines fill one, the grid widget shows it, the spreadsheet exports read it.
// Rows and columns are numbered from 0 and include the fixed (header) rows and columns.
#include <QRgb>
#include <QString>
#include <QVector>

namespace ui {

struct CellSpan {
    int row, col, rowSpan, colSpan;
};

class GridData {
public:
    enum Align { AlignDefault = 0, AlignLeft, AlignCenter, AlignRight };

    GridData(int rows = 2, int cols = 2) { resize(rows, cols); }

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    // Rows are kept when growing and cut when shrinking, as a grid's row count does.
    void setRows(int rows);
    void setCols(int cols);
    void resize(int rows, int cols);
    int fixedRows() const { return m_fixedRows; }
    int fixedCols() const { return m_fixedCols; }
    void setFixedRows(int n) { m_fixedRows = n; }
    void setFixedCols(int n) { m_fixedCols = n; }

    const QString &text(int r, int c) const;
    void setText(int r, int c, const QString &t);
    void setText(int r, int c, QString &&t);
    // 0 = the grid's default colour
    QRgb backColor(int r, int c) const;
    void setBackColor(int r, int c, QRgb color);
    QRgb foreColor(int r, int c) const;
    void setForeColor(int r, int c, QRgb color);

    // Widths and heights in twips; -1 = default. Width 0 hides the column.
    int colWidth(int c) const { return c < m_colWidth.size() ? m_colWidth.at(c) : -1; }
    void setColWidth(int c, int twips);
    int rowHeight(int r) const { return r < m_rowHeight.size() ? m_rowHeight.at(r) : -1; }
    void setRowHeight(int r, int twips);
    Align colAlignment(int c) const { return c < m_colAlign.size() ? m_colAlign.at(c) : AlignDefault; }
    void setColAlignment(int c, Align a);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool w) { m_wordWrap = w; }

    const QVector<CellSpan> &spans() const { return m_spans; }
    void addSpan(int row, int col, int rowSpan, int colSpan) { m_spans.append({row, col, rowSpan, colSpan}); }
    void clearSpans() { m_spans.clear(); }

    // Appends a row and returns its index.
    int addRow();

private:
    struct Cell {
        QString text;
        QRgb back = 0;
        QRgb fore = 0;
    };
    const Cell *cell(int r, int c) const;
    Cell &cellRef(int r, int c);

    int m_rows = 0, m_cols = 0, m_fixedRows = 1, m_fixedCols = 0;
    QVector<QVector<Cell>> m_cells;
    QVector<int> m_colWidth, m_rowHeight;
    QVector<Align> m_colAlign;
    QVector<CellSpan> m_spans;
    bool m_wordWrap = false;
};

} // namespace ui
