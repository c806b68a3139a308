#include "mainwin/SharedProcedures.h"
#include "ui/FlexGrid.h"
#include "ui/Twips.h"

#include <QScrollBar>

#include <gtest/gtest.h>

using ui::FlexGrid;
using ui::GridData;

TEST(GridData, ResizeKeepsCellsAndDropsSpansOutside)
{
    GridData g(3, 3);
    g.setText(1, 1, QStringLiteral("保留"));
    g.setText(2, 2, QStringLiteral("去掉"));
    g.addSpan(0, 0, 1, 3);
    g.addSpan(1, 0, 2, 1);
    g.resize(2, 3);
    EXPECT_EQ(g.text(1, 1), QStringLiteral("保留"));
    EXPECT_EQ(g.text(2, 2), QString()); // outside: empty, no crash
    ASSERT_EQ(g.spans().size(), 1);
    EXPECT_EQ(g.spans()[0].colSpan, 3);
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
    grid.setColWidth(0, 0);
    grid.setColWidth(1, 1500);
    grid.setCellBackColor(2, 3, QColor(255, 128, 128));
    grid.mergeCells(0, 1, 1, 2);

    EXPECT_EQ(grid.textMatrix(0, 1), QStringLiteral("项目名称"));
    EXPECT_EQ(grid.textMatrix(2, 3), QStringLiteral("12.00"));
    EXPECT_TRUE(grid.isColumnHidden(0));
    EXPECT_EQ(grid.columnWidth(1), ui::twips(1500));
    EXPECT_EQ(grid.colWidth(1), 1500);
    EXPECT_EQ(grid.cellBackColor(2, 3), QColor(255, 128, 128));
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
    mainwin::ResetGridRows(&grid);
    EXPECT_EQ(grid.rows(), 2);
    EXPECT_EQ(grid.textMatrix(0, 0), QStringLiteral("编号"));
    EXPECT_EQ(grid.textMatrix(1, 1), QString());
}

TEST(FlexGrid, BulkDataShowsEveryRow)
{
    GridData g(10001, 20);
    for (int r = 1; r < g.rows(); ++r)
        for (int c = 0; c < g.cols(); ++c)
            g.setText(r, c, QString::number(r * 100 + c));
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
    g.setRowHeight(0, 600);
    for (int r = 2; r < g.rows(); ++r)
        g.setText(r, 0, QString::number(r));
    grid.setGridData(g);
    grid.show();
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());

    auto *fixed = grid.findChild<QTableView *>(QStringLiteral("FixedRows"));
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(fixed->isVisible());
    EXPECT_EQ(fixed->height(), ui::twips(600) + grid.rowHeight(1) / ui::kTwipsPerPixel);
    // the data rows have scrolled away under it, the header rows have not
    EXPECT_GT(grid.rowAt(0), 2);
    EXPECT_EQ(fixed->indexAt(QPoint(2, 2)).row(), 0);
    EXPECT_EQ(fixed->indexAt(QPoint(2, ui::twips(600) + 2)).row(), 1);

    int clickedRow = -1;
    QObject::connect(&grid, &FlexGrid::cellClicked, [&](int r, int) { clickedRow = r; });
    emit fixed->clicked(fixed->model()->index(1, 0));
    EXPECT_EQ(clickedRow, 1);

    // no fixed rows, no overlay
    grid.setFixedRows(0);
    EXPECT_FALSE(fixed->isVisible());
}
