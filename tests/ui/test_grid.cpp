/*
 * Tests GridData, the cell store, and FlexGrid, the table view that shows it. Resizing must keep
 * cells inside the new bounds, widths in twips, colours and merges must read back, and bulk data
 * must reach the model row for row. Most of the file checks the child view named FixedRows, which
 * draws the fixed rows over the top of the viewport. It must stay level with the data columns and
 * keep its picture. It must pass clicks and wheel turns on to the grid and never cover the current
 * cell, whatever clicks, keys, scrolling or resizing came first. Ctrl+C must put tab-separated
 * text on the clipboard, and repainting must match, pixel for pixel, what a plain
 * QStyledItemDelegate draws.
 */
#include "mainwin/SharedProcedures.h"
#include "ui/FlexGrid.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

using ui::FlexGrid;
using ui::GridData;

TEST(GridData, ResizeKeepsCellsAndDropsSpansOutside)
{
    GridData g(3, 3);
    g.setText(1, 1, QStringLiteral("保留"));
    g.setText(2, 2, QStringLiteral("去掉"));
    g.addSpan(0, 0, 1, 3);
    g.addSpan(1, 0, 2, 1);
    // Shrinking to 2 rows drops row 2, so the span starting at (1,0) and covering two rows would
    // reach past the end and must go. The one-row span across row 0 still fits and is kept, which
    // leaves exactly one span.
    g.resize(2, 3);
    EXPECT_EQ(g.text(1, 1), QStringLiteral("保留"));
    EXPECT_EQ(g.text(2, 2), QString()); // outside: empty, no crash
    ASSERT_EQ(g.spans().size(), 1);
    EXPECT_EQ(g.spans()[0].colSpan, 3);
    // Growing back to 3 rows must not bring back the text that stood at (2,2) before the shrink.
    g.setRows(3);
    EXPECT_EQ(g.text(2, 2), QString()); // a row added again starts empty
}

TEST(FlexGrid, CellsWidthsColoursAndMerges)
{
    FlexGrid grid;
    grid.setCols(4);
    grid.setRows(3);
    grid.setTextMatrix(0, 1, QStringLiteral("项目名称"));
    grid.setTextMatrix(2, 3, QStringLiteral("12.00"));
    // A width of 0 twips is expected to hide the column rather than draw it with no width.
    grid.setColWidth(0, 0);
    grid.setColWidth(1, 1500);
    grid.setCellBackColor(2, 3, QColor(255, 128, 128));
    // The test then reads a span of two columns at row 0, column 1, where the header text was set.
    grid.mergeCells(0, 1, 1, 2);

    EXPECT_EQ(grid.textMatrix(0, 1), QStringLiteral("项目名称"));
    EXPECT_EQ(grid.textMatrix(2, 3), QStringLiteral("12.00"));
    EXPECT_TRUE(grid.isColumnHidden(0));
    EXPECT_EQ(grid.columnWidth(1), ui::twips(1500));
    EXPECT_EQ(grid.colWidth(1), 1500);
    EXPECT_EQ(grid.cellBackColor(2, 3), QColor(255, 128, 128));
    // A cell with no colour set reports an invalid QColor, not a default colour.
    EXPECT_FALSE(grid.cellBackColor(1, 3).isValid());
    EXPECT_EQ(grid.columnSpan(0, 1), 2);
    // the model shows what the grid holds
    EXPECT_EQ(grid.model()->data(grid.model()->index(2, 3)).toString(), QStringLiteral("12.00"));
}

TEST(FlexGrid, ResetGridRowsLeavesHeaderAndOneEmptyRow)
{
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(5);
    grid.setTextMatrix(0, 0, QStringLiteral("编号"));
    grid.setTextMatrix(3, 1, QStringLiteral("x"));
    // Afterwards the grid has 2 rows: the header row keeps its text and row 1 is empty, though row
    // 3 held "x" before.
    mainwin::ResetGridRows(&grid);
    EXPECT_EQ(grid.rows(), 2);
    EXPECT_EQ(grid.textMatrix(0, 0), QStringLiteral("编号"));
    EXPECT_EQ(grid.textMatrix(1, 1), QString());
}

TEST(FlexGrid, BulkDataShowsEveryRow)
{
    // 10001 rows give one header row and 10000 data rows. Each cell holds r*100+c, so row 10000,
    // column 5 holds 1000005, the value checked below.
    GridData g(10001, 20);
    for (int r = 1; r < g.rows(); ++r)
        for (int c = 0; c < g.cols(); ++c)
            g.setText(r, c, QString::number(r * 100 + c));
    // The width of 0 set on the data before it is handed over must still hide column 19 in the
    // grid.
    g.setColWidth(19, 0);
    FlexGrid grid;
    grid.setGridData(g);
    EXPECT_EQ(grid.model()->rowCount(), 10001);
    EXPECT_EQ(grid.textMatrix(10000, 5), QStringLiteral("1000005"));
    EXPECT_TRUE(grid.isColumnHidden(19));
}

TEST(FlexGrid, FixedRowsStayInViewWhileDataRowsScroll)
{
    FlexGrid grid;
    grid.resize(400, 200);
    GridData g(500, 3);
    g.setFixedRows(2);
    g.setText(0, 0, QStringLiteral("账龄"));
    g.setText(1, 0, QStringLiteral("序号"));
    // Row 0 is 600 twips tall, so the overlay's height below is that plus row 1's height, both
    // turned into pixels.
    g.setRowHeight(0, 600);
    for (int r = 2; r < g.rows(); ++r)
        g.setText(r, 0, QString::number(r));
    grid.setGridData(g);
    grid.show();
    // After scrolling to the bottom, only the overlay can still be showing rows 0 and 1.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());

    auto *fixed = grid.findChild<QTableView *>(QStringLiteral("FixedRows"));
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(fixed->isVisible());
    EXPECT_EQ(fixed->height(), ui::twips(600) + grid.rowHeight(1) / ui::kTwipsPerPixel);
    // the data rows have scrolled away under it, the header rows have not
    EXPECT_GT(grid.rowAt(0), 2);
    // Points 2 px inside the first row and 2 px below its 600-twip height must land on overlay
    // rows 0 and 1.
    EXPECT_EQ(fixed->indexAt(QPoint(2, 2)).row(), 0);
    EXPECT_EQ(fixed->indexAt(QPoint(2, ui::twips(600) + 2)).row(), 1);

    int clickedRow = -1;
    QObject::connect(&grid, &FlexGrid::cellClicked, [&](int r, int) { clickedRow = r; });
    // A click on overlay row 1 must come out of the grid as cellClicked for row 1, the same row
    // number.
    emit fixed->clicked(fixed->model()->index(1, 0));
    EXPECT_EQ(clickedRow, 1);

    // no fixed rows, no overlay
    grid.setFixedRows(0);
    EXPECT_FALSE(fixed->isVisible());
}

namespace {

// 300 rows under two fixed rows (the first one tall), 12 columns of 80 px: wider and taller than the grid.
GridData headedGrid()
{
    // Twelve columns of 1200 twips make the grid wider than its viewport, and 300 rows make it
    // taller, so both scroll bars are in use.
    GridData g(300, 12);
    g.setFixedRows(2);
    g.setFixedCols(1);
    // The tall first row is what expectHeaderRowsInPlace assumes when it takes twips(600) as the
    // top row's height.
    g.setRowHeight(0, 600);
    for (int c = 0; c < g.cols(); ++c) {
        g.setColWidth(c, 1200);
        g.setText(0, c, QStringLiteral("表头%1").arg(c));
        g.setText(1, c, QStringLiteral("列名%1").arg(c));
        for (int r = 2; r < g.rows(); ++r)
            g.setText(r, c, QStringLiteral("%1-%2").arg(r).arg(c));
    }
    return g;
}

std::pair<int, int> rowCol(const QModelIndex &i)
{
    return {i.row(), i.column()};
}

QTableView *fixedRowsOf(FlexGrid &grid)
{
    return grid.findChild<QTableView *>(QStringLiteral("FixedRows"));
}

void clickCell(FlexGrid &grid, int row, int col)
{
    // cellRect is in viewport coordinates, so the click goes to the viewport at the cell's centre.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.cellRect(row, col).center());
}

// What the overlay shows along the grid's width: the two header rows, column for column with the data.
void expectHeaderRowsInPlace(FlexGrid &grid, const char *what)
{
    SCOPED_TRACE(what);
    QTableView *fixed = fixedRowsOf(grid);
    ASSERT_NE(fixed, nullptr);
    ASSERT_TRUE(fixed->isVisible());
    const int top = ui::twips(600), second = ui::twips(grid.rowHeight(1));
    // The overlay must sit exactly on the viewport's top-left, as wide as the viewport and as tall
    // as both header rows together.
    EXPECT_EQ(fixed->geometry(), QRect(grid.viewport()->geometry().topLeft(), QSize(grid.viewport()->width(), top + second)));
    // The check samples three x positions: 3 px from the left edge, the middle and 3 px from the
    // right edge. At each, the overlay must show the same column as the data under it, which holds
    // only if its horizontal scrolling follows the grid's.
    for (int x : {3, grid.viewport()->width() / 2, grid.viewport()->width() - 3}) {
        const int col = grid.columnAt(x);
        ASSERT_GE(col, 0);
        EXPECT_EQ(rowCol(fixed->indexAt(QPoint(x, 2))), std::make_pair(0, col)) << "x " << x;
        EXPECT_EQ(rowCol(fixed->indexAt(QPoint(x, top + 2))), std::make_pair(1, col)) << "x " << x;
        EXPECT_EQ(fixed->visualRect(fixed->model()->index(1, col)).top(), top);
        // Row 5 stands for any data row: the overlay cell's left edge must match the data cell's
        // left edge, whatever the horizontal scroll.
        EXPECT_EQ(fixed->visualRect(fixed->model()->index(1, col)).left(), grid.cellRect(5, col).left());
    }
    // the current data cell is never hidden under the header
    const QModelIndex current = grid.currentIndex();
    // A current cell in rows 0 or 1 is shown by the overlay itself, so only a current cell in the
    // data rows is checked.
    if (current.isValid() && current.row() >= grid.fixedRows()) {
        const QRect r = grid.visualRect(current);
        // The top of the current data cell must lie at or below the bottom of the header rows and
        // above the bottom of the viewport.
        EXPECT_GE(r.top(), top + second) << "current row " << current.row();
        EXPECT_LT(r.top(), grid.viewport()->height()) << "current row " << current.row();
    }
}

} // namespace

TEST(FlexGrid, HeaderRowsStayPutWhateverTheUserDoes)
{
    using Action = std::function<void(FlexGrid &)>;
    // keys turns a list of key and modifier pairs into an Action that sends them to the grid one
    // after another, in the order given.
    const auto keys = [](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> ks) {
        return [ks](FlexGrid &g) {
            for (const auto &[k, m] : ks)
                QTest::keyClick(&g, k, m);
        };
    };
    const struct {
        const char *what;
        Action act;
    } cases[] = {
        {"click on a data row in view", [](FlexGrid &g) { clickCell(g, 4, 2); }},
        {"click after scrolling down",
         [](FlexGrid &g) {
             g.verticalScrollBar()->setValue(120);
             // A point 4 px above the bottom of the viewport lands on the last visible row, after
             // scrolling down by 120.
             QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, g.viewport()->height() - 4));
         }},
        {"click after scrolling right",
         [](FlexGrid &g) {
             g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->maximum());
             QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(g.viewport()->width() - 20, 80));
         }},
        {"arrows and pages down, then right",
         [keys](FlexGrid &g) {
             clickCell(g, 3, 1);
             keys({{Qt::Key_Down, {}}, {Qt::Key_Down, {}}, {Qt::Key_PageDown, {}}, {Qt::Key_PageDown, {}},
                   {Qt::Key_Right, {}}, {Qt::Key_Right, {}}, {Qt::Key_Right, {}}, {Qt::Key_Right, {}},
                   {Qt::Key_Right, {}}, {Qt::Key_Right, {}}})(g);
         }},
        {"to the end and back up by keys",
         [keys](FlexGrid &g) {
             clickCell(g, 3, 1);
             // Ctrl+End goes to the last cell, then Page Up and two Ups move back up towards the
             // top of the view.
             keys({{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_PageUp, {}}, {Qt::Key_Up, {}}, {Qt::Key_Up, {}}})(g);
         }},
        {"up from deep down, one row at a time",
         [keys](FlexGrid &g) {
             g.setCurrentCell(150, 1);
             for (int i = 0; i < 12; ++i)
                 QTest::keyClick(&g, Qt::Key_Up);
         }},
        {"home by keys from deep down", [keys](FlexGrid &g) {
             g.setCurrentCell(200, 3);
             keys({{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_Up, {}}})(g);
             // The data rows start at 2 because there are two fixed rows, so Ctrl+Home followed by
             // Up must not move the current row into the header.
             EXPECT_EQ(g.row(), 2);   // the keys stay among the data rows
         }},
        {"wheel over the header",
         [](FlexGrid &g) {
             QTableView *fixed = fixedRowsOf(g);
             const QPoint at(40, 10);
             // A negative vertical angleDelta of 360 is a wheel turn towards the user, which
             // scrolls down. It is sent to the overlay, and the grid's data must move.
             QWheelEvent wheel(at, fixed->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(fixed->viewport(), &wheel);
             EXPECT_GT(g.verticalScrollBar()->value(), 0);   // the data scrolled, not the header
             clickCell(g, g.rowAt(g.viewport()->height() - 4), 2);
         }},
        {"resized smaller after a click",
         [](FlexGrid &g) {
             clickCell(g, 6, 2);
             // Shrinking the grid after a click must not leave the overlay sized for the old
             // viewport.
             g.resize(260, 170);
             clickCell(g, g.rowAt(g.viewport()->height() - 4), 1);
         }},
        {"run again after a click",
         [](FlexGrid &g) {
             g.verticalScrollBar()->setValue(40);
             clickCell(g, g.rowAt(g.viewport()->height() - 4), 2);
             // Loading fresh data into a grid that is scrolled and has a current cell must lay the
             // overlay out again.
             g.setGridData(headedGrid());
             clickCell(g, g.rowAt(g.viewport()->height() - 4), 3);
         }},
        {"click on a header cell, then on data", [](FlexGrid &g) {
             QTableView *fixed = fixedRowsOf(g);
             QTest::mouseClick(fixed->viewport(), Qt::LeftButton, Qt::NoModifier,
                               fixed->visualRect(fixed->model()->index(1, 2)).center());
             // A click on overlay row 1 must make row 1 the grid's current row.
             EXPECT_EQ(g.row(), 1);
             clickCell(g, 7, 2);
         }},
    };
    for (const auto &c : cases) {
        // Each case starts on a new grid so that no scrolling or current cell carries over from
        // the case before.
        FlexGrid grid;
        grid.resize(420, 260);
        grid.setGridData(headedGrid());
        grid.show();
        // Geometry and grab() need a window that has actually been shown on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        expectHeaderRowsInPlace(grid, "before");
        // The overlay's picture before the action is the reference the picture taken afterwards
        // must match.
        const QImage before = fixedRowsOf(grid)->grab().toImage();

        c.act(grid);
        QApplication::processEvents();
        expectHeaderRowsInPlace(grid, c.what);

        // back at the left edge the header looks exactly as it did
        grid.horizontalScrollBar()->setValue(0);
        const QImage after = fixedRowsOf(grid)->grab().toImage();
        // Only the area common to both images is compared, since the overlay gets narrower when a
        // case resizes the grid.
        const QRect common = before.rect() & after.rect();
        EXPECT_TRUE(before.copy(common) == after.copy(common)) << c.what;
    }
}

TEST(FlexGrid, ClickedCellsReportTheirRowWhereverTheGridIsScrolled)
{
    FlexGrid grid;
    grid.resize(420, 260);
    grid.setGridData(headedGrid());
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QList<QPair<int, int>> clicks;
    QObject::connect(&grid, &FlexGrid::cellClicked, [&](int r, int c) { clicks << qMakePair(r, c); });

    grid.verticalScrollBar()->setValue(90);
    // The row under the click point is read before the click, so the click's report can be checked
    // against it.
    const int bottomRow = grid.rowAt(grid.viewport()->height() - 4);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, grid.viewport()->height() - 4));
    // the header shows over the rows that scrolled under it: a click there is a header click
    QTableView *fixed = fixedRowsOf(grid);
    // y = 3 is inside overlay row 0, which covers data rows that have scrolled under it. The click
    // must report row 0, not the data row beneath.
    QTest::mouseClick(fixed->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 3));
    ASSERT_EQ(clicks.size(), 2);
    EXPECT_EQ(clicks.at(0), qMakePair(bottomRow, grid.columnAt(100)));
    EXPECT_EQ(clicks.at(1), qMakePair(0, grid.columnAt(100)));
    // The scroll value set at 90 must not change, though the current row moves into the header.
    EXPECT_EQ(grid.verticalScrollBar()->value(), 90);   // a header click does not move the data
}

namespace {

// Two header rows (the second names the figures), a hidden last column, three data rows; one name
// holds a tab, one a line break, one a quote.
GridData copyFixture()
{
    // Columns 2 and 3 share the header "账龄" in row 0, and row 1 names them. Column 4 holds A1 to
    // A3 but is hidden below by its width of 0.
    GridData g(5, 5);
    g.setFixedRows(2);
    g.setFixedCols(1);
    const char *texts[5][5] = {
        {"序号", "项目名称", "账龄", "账龄", ""},
        {"序号", "项目名称", "1个月", "合计", ""},
        {"1", "甲\t一", "10.00", "10.00", "A1"},
        {"2", "乙\r\n二", "", "5.50", "A2"},
        {"3", "\"丙\"", "7", "7.00", "A3"},
    };
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            g.setText(r, c, QString::fromUtf8(texts[r][c]));
    for (int c = 0; c < 4; ++c)
        g.setColWidth(c, 1200);
    g.setColWidth(4, 0);
    return g;
}

} // namespace

TEST(FlexGrid, CtrlCCopiesTheSelectionAsTabSeparatedText)
{
    FlexGrid grid;
    grid.resize(800, 300);
    grid.setGridData(copyFixture());
    grid.show();
    QApplication::processEvents();
    auto *m = grid.model();
    // select makes (r1,c1) current, then replaces any earlier selection with the rectangle from
    // (r1,c1) to (r2,c2).
    const auto select = [&](int r1, int c1, int r2, int c2) {
        grid.setCurrentCell(r1, c1);
        grid.selectionModel()->select(QItemSelection(m->index(r1, c1), m->index(r2, c2)),
                                      QItemSelectionModel::ClearAndSelect);
    };
    const struct {
        const char *name;
        int r1, c1, r2, c2;
        const char *expected;
    } cases[] = {
        {"one cell", 2, 2, 2, 2, "10.00"},
        {"a block of cells: no headers, an empty cell stays a field", 2, 2, 3, 3, "10.00\t10.00\n\t5.50"},
        {"whole rows: the header rows first, the hidden column left out", 3, 0, 4, 4,
         "序号\t项目名称\t账龄\t账龄\n序号\t项目名称\t1个月\t合计\n2\t\"乙\n二\"\t\t5.50\n3\t\"\"\"丙\"\"\"\t7\t7.00"},
        {"a tab inside a name is quoted", 2, 1, 2, 1, "\"甲\t一\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Setting a known text first shows up a Ctrl+C that leaves the clipboard untouched.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        select(c.r1, c.c1, c.r2, c.c2);
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), std::string(c.expected));
    }

    // a drag over the cells selects a range, not just the last cell
    grid.clearSelection();
    // Pressing on (2,2), moving to (4,3) and releasing there selects 3 rows by 2 columns. The last
    // row's empty cell is not involved, so the expected text is the block case plus the row
    // "7\t7.00".
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, grid.cellRect(2, 2).center());
    QTest::mouseMove(grid.viewport(), grid.cellRect(4, 3).center());
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, grid.cellRect(4, 3).center());
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), std::string("10.00\t10.00\n\t5.50\n7\t7.00"));
}

// Painting the grid again shows exactly what Qt's own cell drawing shows: texts cut with "…",
// aligned, wrapped, on coloured cells, in the fixed rows and columns, with a current cell, the
// first time and every time after.
TEST(FlexGrid, RepaintedCellsAreDrawnAsTheStyleDrawsThem)
{
    FlexGrid grid;
    grid.setFont(QFont(QStringLiteral("微软雅黑"), 9));
    GridData g(6, 5);
    g.setFixedRows(1);
    g.setFixedCols(1);
    const QStringList header{QStringLiteral("序"), QStringLiteral("项目名称"), QStringLiteral("金额"),
                             QStringLiteral("说明"), QString()};
    for (int c = 0; c < 5; ++c)
        g.setText(0, c, header.at(c));
    g.setColAlignment(2, GridData::AlignRight);
    g.setColAlignment(3, GridData::AlignCenter);
    g.setColWidth(0, 500);
    g.setColWidth(1, 1400);
    g.setColWidth(2, 1200);
    g.setColWidth(3, 900);   // too narrow for most of its texts
    g.setColWidth(4, 0);
    for (int r = 1; r < 6; ++r) {
        g.setText(r, 0, QString::number(r));
        g.setText(r, 1, QStringLiteral("青岚湾 %1 期 Garden").arg(r));
        g.setText(r, 2, QString::number(r * 1234.5678, 'f', 2));
        g.setText(r, 3, QStringLiteral("一段放不下的很长很长的说明文字 %1").arg(r));
    }
    // Rows 2 and 3 get different background colours, so coloured cells are part of the comparison.
    g.setBackColor(2, 1, qRgb(128, 255, 128));
    g.setBackColor(3, 3, qRgb(255, 192, 192));
    g.setRowHeight(4, 600);
    g.setWordWrap(true);
    grid.setGridData(g);
    grid.resize(400, 220);
    grid.show();
    grid.setCurrentCell(4, 3);   // drawn with its focus frame

    // Two grabs in a row check that the first paint and a repaint both give the same picture as
    // the style.
    const QImage first = grid.grab().toImage();
    const QImage again = grid.grab().toImage();
    // the same grid drawn by the style alone, in every view of it
    QStyledItemDelegate plain;
    // The overlays are child QTableViews with delegates of their own, so each of them gets the
    // plain delegate too.
    grid.setItemDelegate(&plain);
    for (QTableView *v : grid.findChildren<QTableView *>())
        v->setItemDelegate(&plain);
    const QImage byStyle = grid.grab().toImage();
    // Images of different sizes would compare unequal for the wrong reason, so the size is
    // asserted first.
    ASSERT_EQ(first.size(), byStyle.size());
    EXPECT_TRUE(first == byStyle);
    EXPECT_TRUE(again == byStyle);
    // plain is declared after grid and so is destroyed first; every view is handed nullptr before
    // that happens.
    grid.setItemDelegate(nullptr);
    for (QTableView *v : grid.findChildren<QTableView *>())
        v->setItemDelegate(nullptr);
}
