// What Ctrl+C puts on the clipboard is pasted into spreadsheets: text that would become a formula
// there gets the CSV's apostrophe, figures stay figures.
#include "ui/FlexGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QTest>

#include <gtest/gtest.h>

using ui::FlexGrid;
using ui::GridData;

TEST(FlexGridCopy, TextThatWouldBeAFormulaIsGuardedFiguresAreNot)
{
    // Each text is paired by position with its expected clipboard text in expected[]. Texts
    // starting with =, +, @ or - that are not plain figures get a leading apostrophe, including
    // after leading white space and with full-width signs. Figures such as -1234.50, +12 and
    // -12.5% are left as they are, as is an = in the middle of a text.
    const char *texts[] = {"=测试新合同", "+cmd|' /C calc'!A0", "@SUM(A1:A2)", "-2+3", "-1234.50", "+12", "-12.5%",
                           "青岚湾=花园", "\t=1", " =1+1", "＝1+1", "＋1", "－2+3", "＠SUM(A1)", "\u3000=1", " -5.00"};
    // "\t=1" is first guarded with an apostrophe, then quoted because the text holds a tab.
    const char *expected[] = {"'=测试新合同", "'+cmd|' /C calc'!A0", "'@SUM(A1:A2)", "'-2+3", "-1234.50", "+12", "-12.5%",
                              "青岚湾=花园", "\"'\t=1\"", "' =1+1", "'＝1+1", "'＋1", "'－2+3", "'＠SUM(A1)", "'\u3000=1",
                              " -5.00"};
    const int n = int(sizeof texts / sizeof *texts);
    // One header row above n data rows, with the fixed column numbering them 1 to n.
    GridData g(1 + n, 2);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.setColWidth(0, 600);
    g.setColWidth(1, 2400);
    g.setText(0, 1, QStringLiteral("项目名称"));
    for (int i = 0; i < n; ++i) {
        g.setText(1 + i, 0, QString::number(i + 1));
        g.setText(1 + i, 1, QString::fromUtf8(texts[i]));
    }
    FlexGrid grid;
    grid.resize(600, 400);
    grid.setGridData(g);
    grid.show();
    QApplication::processEvents();
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(texts[i]);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        grid.setCurrentCell(1 + i, 1);
        // Only one cell is selected, so what lands on the clipboard is that cell's guarded text
        // alone, with no headers.
        grid.selectionModel()->select(grid.model()->index(1 + i, 1), QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), std::string(expected[i]));
    }
}
