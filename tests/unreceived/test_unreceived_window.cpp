/*
 * Drives the receivables report window through its widgets as a user would. It checks the
 * captions, the run button's input checks and messages, the detail button and panel that open from
 * a clicked figure, the row highlight, and the header rows that stay fixed. Each test gets its own
 * database with the standard data, a logged-in session, a shown 1400×800 window and a cut-off of
 * July 2024. ScriptedDialogs records every message box, so tests read its text, title and icon
 * without blocking. Figures only exist after runAll, because before a run the grid holds just its
 * two header rows.
 */
#include "ScriptedDialogs.h"
#include "UnreceivedFixture.h"

#include "reports/receivables/UnreceivedWindow.h"
#include "ui/FlexGrid.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

using namespace unreceived_tests;
using testing_support::ScriptedDialogs;
namespace Col = reports::UnrecCol;

namespace {

// The background a highlighted row shows on screen, compared against shownBackColor.
const QColor kLightBlue(192, 192, 255);

// Members are destroyed in reverse order, so the window goes first, then the dialog recorder, then
// the database.
struct WindowFixture : ::testing::Test {
    TestDb db;
    ScriptedDialogs dialogs;
    std::unique_ptr<reports::UnreceivedWindow> w;

    // The expected figures in every test assume this starting state: standard data, a logged-in
    // session and a cut-off of 2024-07.
    void SetUp() override
    {
        addStandardData(db);
        logIn();
        w = std::make_unique<reports::UnreceivedWindow>();
        w->resize(1400, 800);
        w->show();
        setCutOff(2024, QStringLiteral("07"));
    }

    // Finds a widget by object name anywhere under the window. A missing one records a non-fatal
    // failure naming it and yields nullptr.
    template <class T>
    T *child(const char *name) const
    {
        T *c = w->findChild<T *>(QString::fromUtf8(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    ui::FlexGrid *grid() const { return w->grid(); }
    ui::FlexGrid *detailGrid() const { return child<ui::FlexGrid>("MSFlexGrid2"); }
    QPushButton *command10() const { return child<QPushButton>("Command10"); }
    QWidget *panel() const { return child<QWidget>("Picture6"); }

    // The date edit shows only its year (display format yyyy, checked in the first test), so only
    // the year of this date counts. The month comes from Combo1 as a two-digit text such as "07".
    void setCutOff(int year, const QString &month)
    {
        child<QDateEdit>("DTPicker1")->setDate(QDate(year, 5, 20));
        child<QComboBox>("Combo1")->setCurrentText(month);
    }
    // Replaces the whole selection: it first unchecks every tree node, which are numbered from 1,
    // then checks each node keyed "G" plus the code, e.g. "G10".
    void tick(const QStringList &codes)
    {
        for (int i = 1; i <= w->nodeCount(); ++i)
            w->node(i)->setCheckState(0, Qt::Unchecked);
        for (const QString &code : codes)
            w->nodeByKey(QStringLiteral("G") + code)->setCheckState(0, Qt::Checked);
    }
    // Command5 is the run button; projects 9 to 12 give the 9-row grid the later tests index into.
    void runAll()
    {
        tick({QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")});
        QTest::mouseClick(child<QPushButton>("Command5"), Qt::LeftButton);
    }
    // A user's click on a cell of the report grid.
    void clickCell(int r, int c)
    {
        // The cell is scrolled into view first so that its rectangle, in viewport coordinates,
        // lies inside the viewport when the click lands on its centre.
        const QModelIndex i = grid()->model()->index(r, c);
        grid()->scrollTo(i);
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->cellRect(r, c).center());
    }
    // Skips header row 0 but keeps the closing total row, so the last entry is that row's text.
    QStringList detailColumn(int col) const
    {
        QStringList out;
        for (int r = 1; r < detailGrid()->rows(); ++r)
            out << detailGrid()->textMatrix(r, col);
        return out;
    }
};

// Zero-padded year-month keys, e.g. months(2024, 1, 2) gives "202401", "202402".
QStringList months(int year, int from, int to)
{
    QStringList out;
    for (int m = from; m <= to; ++m)
        out << QStringLiteral("%1%2").arg(year).arg(m, 2, 10, QLatin1Char('0'));
    return out;
}

} // namespace

TEST_F(WindowFixture, LoadsWithItsCaptionsCutOffInputsAndBothGrids)
{
    EXPECT_EQ(w->objectName(), QStringLiteral("frm项目未收款明细表"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("项目应收未收款明细表"));
    EXPECT_EQ(child<QLabel>("Label1_9")->text(), QStringLiteral("项目应收未收款明细表"));
    EXPECT_EQ(child<QLabel>("Label3")->text(), QStringLiteral("项 目 应 收 未 收 款 明 细 表"));
    EXPECT_EQ(child<QLabel>("Label2_0")->text(), QStringLiteral("应收截止年月"));
    EXPECT_EQ(child<QLabel>("Label2_2")->text(), QStringLiteral("年"));
    EXPECT_EQ(child<QLabel>("Label2_3")->text(), QStringLiteral("月"));
    EXPECT_EQ(child<QLabel>("Label4")->text(), QStringLiteral("正在统计未收款明细，请稍等......"));
    EXPECT_EQ(child<QLabel>("Label1_4")->text(), QStringLiteral("应收未收款明细"));

    // A separately built window shows the defaults, since the fixture's window has already had its
    // cut-off set to 2024-07.
    reports::UnreceivedWindow fresh;
    auto *combo = fresh.findChild<QComboBox *>(QStringLiteral("Combo1"));
    ASSERT_EQ(combo->count(), 12);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("01"));
    EXPECT_EQ(combo->itemText(11), QStringLiteral("12"));
    EXPECT_EQ(combo->currentText(), QDate::currentDate().toString(QStringLiteral("MM")));
    auto *picker = fresh.findChild<QDateEdit *>(QStringLiteral("DTPicker1"));
    EXPECT_EQ(picker->displayFormat(), QStringLiteral("yyyy"));
    EXPECT_EQ(fresh.cutOff().year, QDate::currentDate().year());

    ui::FlexGrid *g = fresh.grid();
    EXPECT_EQ(g->rows(), 2);
    EXPECT_EQ(g->fixedRows(), 2);
    EXPECT_TRUE(g->isColumnHidden(Col::ProjectCode));
    // Header row 0 groups its columns: Month1 and Year1 each span four columns, and CategoryTotal
    // spans both header rows.
    EXPECT_EQ(g->columnSpan(0, Col::Month1), 4);
    EXPECT_EQ(g->columnSpan(0, Col::Year1), 4);
    EXPECT_EQ(g->rowSpan(0, Col::CategoryTotal), 2);
    EXPECT_EQ(g->textMatrix(1, Col::Year3Plus), QStringLiteral("账龄3年以上"));

    auto *detail = fresh.findChild<ui::FlexGrid *>(QStringLiteral("MSFlexGrid2"));
    ASSERT_EQ(detail->cols(), 12);
    EXPECT_EQ(detail->rows(), 1);
    EXPECT_EQ(detail->textMatrix(0, 8), QStringLiteral("收费项目"));
    EXPECT_EQ(detail->colWidth(11), 0);
    EXPECT_TRUE(fresh.findChild<QPushButton *>(QStringLiteral("Command10"))->isHidden());
    EXPECT_TRUE(fresh.findChild<QWidget *>(QStringLiteral("Picture6"))->isHidden());
}

TEST_F(WindowFixture, RunChecksItsInputsThenFillsTheGridAndReports)
{
    // With nothing ticked the run stops at a single warning.
    QTest::mouseClick(child<QPushButton>("Command5"), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请至少勾选一个管理处！"));

    tick({QStringLiteral("10")});
    QTest::mouseClick(child<QPushButton>("Command5"), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("项目未收款明细统计完成！"));
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("系统提示"));
    EXPECT_EQ(dialogs.shown.last().icon, ui::Icon::Information);
    EXPECT_TRUE(child<QWidget>("Picture4")->isHidden());
    ASSERT_EQ(grid()->rows(), 6);
    EXPECT_EQ(grid()->textMatrix(5, Col::PropertyFee), QStringLiteral("13.75"));

    // none of the ticked projects has operations data: the grid stays as it was
    tick({QStringLiteral("11")});
    QTest::mouseClick(child<QPushButton>("Command5"), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 3);
    // Project 11 alone has no operations data, so the run is refused and the 6 rows from the
    // previous run stay.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("无项目运营信息，无法统计应收未收款！\r\n\r\n请先去录入项目运营信息数据！"));
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("系统提示"));
    EXPECT_EQ(grid()->rows(), 6);

    // the cut-off inputs are read by the run
    runAll();
    ASSERT_EQ(grid()->rows(), 9);
    EXPECT_EQ(grid()->textMatrix(2, Col::PropertyFee), QStringLiteral("866608.00"));
    // Moving the cut-off from 07 to 01 drops the lines billed from 202402 onwards: 866608.00 −
    // 866581.00 = 27.00 less property fee for row 2.
    setCutOff(2024, QStringLiteral("01"));
    runAll();
    EXPECT_EQ(grid()->textMatrix(2, Col::PropertyFee), QStringLiteral("866581.00"));
}

TEST_F(WindowFixture, DetailTotalEqualsTheClickedFigure)
{
    runAll();
    struct Case {
        int col;
        QStringList months;   // of the lines listed, in order
    };
    QStringList allUpToJuly;
    for (int y = 2020; y <= 2023; ++y)
        allUpToJuly << months(y, 1, 12);
    allUpToJuly << months(2024, 1, 7);
    // The months each column's detail must list for row 2 at cut-off 2024-07. Month2 is
    // 202401–202402, Month3Plus is 202403–202407, Year1 is 2023, Year3Plus is 2020–2021, and
    // Electricity has a single line.
    const Case cases[] = {
        {Col::PropertyFee, allUpToJuly},
        {Col::Month2, months(2024, 1, 2)},
        {Col::Month3Plus, months(2024, 3, 7)},
        {Col::Year1, months(2023, 1, 12)},
        {Col::Year3Plus, months(2020, 1, 12) + months(2021, 1, 12)},
        {Col::Electricity, {QStringLiteral("202312")}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.col);
        dialogs.clear();
        clickCell(2, k.col);
        ASSERT_TRUE(command10()->isVisible());
        // The button's Tag property records which column it was placed for.
        EXPECT_EQ(command10()->property("Tag").toString(), QString::number(k.col));
        // the button sits over the cell, keeping its width
        const QRect cell = grid()->cellRect(2, k.col);
        EXPECT_EQ(command10()->pos(), grid()->viewport()->mapTo(w.get(), cell.topLeft()));
        EXPECT_EQ(command10()->height(), cell.height());
        EXPECT_EQ(command10()->width(), ui::twips(165));

        QTest::mouseClick(command10(), Qt::LeftButton);
        ASSERT_EQ(dialogs.messages(), QStringList{QStringLiteral("客户应收未收款明细统计完成！")});
        EXPECT_TRUE(panel()->isVisible());
        const int lines = int(k.months.size());
        // One header row, one row per line, and a closing total row; Month2 gives 1 + 2 + 1 = 4.
        ASSERT_EQ(detailGrid()->rows(), 1 + lines + 1);
        EXPECT_EQ(detailColumn(9).mid(0, lines), k.months);
        // Column 0 numbers the lines, so the last line's number equals the count.
        EXPECT_EQ(detailGrid()->textMatrix(lines, 0), QString::number(lines));
        EXPECT_EQ(detailGrid()->textMatrix(lines + 1, 1), QStringLiteral("合计"));
        // The total in column 10 must equal the figure clicked, as text.
        EXPECT_EQ(detailGrid()->textMatrix(lines + 1, 10), grid()->textMatrix(2, k.col));
    }
    // one line in full
    EXPECT_EQ(detailGrid()->textMatrix(1, 1), QStringLiteral("八方公司"));
    EXPECT_EQ(detailGrid()->textMatrix(1, 2), QStringLiteral("HT-03"));
    EXPECT_EQ(detailGrid()->textMatrix(1, 3), QStringLiteral("HT-03合同"));
    EXPECT_EQ(detailGrid()->textMatrix(1, 4), QStringLiteral("A座HT-03"));
    EXPECT_EQ(detailGrid()->textMatrix(1, 5), QStringLiteral("120.5000"));
    EXPECT_EQ(detailGrid()->textMatrix(1, 6), QStringLiteral("2019-01-01"));
    EXPECT_EQ(detailGrid()->textMatrix(1, 7), QStringLiteral("2026-12-31"));
    EXPECT_EQ(detailGrid()->textMatrix(1, 8), QStringLiteral("电费项目"));
    EXPECT_EQ(detailGrid()->textMatrix(1, 10), QStringLiteral("44.40"));

    // a quoted customer name finds its lines like any other (Latin before Chinese: before 八方公司)
    clickCell(5, Col::PropertyFee);
    QTest::mouseClick(command10(), Qt::LeftButton);
    EXPECT_EQ(detailColumn(1), (QStringList{QStringLiteral("O'Brien 商贸"), QStringLiteral("合计")}));
    EXPECT_EQ(detailGrid()->textMatrix(2, 10), QStringLiteral("10.00"));
}

TEST_F(WindowFixture, AgeingDetailFollowsTheRunNotTheInputsChangedSince)
{
    runAll();
    clickCell(2, Col::Month2);
    const QString figure = grid()->textMatrix(2, Col::Month2);
    // the inputs change after the run: the detail still lists the lines behind the figure shown,
    // 2个月 of the run's cut-off 2024-07 (months 202401 and 202402)
    setCutOff(2024, QStringLiteral("01"));
    QTest::mouseClick(command10(), Qt::LeftButton);
    EXPECT_EQ(detailColumn(9), (QStringList{QStringLiteral("202401"), QStringLiteral("202402"), QString()}));
    EXPECT_EQ(detailGrid()->textMatrix(3, 10), figure);
    // Even a cut-off years later keeps the same 4 rows (header, 202401, 202402, total) and the
    // same total.
    setCutOff(2030, QStringLiteral("07"));
    dialogs.clear();
    QTest::mouseClick(command10(), Qt::LeftButton);
    EXPECT_EQ(detailGrid()->rows(), 4);
    EXPECT_EQ(detailGrid()->textMatrix(3, 10), figure);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("客户应收未收款明细统计完成！")});
}

TEST_F(WindowFixture, ClicksWithoutADetail)
{
    // an electricity line and its reversal: 旭日公司's electricity shows "0.00"
    addLine(db, QStringLiteral("HT-01"), QStringLiteral("202403"), 5.00, QStringLiteral("03"));
    addLine(db, QStringLiteral("HT-01"), QStringLiteral("202404"), -5.00, QStringLiteral("03"));
    runAll();
    ASSERT_EQ(grid()->textMatrix(3, Col::Electricity), QStringLiteral("0.00"));
    dialogs.clear();

    // a "0.00" figure offers the button, which does nothing
    clickCell(3, Col::Electricity);
    EXPECT_TRUE(command10()->isVisible());
    QTest::mouseClick(command10(), Qt::LeftButton);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(panel()->isHidden());

    // an empty figure hides it; so does a column without a detail
    clickCell(2, Col::Month1);
    EXPECT_TRUE(command10()->isHidden());
    clickCell(2, Col::Water);
    EXPECT_TRUE(command10()->isVisible());
    clickCell(2, Col::CategoryTotal);
    EXPECT_TRUE(command10()->isHidden());

    // a subtotal row is highlighted, the button stays where it was and then does nothing
    clickCell(2, Col::Water);
    const QRect placed = command10()->geometry();
    // Row 4 is a subtotal row: it takes the highlight but leaves the button where the row-2 click
    // placed it.
    clickCell(4, Col::Water);
    EXPECT_EQ(w->highlightedRow(), 4);
    EXPECT_EQ(grid()->shownBackColor(4, Col::Water), kLightBlue);
    EXPECT_TRUE(command10()->isVisible());
    EXPECT_EQ(command10()->geometry(), placed);
    QTest::mouseClick(command10(), Qt::LeftButton);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(panel()->isHidden());

    // the total row hides the button and leaves the highlight as it was
    clickCell(8, Col::PropertyFee);
    EXPECT_TRUE(command10()->isHidden());
    EXPECT_EQ(w->highlightedRow(), 4);
    EXPECT_FALSE(grid()->shownBackColor(8, Col::PropertyFee).isValid());
    EXPECT_EQ(grid()->shownBackColor(4, Col::Water), kLightBlue);
}

TEST_F(WindowFixture, HighlightMovesAndRestoresOnlyAnExistingRow)
{
    runAll();
    // each row's own colours before any click (a subtotal row has its own)
    QVector<QVector<QColor>> own(grid()->rows());
    for (int r = 0; r < grid()->rows(); ++r)
        for (int c = 0; c < grid()->cols(); ++c)
            own[r].append(grid()->shownBackColor(r, c));
    clickCell(2, Col::Customer);
    clickCell(6, Col::Customer);
    for (int c = 1; c <= 18; ++c) {
        // the row left returns to its own colour, not the window's grey
        EXPECT_EQ(grid()->shownBackColor(2, c), own[2][c]) << c;
        EXPECT_EQ(grid()->shownBackColor(6, c), kLightBlue) << c;
        // the mark is on screen only: the cells the export and print read keep their colours
        EXPECT_EQ(grid()->cellBackColor(6, c), own[6][c]) << c;
    }
    // Guards the restore check: if a row's own colour were the window grey, restoring to grey
    // would pass by chance.
    EXPECT_NE(own[2][1], w->palette().color(QPalette::Window));
    EXPECT_EQ(grid()->shownBackColor(6, 0), own[6][0]);
    EXPECT_FALSE(grid()->shownBackColor(6, Col::ProjectCode).isValid());

    // a new run with fewer rows: row 6 is gone, nothing is restored there
    tick({QStringLiteral("10")});
    // The previous highlight was row 6 of a 9-row grid; this run leaves 6 rows (0–5). Clicking row
    // 3 must not recolour a row 6 that no longer exists, which the unchanged row count checks.
    w->runClicked();
    ASSERT_EQ(grid()->rows(), 6);
    clickCell(3, Col::Customer);
    EXPECT_EQ(grid()->rows(), 6);
    EXPECT_EQ(w->highlightedRow(), 3);
    EXPECT_EQ(grid()->shownBackColor(3, 1), kLightBlue);
}

TEST_F(WindowFixture, PanelCoversTheGridAreaDragsWithAnyButtonAndCloses)
{
    runAll();
    clickCell(2, Col::PropertyFee);
    QTest::mouseClick(command10(), Qt::LeftButton);
    ASSERT_TRUE(panel()->isVisible());
    const QWidget *area = child<QWidget>("Picture2");
    const QWidget *buttons = child<QWidget>("Picture3");
    // The panel takes the grid area (Picture2) plus the height of the button strip below it
    // (Picture3).
    EXPECT_EQ(panel()->geometry(), QRect(area->x(), area->y(), area->width(), area->height() + buttons->height()));
    auto *close = child<QLabel>("Image1_0");
    const auto *title = child<QLabel>("Label1_4");
    // The close image sits as far from the right edge as the title sits from the left.
    EXPECT_EQ(close->x(), panel()->width() - title->x() - close->width());
    EXPECT_EQ(detailGrid()->width(), panel()->width() - 3 * detailGrid()->x());

    // a click on a line selects it across the whole width
    const QRect line = detailGrid()->cellRect(3, 2);
    QTest::mouseClick(detailGrid()->viewport(), Qt::LeftButton, {}, line.center());
    // One click selects every column of that line.
    EXPECT_EQ(detailGrid()->selectionModel()->selectedIndexes().size(), detailGrid()->cols());

    // dragging with the right button
    const QPoint start = panel()->pos();
    // Press at (40, 10) and move to (100, 50) with the right button held; the panel moves by the
    // difference, (60, 40).
    QTest::mousePress(panel(), Qt::RightButton, {}, QPoint(40, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 50), panel()->mapToGlobal(QPointF(100, 50)), Qt::NoButton,
                     Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(panel(), &move);
    QTest::mouseRelease(panel(), Qt::RightButton, {}, QPoint(100, 50));
    EXPECT_EQ(panel()->pos(), start + QPoint(60, 40));
    // after the release the panel no longer follows the pointer
    QMouseEvent after(QEvent::MouseMove, QPointF(5, 5), panel()->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(panel(), &after);
    EXPECT_EQ(panel()->pos(), start + QPoint(60, 40));

    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(panel()->isHidden());

    // any click on the report grid hides it too
    QTest::mouseClick(command10(), Qt::LeftButton);
    ASSERT_TRUE(panel()->isVisible());
    clickCell(3, Col::Customer);
    EXPECT_TRUE(panel()->isHidden());
}

TEST_F(WindowFixture, HeaderRowsStayAboveTheFiguresWhateverIsClicked)
{
    runAll();
    ASSERT_EQ(grid()->fixedRows(), 2);
    // The fixed rows are drawn by a separate table view named "FixedRows" inside the grid. The
    // test compares what it shows against the grid's own cells.
    auto *header = grid()->findChild<QTableView *>(QStringLiteral("FixedRows"));
    ASSERT_NE(header, nullptr);
    QList<QPoint> points;   // along both header rows, across the width
    const int rowsHeight = header->height();
    // Sample points every 37 pixels across the width, at the top, middle and bottom of the two
    // header rows.
    for (int x = 4; x < header->width(); x += 37)
        for (int y : {3, rowsHeight / 2, rowsHeight - 3})
            points << QPoint(x, y);

    const struct {
        const char *what;
        int row, col;
        bool scrollRight;
    } cases[] = {
        {"a figure of the first customer", 2, Col::PropertyFee, false},
        {"a figure far down", 5, Col::Year1, false},
        {"a figure after scrolling right", 3, Col::Electricity, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.scrollRight)
            grid()->horizontalScrollBar()->setValue(grid()->horizontalScrollBar()->maximum());
        clickCell(c.row, c.col);
        // Lets pending scroll and layout events run before the overlay is sampled.
        QApplication::processEvents();
        QList<QModelIndex> shown;
        for (const QPoint &p : points)
            shown << header->indexAt(p);
        // what the grid itself shows there with its data rows at the top
        grid()->verticalScrollBar()->setValue(0);
        for (int i = 0; i < points.size(); ++i) {
            const QModelIndex own = grid()->indexAt(points.at(i));
            EXPECT_LT(shown.at(i).row(), 2) << points.at(i).x() << "," << points.at(i).y();
            EXPECT_EQ(shown.at(i).row(), own.row()) << points.at(i).x() << "," << points.at(i).y();
            EXPECT_EQ(shown.at(i).column(), own.column()) << points.at(i).x() << "," << points.at(i).y();
        }
    }
}
