// The fixed rows and columns stay in view while the cells scroll; a fixed cell must lie level with the
// row (and under the column) it belongs to wherever the grid is scrolled, whatever the row heights.
// A cell too narrow for its text says so with "…" and shows the whole text in its tip.
#include "FrozenGeometry.h"

#include "ui/FlexGrid.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using ui::FlexGrid;
using ui::GridData;

namespace {

struct Shape {
    const char *name;
    int rowHeightTwips;   // the data rows' own height; -1 keeps the default
    bool wrapped;         // some rows taller, their text wrapped
    bool perPixel;        // vertical scrolling by pixels instead of whole rows
    QSize size;
};

GridData shapedGrid(const Shape &s)
{
    GridData g(400, 20);
    g.setFixedRows(2);
    g.setFixedCols(1);
    g.setWordWrap(s.wrapped);
    for (int c = 0; c < g.cols(); ++c)
        g.setColWidth(c, c == 0 ? 600 : 1300);
    g.addSpan(0, 1, 1, 3);
    for (int r = 0; r < g.rows(); ++r) {
        for (int c = 0; c < g.cols(); ++c)
            g.setText(r, c, c == 0 ? QString::number(r) : QStringLiteral("行%1列%2").arg(r).arg(c));
        if (r >= g.fixedRows() && s.rowHeightTwips >= 0)
            g.setRowHeight(r, s.rowHeightTwips);
        if (s.wrapped && r % 7 == 3) {
            g.setRowHeight(r, 255 * 3);
            g.setText(r, 1, QStringLiteral("住宅小区,商业综合体,写字楼,工业园区"));
        }
    }
    g.setRowHeight(0, 400);
    return g;
}

} // namespace

TEST(FrozenGeometry, FixedCellsLieLevelWithTheirRowsAndColumnsWhereverTheGridScrolls)
{
    const Shape shapes[] = {
        {"default rows", -1, false, false, {640, 480}},
        {"default rows, large", -1, false, false, {1500, 900}},
        {"tall rows", 400, false, false, {800, 500}},
        {"odd rows", 263, false, false, {700, 430}},
        {"wrapped rows", -1, true, false, {900, 600}},
        {"wrapped rows, by pixel", -1, true, true, {640, 470}},
        {"short rows, by pixel", 200, false, true, {1000, 700}},
    };
    for (const Shape &s : shapes) {
        SCOPED_TRACE(s.name);
        FlexGrid grid;
        if (s.perPixel)
            grid.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        grid.resize(s.size);
        grid.setGridData(shapedGrid(s));
        grid.show();
        QApplication::processEvents();
        QScrollBar *v = grid.verticalScrollBar(), *h = grid.horizontalScrollBar();
        ASSERT_GT(v->maximum(), 0);
        ASSERT_GT(h->maximum(), 0);
        for (double down : {0.0, 0.1, 0.37, 0.5, 0.83, 1.0}) {
            for (double across : {0.0, 0.6, 1.0}) {
                v->setValue(int(v->maximum() * down));
                h->setValue(int(h->maximum() * across));
                QApplication::processEvents();
                SCOPED_TRACE(testing::Message() << "vertical " << v->value() << ", horizontal " << h->value());
                frozen_geometry::expectLevel(grid);
                if (testing::Test::HasFailure())
                    return;
            }
        }
    }
}

TEST(FrozenGeometry, RowsResizedAfterTheGridIsFilledMoveTheFixedCellsToo)
{
    FlexGrid grid;
    grid.resize(700, 500);
    grid.setGridData(shapedGrid({"", -1, false, false, {}}));
    grid.show();
    QApplication::processEvents();
    grid.setRowHeight(5, 900);        // twips, through the grid
    grid.QTableView::setRowHeight(9, 41);   // pixels, on the view directly
    grid.setColWidth(0, 1100);
    grid.verticalScrollBar()->setValue(3);
    QApplication::processEvents();
    frozen_geometry::expectLevel(grid);
    grid.resizeRowsToContents();
    grid.verticalScrollBar()->setValue(40);
    QApplication::processEvents();
    frozen_geometry::expectLevel(grid);
}

namespace {

// The tip the grid shows where the pointer rests (empty when none). A tip still up from before is
// let go first (a tip goes away a moment after it is told to).
QString tipAt(QAbstractItemView *view, const QPoint &pos)
{
    QToolTip::hideText();
    QDeadlineTimer enough(10000);
    while (QToolTip::isVisible() && !enough.hasExpired())
        QTest::qWait(20);
    QHelpEvent help(QEvent::ToolTip, pos, view->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(view->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

TEST(CutCells, ACutTextEndsInAnEllipsisAndShowsWholeInItsTip)
{
    const QString whole = QStringLiteral("住宅小区,商业综合体");
    GridData g(30, 4);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.setColWidth(0, 900);
    g.setColWidth(1, 1200);   // too narrow for the whole text
    g.setColWidth(2, 4000);
    g.setColWidth(3, 1200);
    for (int r = 1; r < g.rows(); ++r) {
        g.setText(r, 0, QStringLiteral("项目%1号翠湖天地物业").arg(r));   // cut in the fixed column too
        g.setText(r, 1, whole);
        g.setText(r, 2, whole);
        g.setText(r, 3, QStringLiteral("短"));
    }
    FlexGrid grid;
    grid.resize(700, 400);
    grid.setGridData(g);
    grid.show();
    QApplication::processEvents();

    // what the cut cell shows is a beginning of its text followed by "…"
    const QRect cell = grid.cellRect(2, 1);
    const QImage cut = grid.viewport()->grab(cell).toImage();
    bool readsAsEllipsis = false;
    for (int k = 1; k < whole.size() && !readsAsEllipsis; ++k) {
        grid.setTextMatrix(2, 1, whole.left(k) + QStringLiteral("…"));
        QApplication::processEvents();
        readsAsEllipsis = grid.viewport()->grab(cell).toImage() == cut;
    }
    grid.setTextMatrix(2, 1, whole);
    QApplication::processEvents();
    EXPECT_TRUE(readsAsEllipsis) << "the cut cell does not end in an ellipsis";

    // the tip: the whole text on a cut cell, none on a cell that shows all of it
    EXPECT_EQ(tipAt(&grid, grid.cellRect(3, 1).center()), whole);
    EXPECT_EQ(tipAt(&grid, grid.cellRect(3, 2).center()), QString());
    EXPECT_EQ(tipAt(&grid, grid.cellRect(3, 3).center()), QString());
    auto *fixedCols = grid.findChild<QTableView *>(QStringLiteral("FixedCols"));
    ASSERT_NE(fixedCols, nullptr);
    const QRect first = fixedCols->visualRect(grid.model()->index(3, 0));
    EXPECT_EQ(tipAt(fixedCols, first.center()), QStringLiteral("项目3号翠湖天地物业"));

    // wrapped rows: cut when the lines need more height than the row has
    GridData w = g;
    w.setWordWrap(true);
    w.setRowHeight(4, 255 * 3);
    grid.setGridData(w);
    QApplication::processEvents();
    EXPECT_EQ(tipAt(&grid, grid.cellRect(4, 1).center()), QString());
    EXPECT_EQ(tipAt(&grid, grid.cellRect(5, 1).center()), whole);
    QToolTip::hideText();
}

TEST(CutCells, TheSerialColumnIsWideEnoughForItsLongestNumber)
{
    GridData g(7801, 3);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.setColWidth(0, 450);   // as wide as "序号"
    g.setColWidth(1, 2000);
    g.setColWidth(2, 2000);
    g.setText(0, 0, QStringLiteral("序号"));
    for (int r = 1; r < g.rows(); ++r) {
        g.setText(r, 0, QString::number(r));
        g.setText(r, 1, QStringLiteral("客户%1").arg(r));
    }
    g.setText(7800, 0, QString());   // a totals row carries no number
    g.setText(7800, 1, QStringLiteral("合计"));
    FlexGrid grid;
    grid.resize(500, 400);
    grid.setGridData(g);
    grid.show();
    QApplication::processEvents();
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    EXPECT_GE(grid.columnWidth(0), grid.fontMetrics().horizontalAdvance(QStringLiteral("7786")) + 2 * margin);
    grid.scrollTo(grid.model()->index(7786, 1));
    QApplication::processEvents();
    auto *fixedCols = grid.findChild<QTableView *>(QStringLiteral("FixedCols"));
    ASSERT_NE(fixedCols, nullptr);
    EXPECT_EQ(fixedCols->width(), grid.columnWidth(0));
    EXPECT_EQ(tipAt(fixedCols, fixedCols->visualRect(grid.model()->index(7786, 0)).center()), QString());

    // a column of names is left as it was laid out
    GridData names = g;
    for (int r = 1; r < names.rows(); ++r)
        names.setText(r, 0, QStringLiteral("项目%1").arg(r));
    grid.setGridData(names);
    EXPECT_EQ(grid.columnWidth(0), ui::twips(450));
}
