#pragma once
// The windows' grid: fixed header rows and columns inside the cell grid, cell texts and colours,
// merged cells, widths in twips. A model-based view, so large grids show quickly.
#include "ui/GridData.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>

namespace ui {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    GridData &grid() { return m_grid; }
    const GridData &grid() const { return m_grid; }
    void reset(const GridData &g);
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    void cellChanged(int r, int c);
    // The marked row (FlexGrid::setRowHighlight); -1 when none. A reset clears it.
    void setHighlight(int row, int firstCol, int lastCol, const QColor &color);
    int highlightedRow() const { return m_highlightRow; }
    QColor shownBackColor(int r, int c) const;

private:
    GridData m_grid;
    int m_highlightRow = -1, m_highlightFirst = 0, m_highlightLast = -1;
    QColor m_highlightColor;
};

class FlexGrid : public QTableView {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget *parent = nullptr);

    // The whole grid at once (fast path for reports).
    void setGridData(const GridData &g);
    const GridData &gridData() const { return m_model->grid(); }

    int rows() const { return m_model->grid().rows(); }
    void setRows(int n);
    int cols() const { return m_model->grid().cols(); }
    void setCols(int n);
    int fixedRows() const { return m_model->grid().fixedRows(); }
    void setFixedRows(int n);
    int fixedCols() const { return m_model->grid().fixedCols(); }
    void setFixedCols(int n);

    QString textMatrix(int r, int c) const { return m_model->grid().text(r, c); }
    void setTextMatrix(int r, int c, const QString &t);
    QColor cellBackColor(int r, int c) const;
    void setCellBackColor(int r, int c, const QColor &color); // invalid colour = default
    QColor cellForeColor(int r, int c) const;
    void setCellForeColor(int r, int c, const QColor &color);

    int colWidth(int c) const; // twips
    void setColWidth(int c, int twips);
    int rowHeight(int r) const; // twips
    void setRowHeight(int r, int twips);
    void setColAlignment(int c, GridData::Align a);
    void setGridWordWrap(bool on);
    void mergeCells(int row, int col, int rowSpan, int colSpan);

    // Marks a row for the user (the clicked row): its columns first..last are drawn in `color` on
    // screen only; the cells keep their own colours (cellBackColor, gridData(): exports, print,
    // copy), and the row shows them again when the mark moves on. A row of -1 removes the mark;
    // setGridData() and setRows() remove it too.
    void setRowHighlight(int row, int firstCol, int lastCol, const QColor &color);
    int highlightedRow() const;
    // The background the cell shows: the mark, its own colour, the fixed cells' colour, or invalid
    // for the view's default.
    QColor shownBackColor(int r, int c) const;

    // Current cell (the cell last clicked or moved to).
    int row() const;
    int col() const;
    void setCurrentCell(int r, int c);
    // The cell's rectangle in the grid's viewport, in pixels.
    QRect cellRect(int r, int c) const;
    // The part of the viewport where data cells show, not covered by the fixed rows and columns.
    QRect dataArea() const;

    // The selected cells as tab-separated lines, as spreadsheet programs paste them: the rows and
    // visible columns that hold a selected cell, in grid order; when whole rows are selected the
    // header (fixed) rows come first. A text with a tab, a line break or a leading quote is quoted.
    QString selectionText() const;
    // Ctrl+C: selectionText() to the clipboard.
    void copySelection() const;

signals:
    void cellClicked(int row, int col);
    void cellDoubleClicked(int row, int col);

public:
    // Keeps a data row out from under the fixed rows; a fixed row is always in view.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void applyLayout();
    void fitNumberColumns();
    // The fixed rows and columns stay in view while the data scroll: views of the same model lie
    // over the viewport, one showing the fixed rows (following the horizontal scroll bar), one the
    // fixed columns (following the vertical one) and one their corner (never scrolled).
    void syncFrozenRows();
    void placeFrozenRows();
    int frozenHeight() const;
    int frozenWidth() const;
    void keepClearOfFixedColumns(const QModelIndex &index);
    QList<QTableView *> fixedViews() const;
    GridModel *m_model;
    QTableView *m_frozen = nullptr;       // fixed rows
    QTableView *m_frozenCols = nullptr;   // fixed columns
    QTableView *m_corner = nullptr;       // fixed rows of the fixed columns
};

} // namespace ui
