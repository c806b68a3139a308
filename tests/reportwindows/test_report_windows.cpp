// The report windows as users meet them: export and drill-down follow the run the grid holds, the
// grid's fixed column and row mark, the drill-down button when the grid scrolls, narrow windows,
// the program's locale, where message boxes appear and which window stays in front.
#include "LedgerFixture.h"
#include "ScriptedDialogs.h"
#include "UnreceivedFixture.h"
#include "XlsxReadBack.h"

#include "ClientStart.h"
#include "ClientWindows.h"
#include "mainwin/MainWindow.h"
#include "login/LoginWindow.h"
#include "reports/ledger/LedgerWindow.h"
#include "reports/list/ProjectListWindow.h"
#include "reports/receivables/UnreceivedWindow.h"
#include "ui/FlexGrid.h"
#include "ui/QtDialogs.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QDateEdit>
#include <QJsonObject>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QAction>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <memory>

using testing_support::ScriptedDialogs;
namespace UCol = reports::UnrecCol;

namespace {

template <class T>
T *child(const QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromUtf8(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// With OPS_SCREENSHOT_DIR set, the windows are saved as pictures on the way.
void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("OPS_SCREENSHOT_DIR");
    if (dir.isEmpty() || !w)
        return;
    QDir().mkpath(dir);
    QApplication::processEvents();
    w->window()->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void tickAll(reports::ReportFrame &w)
{
    for (int i = 1; i <= w.nodeCount(); ++i)
        w.node(i)->setCheckState(0, Qt::Checked);
}

QJsonObject sheetCells(const QString &file)
{
    return testing_support::readWorkbook(file).value(QStringLiteral("cells")).toObject();
}

QVariant cellValue(const QJsonObject &cells, const QString &ref)
{
    return cells.value(ref).toObject().value(QStringLiteral("value")).toVariant();
}

// ---------------------------------------------------------------- the run the grid holds

struct Receivables : ::testing::Test {
    testing_support::TestDb db;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    std::unique_ptr<reports::UnreceivedWindow> w;

    void SetUp() override
    {
        unreceived_tests::addStandardData(db);
        unreceived_tests::logIn();
        w = std::make_unique<reports::UnreceivedWindow>();
        w->setTodayProvider([] { return QDate(2024, 8, 3); });
        w->resize(1400, 800);
        w->show();
        setCutOff(2024, QStringLiteral("07"));
    }
    void setCutOff(int year, const QString &month)
    {
        child<QDateEdit>(w.get(), "DTPicker1")->setDate(QDate(year, 5, 20));
        child<QComboBox>(w.get(), "Combo1")->setCurrentText(month);
    }
    void run()
    {
        tickAll(*w);
        QTest::mouseClick(child<QPushButton>(w.get(), "Command5"), Qt::LeftButton);
    }
    ui::FlexGrid *grid() const { return w->grid(); }
    void clickCell(int r, int c)
    {
        grid()->scrollTo(grid()->model()->index(r, c));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->cellRect(r, c).center());
    }
    int rowOf(const QString &customer, const QString &projectCode) const
    {
        for (int r = 2; r < grid()->rows(); ++r)
            if (grid()->textMatrix(r, UCol::Customer) == customer && grid()->textMatrix(r, UCol::ProjectCode) == projectCode)
                return r;
        return -1;
    }
};

TEST_F(Receivables, ExportAndDrillDownFollowTheRunNotThePickersChangedSince)
{
    run();
    const int r = rowOf(QStringLiteral("八方公司"), QStringLiteral("9"));
    ASSERT_GT(r, 1);
    const QString threeMonths = grid()->textMatrix(r, UCol::Month3Plus);
    const QString total = grid()->textMatrix(grid()->rows() - 1, UCol::PropertyFee);
    ASSERT_FALSE(threeMonths.isEmpty());

    // the month box moves to 03 after the run
    setCutOff(2024, QStringLiteral("03"));
    dialogs.saveNames << dir.filePath(QStringLiteral("未收款.xlsx"));
    QTest::mouseClick(child<QPushButton>(w.get(), "Command7"), Qt::LeftButton);
    const QJsonObject cells = sheetCells(dir.filePath(QStringLiteral("未收款.xlsx")));
    EXPECT_EQ(cellValue(cells, QStringLiteral("A3")).toString(), QStringLiteral(" 截止年月：2024年07月"));
    const int lastSheetRow = grid()->rows() + 3;
    EXPECT_DOUBLE_EQ(cellValue(cells, QStringLiteral("D%1").arg(lastSheetRow)).toDouble(), total.toDouble());

    // the 3个月以上 detail lists the lines of 2024-03..07 and totals the grid's figure
    clickCell(r, UCol::Month3Plus);
    dialogs.clear();
    QTest::mouseClick(child<QPushButton>(w.get(), "Command10"), Qt::LeftButton);
    auto *detail = child<ui::FlexGrid>(w.get(), "MSFlexGrid2");
    ASSERT_GE(detail->rows(), 3);
    EXPECT_EQ(detail->textMatrix(detail->rows() - 1, 1), QStringLiteral("合计"));
    EXPECT_EQ(detail->textMatrix(detail->rows() - 1, 10), threeMonths);
    EXPECT_EQ(detail->textMatrix(detail->rows() - 2, 9), QStringLiteral("202407"));
}

TEST(Ledger, ExportFollowsTheRunNotThePickersChangedSince)
{
    ledger_tests::LedgerDb f;
    ledger_tests::buildHandComputedLedger(f);
    unreceived_tests::logIn();
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    reports::LedgerWindow w;
    w.setTodayProvider([] { return QDate(2024, 8, 3); });
    w.show();
    child<QDateEdit>(&w, "DTPicker1")->setDate(QDate(2024, 1, 1));
    child<QComboBox>(&w, "Combo1")->setCurrentText(QStringLiteral("03"));
    child<QComboBox>(&w, "Combo2")->setCurrentText(QStringLiteral("05"));
    tickAll(w);
    w.runClicked();
    const int totals = w.grid()->rows() - 1;
    ASSERT_EQ(w.grid()->textMatrix(totals, reports::LedgerCol::PropertyBilled), QStringLiteral("1000.00"));

    child<QComboBox>(&w, "Combo1")->setCurrentText(QStringLiteral("01"));
    child<QComboBox>(&w, "Combo2")->setCurrentText(QStringLiteral("02"));
    child<QDateEdit>(&w, "DTPicker1")->setDate(QDate(2023, 1, 1));
    dialogs.clear();
    dialogs.saveNames << dir.filePath(QStringLiteral("台账.xlsx"));
    QTest::mouseClick(child<QPushButton>(&w, "Command7"), Qt::LeftButton);
    const QJsonObject cells = sheetCells(dir.filePath(QStringLiteral("台账.xlsx")));
    EXPECT_EQ(cellValue(cells, QStringLiteral("A3")).toString(), QStringLiteral(" 台账年月：2024年03月至05月"));
    EXPECT_DOUBLE_EQ(cellValue(cells, QStringLiteral("F%1").arg(totals + 4)).toDouble(), 1000.0);
}

// ---------------------------------------------------------------- the grid

// A grid wide and long enough to scroll both ways, with a fixed first column and header row.
ui::GridData wideGrid()
{
    ui::GridData g(60, 30);
    g.setFixedRows(1);
    g.setFixedCols(1);
    for (int r = 0; r < g.rows(); ++r)
        for (int c = 0; c < g.cols(); ++c)
            g.setText(r, c, c == 0 ? QString::number(r) : QStringLiteral("R%1C%2").arg(r).arg(c));
    for (int c = 0; c < g.cols(); ++c)
        g.setColWidth(c, c == 0 ? 500 : 1400);
    return g;
}

TEST(Grid, TheFixedColumnStaysWhileTheCellsScroll)
{
    ui::FlexGrid grid;
    grid.resize(500, 300);
    grid.setGridData(wideGrid());
    grid.show();
    QApplication::processEvents();
    const int w0 = grid.columnWidth(0);
    const QRect strip(grid.viewport()->x(), grid.viewport()->y(), w0, grid.viewport()->height());
    const QImage before = grid.grab(strip).toImage();

    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_GT(grid.horizontalScrollBar()->value(), w0);
    // the serial numbers are painted where they were: the strip reads the same
    EXPECT_EQ(grid.grab(strip).toImage(), before);

    // scrolled down too, the column shows the rows in view, and the header row stays on top
    grid.verticalScrollBar()->setValue(20);
    QApplication::processEvents();
    auto *fixedCols = grid.findChild<QTableView *>(QStringLiteral("FixedCols"));
    ASSERT_NE(fixedCols, nullptr);
    const QModelIndex top = fixedCols->indexAt(QPoint(2, ui::twips(255) + 2));
    EXPECT_EQ(top.column(), 0);
    EXPECT_EQ(top.row(), grid.indexAt(QPoint(w0 + 2, ui::twips(255) + 2)).row());
    auto *corner = grid.findChild<QTableView *>(QStringLiteral("FixedCorner"));
    ASSERT_NE(corner, nullptr);
    EXPECT_TRUE(corner->isVisible());
    EXPECT_EQ(corner->indexAt(QPoint(2, 2)), grid.model()->index(0, 0));

    // a cell brought into view never stays under the fixed column
    grid.setCurrentCell(30, 1);
    grid.scrollTo(grid.model()->index(30, 1));
    EXPECT_GE(grid.cellRect(30, 1).left(), w0);
}

TEST_F(Receivables, TheSerialColumnStaysInEveryReport)
{
    run();
    unreceived_tests::logIn();
    reports::ProjectListWindow list;
    reports::LedgerWindow ledger;
    for (reports::ReportFrame *frame : {static_cast<reports::ReportFrame *>(w.get()), static_cast<reports::ReportFrame *>(&list),
                                        static_cast<reports::ReportFrame *>(&ledger)}) {
        SCOPED_TRACE(frame->objectName().toStdString());
        frame->resize(700, 600);
        frame->show();
        if (frame != w.get()) {
            tickAll(*frame);
            frame->runClicked();
        }
        ui::FlexGrid *g = frame->grid();
        ASSERT_GT(g->rows(), g->fixedRows());
        QApplication::processEvents();
        g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        ASSERT_GT(g->horizontalScrollBar()->value(), 0);
        shot(frame, QStringLiteral("fixed-column-") + frame->objectName());
        auto *fixedCols = g->findChild<QTableView *>(QStringLiteral("FixedCols"));
        ASSERT_NE(fixedCols, nullptr);
        EXPECT_TRUE(fixedCols->isVisible());
        EXPECT_EQ(fixedCols->width(), g->columnWidth(0));
        // the first data row's serial number is in view at the left edge
        const QRect cell = fixedCols->visualRect(g->model()->index(g->fixedRows(), 0));
        EXPECT_TRUE(fixedCols->viewport()->rect().contains(cell.center()));
        EXPECT_EQ(fixedCols->indexAt(cell.center()), g->model()->index(g->fixedRows(), 0));
    }
}

TEST_F(Receivables, TheRowMarkIsOnScreenOnlyAndARowGetsItsOwnColourBack)
{
    run();
    const int subtotal = rowOf(QStringLiteral("小计"), QString());
    ASSERT_GT(subtotal, 1);
    const ui::GridData before = grid()->gridData();
    clickCell(2, UCol::Customer);
    clickCell(subtotal, UCol::Customer);
    clickCell(3, UCol::Customer);
    shot(w.get(), QStringLiteral("row-mark"));
    // what the export, the print and the copy read is the grid as the run left it
    for (int r = 0; r < grid()->rows(); ++r)
        for (int c = 0; c < grid()->cols(); ++c)
            ASSERT_EQ(grid()->gridData().backColor(r, c), before.backColor(r, c)) << r << "," << c;
    // on screen: the rows left have their own colours again (white cells, the subtotal's own)
    for (int c = 1; c <= 18; ++c) {
        EXPECT_FALSE(grid()->shownBackColor(2, c).isValid()) << c;
        EXPECT_EQ(grid()->shownBackColor(subtotal, c).rgb(),
                  before.backColor(subtotal, c) ? QColor::fromRgb(before.backColor(subtotal, c)).rgb()
                                                : QColor().rgb()) << c;
        EXPECT_EQ(grid()->shownBackColor(3, c), QColor(192, 192, 255)) << c;
    }
    // the pixels agree: a cell of the row left is painted white, not grey
    const QRect cell = grid()->cellRect(2, UCol::Water);
    const QImage shot = grid()->viewport()->grab(cell).toImage();
    EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)), grid()->palette().color(QPalette::Base));
}

TEST_F(Receivables, TheDrillDownButtonMovesWithItsCellAndHidesOutOfView)
{
    // customers enough to scroll: 40 more of project 9, each with an unpaid water line
    for (int i = 0; i < 40; ++i) {
        const QString no = QStringLiteral("HT-X%1").arg(i, 2, 10, QLatin1Char('0'));
        unreceived_tests::addContract(db, no, QStringLiteral("9"), QStringLiteral("客户%1").arg(i, 2, 10, QLatin1Char('0')));
        unreceived_tests::addLine(db, no, QStringLiteral("202405"), 10 + i, QStringLiteral("02"));
    }
    w->resize(1000, 500);
    run();
    QApplication::processEvents();
    ASSERT_GT(grid()->verticalScrollBar()->maximum(), 5) << grid()->rows() << " rows, grid " << grid()->height() << " px";
    const int r = rowOf(QStringLiteral("客户03"), QStringLiteral("9"));
    ASSERT_GT(r, 1);
    grid()->verticalScrollBar()->setValue(0);
    clickCell(r, UCol::Water);
    auto *button = child<QPushButton>(w.get(), "Command10");
    ASSERT_TRUE(button->isVisible());
    const auto cellTopLeft = [&] { return grid()->viewport()->mapTo(w.get(), grid()->cellRect(r, UCol::Water).topLeft()); };
    EXPECT_EQ(button->pos(), cellTopLeft());

    // one row down: the button goes with its cell
    grid()->verticalScrollBar()->setValue(grid()->verticalScrollBar()->value() + 1);
    QApplication::processEvents();
    shot(w.get(), QStringLiteral("drill-button-scrolled"));
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->pos(), cellTopLeft());
    // scrolled out of view (under the header rows): hidden, never beside another customer
    grid()->verticalScrollBar()->setValue(grid()->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(button->isHidden());
    // back in view: over its cell again, and it still opens that customer's detail
    grid()->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->pos(), cellTopLeft());
    QTest::mouseClick(button, Qt::LeftButton);
    auto *detail = child<ui::FlexGrid>(w.get(), "MSFlexGrid2");
    ASSERT_EQ(detail->rows(), 3);
    EXPECT_EQ(detail->textMatrix(1, 1), QStringLiteral("客户03"));
    // sideways the same
    w->closeDetailPanel();
    clickCell(r, UCol::Year3Plus);   // empty: hides
    EXPECT_TRUE(button->isHidden());
    clickCell(r, UCol::Water);
    grid()->horizontalScrollBar()->setValue(grid()->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    if (grid()->cellRect(r, UCol::Water).left() < grid()->columnWidth(0))
        EXPECT_TRUE(button->isHidden());
    else
        EXPECT_EQ(button->pos(), cellTopLeft());
}

// ---------------------------------------------------------------- narrow windows

TEST_F(Receivables, ANarrowWindowKeepsEveryButtonWholeApartAndInReach)
{
    run();
    const QStringList names{QStringLiteral("Command5"), QStringLiteral("Command7"), QStringLiteral("cmdChart"),
                            QStringLiteral("cmdPrint"), QStringLiteral("Command1")};
    for (int width : {520, 600, 800, 1400}) {
        SCOPED_TRACE(width);
        w->resize(width, 700);
        QApplication::processEvents();
        ASSERT_LE(w->width(), qMax(width, w->minimumWidth()));
        shot(w.get(), QStringLiteral("narrow-%1").arg(width));
        const QWidget *row = child<QWidget>(w.get(), "Picture3");
        QList<QRect> placed;
        for (const QString &name : names) {
            auto *b = w->findChild<QPushButton *>(name);
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(b->isVisible()) << name.toStdString();
            const QRect g = b->geometry();
            // within the row, and within the window
            EXPECT_TRUE(row->rect().contains(g)) << name.toStdString();
            EXPECT_TRUE(w->rect().contains(QRect(b->mapTo(w.get(), QPoint(0, 0)), g.size()))) << name.toStdString();
            // the caption whole
            EXPECT_GE(g.width(), b->fontMetrics().horizontalAdvance(b->text())) << name.toStdString();
            for (const QRect &other : std::as_const(placed))
                EXPECT_FALSE(g.intersects(other)) << name.toStdString();
            placed << g;
        }
        // 退出 is the last: right of or below the others
        EXPECT_TRUE(placed.last().top() > placed.first().top() || placed.last().left() > placed[placed.size() - 2].right());
        // the grid keeps room
        EXPECT_GT(w->grid()->height(), 100);
        // and the button still closes the window
    }
    w->resize(520, 700);
    QApplication::processEvents();
    auto *exit = child<QPushButton>(w.get(), "Command1");
    QTest::mouseClick(exit, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
}

// ---------------------------------------------------------------- the program's locale

TEST(Locale, DatePickersSpeakChineseUnderAnotherSystemLocale)
{
    // the test runs with LANG=C.UTF-8: without the program's own default the pickers speak English
    ASSERT_NE(QLocale::system().language(), QLocale::Chinese);
    testing_support::TestDb db;
    testing_support::TempSettings settings;
    ScriptedDialogs dialogs;
    const client::Client started({});
    unreceived_tests::logIn();
    reports::UnreceivedWindow w;
    auto *picker = child<QDateEdit>(&w, "DTPicker1");
    EXPECT_EQ(picker->locale().language(), QLocale::Chinese);
    EXPECT_EQ(picker->locale().territory(), QLocale::China);
    EXPECT_EQ(picker->locale().standaloneMonthName(12), QStringLiteral("十二月"));
    // a calendar, as a picker pops it up
    QCalendarWidget calendar;
    EXPECT_EQ(calendar.locale().standaloneMonthName(12, QLocale::LongFormat), QStringLiteral("十二月"));
    EXPECT_EQ(calendar.locale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
    QDateEdit popup(QDate(2026, 12, 13));
    popup.setDisplayFormat(QStringLiteral("yyyy MMMM dddd"));
    EXPECT_EQ(popup.text(), QStringLiteral("2026 十二月 星期日"));
}

// ---------------------------------------------------------------- message boxes

// What a real box looked like when it came: its parent window and its place.
struct SeenBox {
    QWidget *parentWindow = nullptr;
    QRect geometry;
    QString text;
};

void answerNextBox(SeenBox &seen)
{
    QTimer::singleShot(0, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.parentWindow = box->parentWidget() ? box->parentWidget()->window() : nullptr;
        seen.geometry = box->frameGeometry();
        seen.text = box->text();
        box->accept();
    });
}

TEST(MessageBoxes, ALoginErrorIsCentredOnTheLoginWindowWhileAnotherWindowIsActive)
{
    testing_support::TempSettings settings;
    ui::QtDialogs real;
    ui::Dialogs *previous = ui::setDialogs(&real);
    login::LoginWindow login;
    login.move(200, 150);
    login.show();
    QWidget other;
    other.setWindowTitle(QStringLiteral("另一个窗口"));
    other.setGeometry(0, 0, 160, 120);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    // OK with an empty user name, clicked in the login window
    SeenBox seen;
    answerNextBox(seen);
    QTest::mouseClick(login.findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    ui::setDialogs(previous);
    EXPECT_EQ(seen.text, QStringLiteral("用户名不能为空!"));
    EXPECT_EQ(seen.parentWindow, &login);
    const QPoint offset = seen.geometry.center() - login.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 40) << offset.x() << "," << offset.y();
}

TEST(MessageBoxes, TheWindowThatAsksIsTheParentWhateverIsActive)
{
    ui::QtDialogs real;
    QWidget asking, active;
    asking.setGeometry(800, 400, 400, 300);
    active.setGeometry(10, 10, 300, 200);
    asking.show();
    active.show();
    active.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
    {
        const ui::AskingWindow scope(&asking);
        EXPECT_EQ(ui::QtDialogs::parentWindow(), &asking);
    }
    // no scope and no input yet: the active window; a hidden window is never taken
    asking.hide();
    {
        const ui::AskingWindow scope(&asking);
        EXPECT_EQ(ui::QtDialogs::parentWindow(), &active);
    }
}

} // namespace

// ---------------------------------------------------------------- the window in front

namespace {

struct MainWithReports : ::testing::Test {
    testing_support::TestDb db;
    ScriptedDialogs dialogs;
    std::unique_ptr<mainwin::MainWindow> main;
    QMdiArea *area = nullptr;

    void SetUp() override
    {
        unreceived_tests::addStandardData(db);
        unreceived_tests::logIn();
        registerClientWindows();
        main = std::make_unique<mainwin::MainWindow>();
        main->showAndRaise();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        area = main->findChild<QMdiArea *>(QStringLiteral("mdiArea"));
        ASSERT_NE(area, nullptr);
    }
    QMdiSubWindow *open(const char *menuItem)
    {
        auto *item = main->findChild<QAction *>(QString::fromUtf8(menuItem));
        EXPECT_NE(item, nullptr) << menuItem;
        if (item)
            item->trigger();
        QApplication::processEvents();
        return area->activeSubWindow();
    }
    QString front() const
    {
        const auto order = area->subWindowList(QMdiArea::StackingOrder);
        return order.isEmpty() || !order.last()->widget() ? QString() : order.last()->widget()->objectName();
    }
    QString active() const
    {
        QMdiSubWindow *s = area->activeSubWindow();
        return s && s->widget() ? s->widget()->objectName() : QString();
    }
    // The user goes to another program and comes back (Alt+Tab twice); on the way back the window
    // manager may have had the program minimised (Alt+Tab restores it).
    void awayAndBack(bool minimised = false)
    {
        if (minimised) {
            main->showMinimized();
            QApplication::processEvents();
            main->showMaximized();
            main->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(main.get()));
            QApplication::processEvents();
            return;
        }
        QWidget other;
        other.setGeometry(0, 0, 100, 100);
        other.show();
        other.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
        QApplication::processEvents();
        other.hide();
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main.get()));
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(MainWithReports, TheReportInFrontStaysInFrontWhenTheUserComesBack)
{
    QMdiSubWindow *list = open("在管项目一览表");
    QMdiSubWindow *ledger = open("项目经营分析台账");
    ASSERT_TRUE(list && ledger && list != ledger);
    // the user works in the list: a click in its tree, then brings the ledger to the front
    auto *tree = list->widget()->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
    ASSERT_NE(tree, nullptr);
    area->setActiveSubWindow(list);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(20, 8));
    area->setActiveSubWindow(ledger);
    QApplication::processEvents();
    ASSERT_EQ(active(), QStringLiteral("frm项目经营台账"));
    ASSERT_EQ(front(), QStringLiteral("frm项目经营台账"));
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        awayAndBack(i % 2 == 1);
        EXPECT_EQ(active(), QStringLiteral("frm项目经营台账"));
        EXPECT_EQ(front(), QStringLiteral("frm项目经营台账"));
        EXPECT_EQ(main->windowTitle().contains(QStringLiteral("运营信息")), false);
    }
    // a third window brought to the front stays there too
    QMdiSubWindow *receivables = open("项目应收未收款明细表");
    ASSERT_TRUE(receivables);
    area->setActiveSubWindow(list);
    QApplication::processEvents();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        awayAndBack(i % 2 == 0);
        EXPECT_EQ(active(), QStringLiteral("frm运营信息统计"));
        EXPECT_EQ(front(), QStringLiteral("frm运营信息统计"));
    }
}
