/*
 * Checks that cells drawn by the grid's fixed-row and fixed-column views line up with the grid's
 * own cells. Each visible view sharing the grid's model is taken in turn, and the part of it not
 * covered by views stacked above it is worked out. For every single, unhidden cell the view has in
 * sight within that part, its rectangle is compared with where the grid places that row and
 * column. The check stops at the first gtest failure and returns the number of cells compared.
 */
#include "FrozenGeometry.h"

#include "ui/FlexGrid.h"

#include <QHeaderView>
#include <QRegion>

#include <utility>

#include <gtest/gtest.h>

namespace frozen_geometry {

int expectLevel(const ui::FlexGrid &grid)
{
    // Fixed counts are capped at the grid's size, so a grid with fewer rows or columns than it
    // fixes does not read headers past its end.
    const int fixedRows = qMin(grid.fixedRows(), grid.rows());
    const int fixedCols = qMin(grid.fixedCols(), grid.cols());
    const QHeaderView *rowsHeader = grid.verticalHeader();
    const QHeaderView *colsHeader = grid.horizontalHeader();
    int checked = 0;
    const auto views = grid.findChildren<QTableView *>();
    for (const QTableView *view : views) {
        // Only views that are shown and share the grid's model can draw its cells.
        if (!view->isVisible() || view->model() != grid.model())
            continue;
        // what a view shows, less what the views stacked over it cover (in the grid viewport's pixels)
        const auto inGrid = [&grid](const QTableView *v, const QRect &r) {
            // Maps a rectangle from the view's viewport into grid coordinates, then subtracts the
            // grid viewport's offset, so every rectangle compared below is relative to the grid's
            // viewport.
            return QRect(v->viewport()->mapTo(&grid, r.topLeft()) - grid.viewport()->pos(), r.size());
        };
        QRegion shown(inGrid(view, view->viewport()->rect()));
        const QObjectList siblings = view->parent()->children();
        // Siblings after this view in the child list are drawn over it, so their viewports are cut
        // out of what this view shows.
        for (qsizetype k = siblings.indexOf(const_cast<QTableView *>(view)) + 1; k < siblings.size(); ++k) {
            const auto *above = qobject_cast<const QTableView *>(siblings.at(k));
            if (above && above->isVisible() && above->model() == grid.model())
                shown -= inGrid(above, above->viewport()->rect());
        }
        // only the rows and columns the view has in sight
        const QRect port = view->viewport()->rect();
        // rowAt and columnAt return -1 past the last row or column. For example, a viewport
        // reaching below the last of 8 rows gives last = -1, which becomes 7, and a -1 first
        // becomes 0.
        const auto firstLast = [](int first, int last, int count) {
            return std::make_pair(first < 0 ? 0 : first, last < 0 ? count - 1 : last);
        };
        const auto [firstRow, lastRow] = firstLast(view->rowAt(port.top()), view->rowAt(port.bottom()), grid.rows());
        const auto [firstCol, lastCol] = firstLast(view->columnAt(port.left()), view->columnAt(port.right()), grid.cols());
        for (int r = firstRow; r <= lastRow; ++r) {
            if (view->isRowHidden(r) || grid.isRowHidden(r))
                continue;
            for (int c = firstCol; c <= lastCol; ++c) {
                if (view->isColumnHidden(c) || grid.isColumnHidden(c))
                    continue;
                const QModelIndex i = grid.model()->index(r, c);
                // spans are drawn from their first cell
                if (view->rowSpan(r, c) != 1 || view->columnSpan(r, c) != 1 || grid.rowSpan(r, c) != 1 ||
                    grid.columnSpan(r, c) != 1)
                    continue;
                const QRect inView = view->visualRect(i);
                if (!inView.isValid())
                    continue;
                const QRect drawn = inGrid(view, inView);
                // Cells wholly hidden behind the views above cannot be seen, so their placement is
                // not checked.
                if (!shown.intersects(drawn))
                    continue;
                const QRect own = grid.visualRect(i);
                // a fixed row stays at its place from the top, a fixed column at its place from the left
                const int top = r < fixedRows ? rowsHeader->sectionPosition(r) : own.top();
                const int left = c < fixedCols ? colsHeader->sectionPosition(c) : own.left();
                EXPECT_EQ(drawn.top(), top) << view->objectName().toStdString() << " row " << r << " col " << c;
                EXPECT_EQ(drawn.height(), own.height()) << view->objectName().toStdString() << " row " << r << " col " << c;
                EXPECT_EQ(drawn.left(), left) << view->objectName().toStdString() << " row " << r << " col " << c;
                EXPECT_EQ(drawn.width(), own.width()) << view->objectName().toStdString() << " row " << r << " col " << c;
                ++checked;
                // Returning at the first failure keeps one misplaced view from flooding the output
                // with one failure per cell.
                if (::testing::Test::HasFailure())
                    return checked;
            }
        }
    }
    return checked;
}

} // namespace frozen_geometry
