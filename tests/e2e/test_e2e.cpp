// The whole client as its users drive it: started as ops-client starts it, on a fresh demo database,
// logged in through the login window, every menu item opened through the main window's menus.
#include "ClientDriver.h"
#include "DemoDatabase.h"
#include "HelpMenuCases.h"
#include "ClientStart.h"
#include "e2e_collections.h"
#include "FrozenGeometry.h"
#include "ListedColumns.h"
#include "OutputRules.h"
#include "ScriptedDialogs.h"
#include "XlsxReadBack.h"

#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "db/Values.h"
#include "demo/DemoData.h"
#include "login/LoginWindow.h"
#include "login/ProgramEnd.h"
#include "mainwin/MainWindow.h"
#include "reports/frame/ReportFrame.h"
#include "reports/output/ReportPrintPreview.h"
#include "reports/receivables/UnreceivedDetail.h"
#include "reports/receivables/UnreceivedEngine.h"
#include "ui/FlexGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QDialog>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace e2e;

namespace {

// A name with an apostrophe and Chinese text. It is the code-table entry, the project name and the
// charge item that makeDatabase inserts, so every save, list lookup and SQL parameter in the walk
// carries a quote and non-Latin text.
const QString kQuoted = QStringLiteral("O'Brien贸易");

// What one login's walk through the menus shares with the main paths.
struct Walk {
    // Each login's walk shares these: the scripted dialogs that record messages and hand out
    // queued answers, the user that prefixes screenshot names and the project code, and the folder
    // that reportPath exports workbooks into.
    testing_support::ScriptedDialogs &dialogs;
    QString user;
    QString exportDir;
    // a modal path that wants to see its window again after it was closed (a reload)
    std::function<void(QWidget *)> whenOpenedAgain;
};

// ---- main paths ----

void codeTablePath(Walk &walk, QWidget *w)
{
    // Used for each of the five code-table windows. It adds kQuoted, renames it, then deletes it,
    // checking the list and the single confirmation dialog at each step.
    auto *list = child<QListWidget>(w, QStringLiteral("List1"));
    auto *name = child<QLineEdit>(w, QStringLiteral("Text2"));
    auto *add = button(w, "Command1");
    ASSERT_TRUE(list && name && add);
    // List rows read "code name", and section(' ', 1) keeps everything after the first space. For
    // example, "03 O'Brien贸易" matches kQuoted. The lambda returns nullptr when no row matches,
    // which is how the deletion is checked later.
    const auto entryOf = [list](const QString &text) -> QListWidgetItem * {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().section(QLatin1Char(' '), 1) == text)
                return list->item(i);
        return nullptr;
    };
    // Command1 toggles between 新增 and 取消新增. It is clicked only when it offers 新增, so the window
    // ends up in add mode whichever state it opened in.
    if (add->text() == QStringLiteral("新增"))
        click(add);
    ASSERT_EQ(add->text(), QStringLiteral("取消新增"));
    typeText(name, kQuoted);
    typeText(child<QPlainTextEdit>(w, QStringLiteral("Text3")), QStringLiteral("备注 \"引号\" 's"));
    screenshot(w, walk.user + QStringLiteral("-") + w->objectName() + QStringLiteral("-typed"));
    // Command2 saves. Afterwards the new entry must be listed and selected, and the toggle must be
    // back to 新增, which shows that add mode was left.
    click(button(w, "Command2"));
    QListWidgetItem *added = entryOf(kQuoted);
    ASSERT_NE(added, nullptr) << "the saved entry is not listed";
    EXPECT_TRUE(added->isSelected());
    EXPECT_EQ(add->text(), QStringLiteral("新增"));

    // change it: the list shows the new name after the save
    const QString changed = kQuoted + QStringLiteral("（改）");
    // Selecting the entry loads it into the fields. Only the name is retyped, so the note checked
    // below shows that a save keeps the fields that were not touched.
    clickIndex(list, list->indexFromItem(added));
    retype(name, changed);
    click(button(w, "Command2"));
    ASSERT_NE(entryOf(changed), nullptr);
    EXPECT_EQ(entryOf(kQuoted), nullptr);
    EXPECT_EQ(child<QPlainTextEdit>(w, QStringLiteral("Text3"))->toPlainText(), QStringLiteral("备注 \"引号\" 's"));

    clickIndex(list, list->indexFromItem(entryOf(changed)));
    EXPECT_EQ(name->text(), changed);
    // The answer is queued before the click because the delete asks a Question, and the scripted
    // dialogs answer it with the queued value. Exactly one dialog may appear, and it must name the
    // entry inside 【】.
    walk.dialogs.answers << true;
    click(button(w, "Command3"));
    EXPECT_EQ(entryOf(changed), nullptr) << "the entry was not deleted";
    ASSERT_EQ(walk.dialogs.shown.size(), 1) << walk.dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(walk.dialogs.shown[0].kind, testing_support::Shown::Question);
    EXPECT_TRUE(walk.dialogs.shown[0].text.contains(QStringLiteral("【") + changed + QStringLiteral("】")));
}

// Adds the quoted charge item to the last set in Combo1 and removes it again. After each step the
// window's member list and the set's own table are compared.
void chargeItemSetPath(Walk &walk, QWidget *w)
{
    auto *sets = child<QComboBox>(w, QStringLiteral("Combo1"));
    auto *items = child<QListWidget>(w, QStringLiteral("List1"));
    auto *members = child<QListWidget>(w, QStringLiteral("List2"));
    ASSERT_TRUE(sets && items && members);
    ASSERT_GT(sets->count(), 0);
    // Entries end in " name", so the match is on the trailing space plus the text. A name that is
    // only a suffix of another entry's name after a space does not match.
    const auto find = [](QListWidget *l, const QString &text) -> QListWidgetItem * {
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->text().endsWith(QLatin1Char(' ') + text))
                return l->item(i);
        return nullptr;
    };
    sets->setFocus();
    // Key_End moves the combo to its last entry by keyboard, so the set switches through the
    // keyboard path rather than through setCurrentIndex.
    QTest::keyClick(sets, Qt::Key_End);   // a set picked with the keyboard
    ASSERT_GE(sets->currentIndex(), 0);
    const QString set = sets->currentText();
    QListWidgetItem *item = find(items, kQuoted);
    ASSERT_NE(item, nullptr) << "the charge item with a quote is not offered";
    // Ticking the item and clicking Command1 moves it into the set. The row count, with XM bound
    // as a parameter, must then be exactly 1, so the add wrote one row and no duplicate.
    item->setCheckState(Qt::Checked);
    click(button(w, "Command1"));
    QListWidgetItem *member = find(members, kQuoted);
    ASSERT_NE(member, nullptr) << "the charge item did not join " << set.toStdString();
    const QString table = db::chargeItemSetTable(set);
    EXPECT_EQ(db::scalar(db::MainConnection(), QStringLiteral("Select count(*) From ") + table + QStringLiteral(" Where XM = ?"),
                         {kQuoted}).toInt(), 1);

    // Removal works on ticked members and asks for confirmation first. The queued true answers
    // that question, and its text must be the only message shown.
    member->setCheckState(Qt::Checked);
    walk.dialogs.answers << true;
    click(button(w, "Command2"));
    EXPECT_EQ(find(members, kQuoted), nullptr) << "the charge item was not removed";
    EXPECT_EQ(db::scalar(db::MainConnection(), QStringLiteral("Select count(*) From ") + table + QStringLiteral(" Where XM = ?"),
                         {kQuoted}).toInt(), 0);
    EXPECT_EQ(walk.dialogs.messages(), QStringList{QStringLiteral("您确定要从集合中移除勾选的收费项目吗？")});
}

// Scans the data rows only, starting at fixedRows, so a header cell with the same text is never
// returned. The result is -1 when no row holds the text in that column.
int gridRowOf(ui::FlexGrid *g, int col, const QString &text)
{
    for (int r = g->fixedRows(); r < g->rows(); ++r)
        if (g->textMatrix(r, col) == text)
            return r;
    return -1;
}

void clickCell(ui::FlexGrid *g, int r, int c)
{
    // Scrolls first so that cellRect gives a rectangle inside the viewport. The click then lands
    // on the cell's centre even for rows or columns that were off screen.
    g->scrollTo(g->model()->index(r, c));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->cellRect(r, c).center());
}

// The column name is spliced into the SQL text while the project code is bound. The callers here
// pass only fixed column names.
QVariant projectColumn(const QString &code, const QString &column)
{
    return db::scalar(db::MainConnection(),
                      QStringLiteral("Select ") + column + QStringLiteral(" From 设置管理处 Where GYD_DH = ?"), {code});
}

// The grid's fixed rows and columns lie level with the rows and columns they belong to, with the
// main window at the two sizes operators use and the grid scrolled through (down and across).
void checkFixedPartsLevel(QWidget *w, ui::FlexGrid *grid, const QString &name)
{
    // Resizes the top-level window, not the report, because the report sits in the main window.
    // The old geometry is kept so it can be restored at the end.
    QWidget *main = w->window();
    const QRect was = main->geometry();
    for (const QSize size : {QSize(1024, 768), QSize(1600, 1000)}) {
        main->setGeometry(QRect(was.topLeft(), size));
        QApplication::processEvents();
        QScrollBar *v = grid->verticalScrollBar(), *h = grid->horizontalScrollBar();
        int checked = 0;
        // Each size is checked at 5 vertical × 2 horizontal positions, which gives 10 scroll
        // states. For example, with a vertical maximum of 200 the 0.77 step sets the value to 154.
        for (double down : {0.0, 0.25, 0.5, 0.77, 1.0}) {
            for (double across : {0.0, 1.0}) {
                v->setValue(int(v->maximum() * down));
                h->setValue(int(h->maximum() * across));
                QApplication::processEvents();
                SCOPED_TRACE(testing::Message() << name.toStdString() << " at " << size.width() << "x" << size.height()
                                                << ", scrolled to " << v->value() << "/" << v->maximum() << ", "
                                                << h->value());
                // Adds up the count that expectLevel returns. The SCOPED_TRACE above names the
                // size and scroll position in any failure.
                checked += frozen_geometry::expectLevel(*grid);
                // After the first failure the `across` loop is left, so a misaligned grid does not
                // repeat the same failure at every horizontal position. The `down` loop goes on.
                if (testing::Test::HasFailure())
                    break;
            }
        }
        // A count of zero is only an error when the grid has fixed rows or columns to compare. A
        // grid with neither passes without any comparisons.
        if (grid->fixedCols() > 0 || grid->fixedRows() > 0) {
            EXPECT_GT(checked, 0) << name.toStdString();
        }
        screenshot(w, name + QStringLiteral("-scrolled-%1x%2").arg(size.width()).arg(size.height()));
    }
    // Restores scroll and geometry so that the steps that follow start from the top-left at the
    // operator's size.
    grid->verticalScrollBar()->setValue(0);
    grid->horizontalScrollBar()->setValue(0);
    main->setGeometry(was);
    QApplication::processEvents();
}

// Adds a project through the editor, then locks it, flips its interface flag, renames it and
// deletes it, checking the database after each step.
void projectEditorPath(Walk &walk, QWidget *w)
{
    auto *grid = child<ui::FlexGrid>(w, QStringLiteral("Grid6"));
    ASSERT_NE(grid, nullptr);
    checkFixedPartsLevel(w, grid, walk.user + QStringLiteral("-") + w->objectName());
    // "E2E" plus the user, e.g. "E2E1001". This keeps each login's project code separate from the
    // other logins' codes and from the demo data.
    const QString code = QStringLiteral("E2E") + walk.user;
    const auto field = [w](int i) { return child<QLineEdit>(w, QStringLiteral("Text9_%1").arg(i)); };

    // Command1 enters add mode; it then reads 取消, which the assert uses as proof.
    click(button(w, "Command1"));
    ASSERT_EQ(button(w, "Command1")->text(), QStringLiteral("取消"));
    typeText(field(0), code);
    typeText(field(1), kQuoted);
    typeText(field(2), QStringLiteral("中山路 1 号"));
    typeText(field(3), QStringLiteral("张 \"三\""));
    // the department is picked from the tree
    click(button(w, "Command5"));
    auto *tree = child<QTreeWidget>(w, QStringLiteral("TreeView1"));
    ASSERT_TRUE(tree && tree->isVisible());
    ASSERT_GT(tree->topLevelItemCount(), 0);
    doubleClickIndex(tree, tree->model()->index(0, 0));
    ASSERT_FALSE(field(6)->text().isEmpty()) << "no department was picked";
    auto *type = child<QComboBox>(w, QStringLiteral("Combo1"));
    type->setCurrentIndex(1);
    screenshot(w, walk.user + QStringLiteral("-frm管理处设置-typed"));
    // The save asks first, and the queued true accepts. The exact two messages, question then
    // success, are expected before the row is read back by code.
    walk.dialogs.answers << true;
    click(button(w, "Command3D20"));
    EXPECT_EQ(walk.dialogs.messages(),
              (QStringList{QStringLiteral("您确定要保存新增的管理项目吗？"), QStringLiteral("管理项目保存成功！")}));
    ASSERT_EQ(projectColumn(code, QStringLiteral("GYD_Name")).toString(), kQuoted);
    walk.dialogs.clear();

    // edit: lock, interface flag, a new name
    const int row = gridRowOf(grid, 1, code);
    // The grid lists projects by code in column 1, and clicking column 2 of that row loads the
    // project into the fields.
    ASSERT_GE(row, 0) << "the new project is not listed";
    clickCell(grid, row, 2);
    ASSERT_EQ(field(0)->text(), code);
    // The lock and the interface flag take effect on the click itself: the database is read
    // straight after each click, with no save in between.
    auto *lock = child<QCheckBox>(w, QStringLiteral("Check1"));
    auto *flag = child<QCheckBox>(w, QStringLiteral("Check2"));
    clickCheckBox(lock);
    EXPECT_EQ(lock->checkState(), Qt::Checked);
    EXPECT_EQ(db::scalar(db::MainConnection(), QStringLiteral("Select 锁定 From 房产信息编辑设定 Where 管理处 = ?"), {code}).toInt(), 1);
    const bool flagBefore = flag->isChecked();
    clickCheckBox(flag);
    EXPECT_NE(flag->isChecked(), flagBefore);
    // The stored flag is the negation of the state before the click, e.g. 0 when the box was
    // ticked and is now clear.
    EXPECT_EQ(projectColumn(code, QStringLiteral("接口调用")).toInt(), flagBefore ? 0 : 1);
    // The connection must still be open after the immediate writes; later windows and queries use
    // the same connection.
    EXPECT_TRUE(db::MainConnection().isOpen());
    const QString renamed = kQuoted + QStringLiteral("（改）");
    retype(field(1), renamed);
    walk.dialogs.answers << true;
    click(button(w, "Command3D20"));
    EXPECT_EQ(walk.dialogs.messages(),
              (QStringList{QStringLiteral("您确定要保存修改的管理项目吗？"), QStringLiteral("管理项目保存成功！")}));
    EXPECT_EQ(projectColumn(code, QStringLiteral("GYD_Name")).toString(), renamed);
    walk.dialogs.clear();

    // The row is looked up again after the save because it may have moved, and column 2 must show
    // the new name.
    const int again = gridRowOf(grid, 1, code);
    ASSERT_GE(again, 0);
    EXPECT_EQ(grid->textMatrix(again, 2), renamed);
    clickCell(grid, again, 2);
    walk.dialogs.answers << true;
    click(button(w, "Command3D22"));
    // The first dialog of the delete must name "code name" and the last one must report success.
    // Then neither the table nor the grid may hold the code.
    ASSERT_GE(walk.dialogs.shown.size(), 1);
    EXPECT_TRUE(walk.dialogs.shown[0].text.contains(code + QLatin1Char(' ') + renamed)) << walk.dialogs.shown[0].text.toStdString();
    EXPECT_EQ(walk.dialogs.lastText(), QStringLiteral("管理项目删除成功！"));
    EXPECT_EQ(db::scalar(db::MainConnection(), QStringLiteral("Select count(*) From 设置管理处 Where GYD_DH = ?"), {code}).toInt(), 0);
    EXPECT_EQ(gridRowOf(grid, 1, code), -1);
}

// Saves the project's operations data with a changed customer count. It then leaves a check that
// reopens the window and expects the saved value.
void operationsEntryPath(Walk &walk, QWidget *w)
{
    auto *project = child<QLineEdit>(w, QStringLiteral("Text1_0"));
    auto *contracts = child<QComboBox>(w, QStringLiteral("Combo7"));
    auto *customers = child<QLineEdit>(w, QStringLiteral("Text1_11"));
    ASSERT_TRUE(project && contracts && customers);
    // An empty project field means the login's department runs no project. The save must refuse
    // with exactly this one message, and nothing else is tested.
    if (project->text().isEmpty()) {
        // a login whose department runs no project: nothing to save
        click(button(w, "Command2"));
        EXPECT_EQ(walk.dialogs.messages(), QStringList{QStringLiteral("操作员无对应管理项目，不能保存运营数据！")});
        return;
    }
    ASSERT_GE(contracts->currentIndex(), 0) << "the project's contract is not loaded";
    const QString contract = contracts->currentText();
    // The new value is the current count plus 7, e.g. "12" gives "19", and empty text gives "7".
    // This way the saved value always differs from what was loaded.
    const QString value = QString::number(customers->text().toInt() + 7);
    retype(customers, value);
    walk.dialogs.answers << true;
    click(button(w, "Command2"));
    ASSERT_GE(walk.dialogs.shown.size(), 1);
    EXPECT_EQ(walk.dialogs.shown[0].text,
              QStringLiteral("您确定要保存项目【") + project->text() + QStringLiteral("】的运营数据吗？"));
    // Besides the confirmation naming the project, no message may report a failure (失败) or ask for
    // missing input (请输入).
    for (const testing_support::Shown &s : walk.dialogs.shown)
        EXPECT_FALSE(s.text.contains(QStringLiteral("失败")) || s.text.contains(QStringLiteral("请输入")))
            << s.text.toStdString();
    // reload: the window opened again shows the saved value
    walk.whenOpenedAgain = [contract, value](QWidget *again) {
        // Runs after this function has returned, when the test opens the window a second time.
        // That is why contract and value are captured by value: the same contract must be selected
        // and the saved count shown.
        auto *list = child<QComboBox>(again, QStringLiteral("Combo7"));
        ASSERT_NE(list, nullptr);
        const int i = list->findText(contract);
        ASSERT_GE(i, 0);
        EXPECT_EQ(list->currentIndex(), i);
        EXPECT_EQ(child<QLineEdit>(again, QStringLiteral("Text1_11"))->text(), value);
    };
}

// The pixels where the grid shows its fixed rows.
QImage headerPixels(ui::FlexGrid *g)
{
    // The band runs from the viewport's top-left down to the last fixed row's bottom. The +1 is
    // needed because QRect's bottom is inclusive, e.g. a bottom of 39 gives a height of 40.
    const int bottom = g->cellRect(g->fixedRows() - 1, 0).bottom();
    const QRect band(g->viewport()->geometry().topLeft(), QSize(g->viewport()->width(), bottom + 1));
    return g->grab(band).toImage();
}

// Compares geometries in parent coordinates, so the answer only means something for sibling
// widgets such as the report's buttons.
bool intersects(QWidget *a, QWidget *b)
{
    return a->geometry().intersects(b->geometry());
}

// The five report buttons must exist, lie fully inside their parent and never overlap. That is 10
// pairs, each failure naming the two buttons and the width.
void checkButtonsApart(QWidget *w, const std::string &where)
{
    const QList<QPushButton *> row{button(w, "Command5"), button(w, "Command7"), button(w, "cmdChart"),
                                   button(w, "cmdPrint"), button(w, "Command1")};
    for (QPushButton *b : row)
        ASSERT_NE(b, nullptr) << where;
    for (QPushButton *b : row)
        EXPECT_TRUE(b->parentWidget()->rect().contains(b->geometry()))
            << where << ": " << b->text().toStdString() << " out of reach";
    for (int i = 0; i < row.size(); ++i)
        for (int j = i + 1; j < row.size(); ++j)
            EXPECT_FALSE(intersects(row[i], row[j]))
                << where << ": " << row[j]->text().toStdString() << " over " << row[i]->text().toStdString();
}

// Used by each report window: layout at several widths, a run, the chart, the print preview and
// printing to file, header stability after a click, an optional drill-down, and an export that is
// read back.
void reportPath(Walk &walk, QWidget *w)
{
    auto *grid = child<ui::FlexGrid>(w, QStringLiteral("MSFlexGrid1"));
    auto *tree = child<QTreeWidget>(w, QStringLiteral("TreeView1"));
    ASSERT_TRUE(grid && tree);
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isMaximized());

    // the buttons never overlap, however narrow the main window; wide, 退出 keeps its right margin
    QWidget *main = sub->window();
    const QRect was = main->geometry();
    // Only the width changes, from narrower than the buttons' natural row (640) to wide (1600). A
    // screenshot is taken at each width.
    for (int width : {640, 800, 1030, 1600}) {
        main->setGeometry(was.x(), was.y(), width, was.height());
        QApplication::processEvents();
        checkButtonsApart(w, std::to_string(width) + " px");
        screenshot(w, walk.user + QStringLiteral("-") + w->objectName() + QStringLiteral("-%1px").arg(width));
    }
    QWidget *buttons = child<QWidget>(w, QStringLiteral("Picture3"));
    // The space right of 退出 must equal Command7's left offset. geometry().right() is inclusive,
    // hence −1: e.g. width 800 and right 779 give 20, matching x = 20.
    EXPECT_EQ(buttons->width() - button(w, "Command1")->geometry().right() - 1, button(w, "Command7")->x());
    main->setGeometry(was);
    QApplication::processEvents();

    // Only tree items that have a parent are counted, so top-level group items do not count as
    // projects. Check1 is ticked before the run, and Command5 runs.
    int projects = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        projects += (*it)->parent() ? 1 : 0;
    clickCheckBox(child<QCheckBox>(w, QStringLiteral("Check1")));
    click(button(w, "Command5"));
    // With no project to tick, the run must refuse with one message and leave the chart disabled.
    // Exporting the header-only grid must then show no dialog at all.
    if (projects == 0) {
        EXPECT_EQ(walk.dialogs.messages(), QStringList{QStringLiteral("请至少勾选一个管理处！")});
        walk.dialogs.clear();
        EXPECT_FALSE(button(w, "cmdChart")->isEnabled());
        click(button(w, "Command7"));   // header rows only: no dialog, no message
        EXPECT_TRUE(walk.dialogs.shown.isEmpty());
        return;
    }
    // A run may report more than one message, and each must say it finished (完成).
    for (const testing_support::Shown &s : walk.dialogs.shown)
        EXPECT_TRUE(s.text.contains(QStringLiteral("完成"))) << s.text.toStdString();
    walk.dialogs.clear();
    screenshot(w, walk.user + QStringLiteral("-") + w->objectName() + QStringLiteral("-run"));
    // An empty grid would make every later check vacuous, so the walk stops here if the run listed
    // nothing.
    ASSERT_GT(grid->rows(), grid->fixedRows()) << "the run listed nothing";
    checkFixedPartsLevel(w, grid, walk.user + QStringLiteral("-") + w->objectName());

    // the chart of the run, in a window of its own
    QPushButton *chartButton = button(w, "cmdChart");
    ASSERT_TRUE(chartButton->isEnabled());
    click(chartButton);
    // The chart is looked up as a child of the report, and closing it must leave no message
    // behind.
    QWidget *chart = child<QWidget>(w, QStringLiteral("frmReportChart"));
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->isVisible());
    screenshot(chart, walk.user + QStringLiteral("-") + w->objectName() + QStringLiteral("-chart"));
    chart->close();
    QApplication::processEvents();
    EXPECT_TRUE(walk.dialogs.shown.isEmpty());

    // the print preview of the run: window-modal over the report, pages painted, closed by the user
    QPushButton *printButton = button(w, "cmdPrint");
    ASSERT_TRUE(printButton->isEnabled());
    click(printButton);
    // The preview is a child of the report. waitFor allows time until it is visible and has
    // painted at least one page.
    auto *preview = w->findChild<reports::ReportPrintPreview *>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(waitFor([preview] { return preview->isVisible() && preview->paintedPages() > 0; }));
    screenshot(preview, walk.user + QStringLiteral("-") + w->objectName() + QStringLiteral("-print"));
    // "print to file" chosen in the print dialog: written by the rules of every output file (a link
    // replaced, never followed; a write-protected file refused, naming it; nothing left half-written)
    testing_support::checkOutputRules(
        [&](const QString &path) {
            // Called once per output rule with a target path. It prints into a PDF printer by
            // emitting paintRequested, and reports success when no new message appeared; otherwise
            // the newest message is returned as the refusal.
            const int before = int(walk.dialogs.messages().size());
            QPrinter toFile(QPrinter::HighResolution);
            toFile.setOutputFormat(QPrinter::PdfFormat);
            toFile.setOutputFileName(path);
            emit preview->paintRequested(&toFile);
            const QStringList said = walk.dialogs.messages();
            return testing_support::WriteOutcome{said.size() == before, said.size() > before ? said.last() : QString()};
        },
        QStringLiteral(".pdf"));
    // The only messages so far are the refusals the rules asked for, so clearing them lets the
    // next check require silence from the preview itself.
    walk.dialogs.clear();   // the refusals the rules asked for; the preview's own steps say nothing
    // The QPointer turns null when the preview is destroyed. Flushing deferred deletes after
    // reject() makes a deleteLater on close take effect now, so the check can see it.
    QPointer<QWidget> previewGone = preview;
    preview->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(previewGone.isNull()) << "the print preview stays after it was closed";
    EXPECT_TRUE(walk.dialogs.shown.isEmpty());
    // what is printed belongs to the run the grid holds, whatever the pickers show afterwards
    auto *frame = dynamic_cast<reports::ReportFrame *>(w);
    ASSERT_NE(frame, nullptr);
    // The heading keeps the period of the run it printed. Moving the month picker one step,
    // wrapping with %, e.g. from index 11 of 12 to 0, must not change it, and the picker is then
    // put back.
    if (auto *month = w->findChild<QComboBox *>(QStringLiteral("Combo1"))) {
        const QString printed = frame->runPrintHeading().period;
        EXPECT_FALSE(printed.isEmpty());
        const int was = month->currentIndex();
        month->setCurrentIndex((was + 1) % month->count());
        EXPECT_EQ(frame->runPrintHeading().period, printed);
        month->setCurrentIndex(was);
    }

    // a click on a data cell leaves the fixed rows as they were, in the model and on the screen
    QStringList headerTexts;
    // The header texts are recorded before the click, to compare with the texts afterwards.
    for (int r = 0; r < grid->fixedRows(); ++r)
        for (int c = 0; c < grid->cols(); ++c)
            headerTexts << grid->textMatrix(r, c);
    grid->setFocus();
    QApplication::processEvents();
    const QImage before = headerPixels(grid);
    // The middle data row, e.g. fixedRows 2 and rows 12 give 2 + 5 = 7. The column is at most 3,
    // so narrow grids still get a valid cell.
    const int dataRow = grid->fixedRows() + (grid->rows() - grid->fixedRows()) / 2;
    clickCell(grid, dataRow, qMin(3, grid->cols() - 1));
    QApplication::processEvents();
    EXPECT_EQ(grid->row(), dataRow);
    QStringList headerAfter;
    for (int r = 0; r < grid->fixedRows(); ++r)
        for (int c = 0; c < grid->cols(); ++c)
            headerAfter << grid->textMatrix(r, c);
    EXPECT_EQ(headerAfter, headerTexts);
    // a click on a partly hidden column scrolls sideways, and the header with it: compare at the left edge
    grid->scrollToTop();
    // Scrolled back to the top-left before the grab, because the click may scroll sideways. Only
    // at the same scroll position can the pixels be compared with those taken before.
    grid->horizontalScrollBar()->setValue(0);
    QApplication::processEvents();
    screenshot(w, walk.user + QStringLiteral("-") + w->objectName() + QStringLiteral("-clicked"));
    const QImage after = headerPixels(grid);
    EXPECT_TRUE(after == before) << "the fixed header rows show something else after the click";
    // On a mismatch, both images are saved beside the screenshots when OPS_SCREENSHOT_DIR is set,
    // so the difference can be looked at.
    if (after != before && !qEnvironmentVariableIsEmpty("OPS_SCREENSHOT_DIR")) {
        before.save(qEnvironmentVariable("OPS_SCREENSHOT_DIR") + QStringLiteral("/header-before-") + w->objectName() + QStringLiteral(".png"));
        after.save(qEnvironmentVariable("OPS_SCREENSHOT_DIR") + QStringLiteral("/header-after-") + w->objectName() + QStringLiteral(".png"));
    }
    // the drill-down panel a click may open is closed before the export
    walk.dialogs.clear();

    // Only the receivables report offers a drill-down. Its detail total must match the clicked
    // figure within half a cent.
    if (w->objectName() == QStringLiteral("frm项目未收款明细表")) {
        // the first customer figure that offers a drill-down
        const ui::GridData &d = grid->gridData();
        // Searches data rows that have a customer and stops at the first cell whose column offers
        // a drill-down, whose figure is non-zero and whose title in row 1 maps to one. The grid's
        // last row is not searched.
        int fr = -1, fc = -1;
        for (int r = grid->fixedRows(); r < grid->rows() - 1 && fr < 0; ++r) {
            if (d.text(r, reports::UnrecCol::Customer).isEmpty())
                continue;
            for (int c = 0; c < grid->cols() && fr < 0; ++c)
                if (reports::offersDrillDown(c) && db::cellNumber(d.text(r, c)) != 0 && reports::drillDownForTitle(d.text(1, c))) {
                    fr = r;
                    fc = c;
                }
        }
        ASSERT_GE(fr, 0) << "no figure to drill into";
        const double figure = db::cellNumber(d.text(fr, fc));
        clickCell(grid, fr, fc);
        // Command10 appears once a drillable cell is selected, and it fills MSFlexGrid2 with one
        // confirmation message.
        auto *drill = button(w, "Command10");
        ASSERT_TRUE(drill && drill->isVisible());
        click(drill);
        screenshot(w, walk.user + QStringLiteral("-drilldown"));
        EXPECT_EQ(walk.dialogs.messages(), QStringList{QStringLiteral("客户应收未收款明细统计完成！")});
        auto *detail = child<ui::FlexGrid>(w, QStringLiteral("MSFlexGrid2"));
        ASSERT_NE(detail, nullptr);
        EXPECT_TRUE(detail->isVisible());
        const int last = detail->rows() - 1;
        ASSERT_GT(last, 1);
        EXPECT_EQ(detail->textMatrix(last, reports::DetailCol::Customer), QStringLiteral("合计"));
        // Rows 1 to last−1 are the detail lines. Their sum must equal the 合计 row, and that row
        // must equal the figure drilled into.
        double lines = 0;
        for (int r = 1; r < last; ++r)
            lines += db::cellNumber(detail->textMatrix(r, reports::DetailCol::Amount));
        const double total = db::cellNumber(detail->textMatrix(last, reports::DetailCol::Amount));
        EXPECT_NEAR(total, lines, 0.005);
        EXPECT_NEAR(total, figure, 0.005) << "the detail does not add up to the figure drilled into";
        // Clicking Image1_0 closes the drill-down panel, Picture6, before the export.
        QTest::mouseClick(child<QLabel>(w, QStringLiteral("Image1_0")), Qt::LeftButton);
        EXPECT_FALSE(child<QWidget>(w, QStringLiteral("Picture6"))->isVisible());
        walk.dialogs.clear();
    }

    // export to a temporary folder and read the workbook back; the window cuts the typed name at
    // its first "." and must ask about, and name, the file it really writes
    const QString typed = walk.exportDir + QLatin1Char('/') + w->objectName() + QStringLiteral(".v2.xlsx");
    // The typed name is "<window>.v2.xlsx". The window keeps what comes before the first "." and
    // writes "<window>.xlsx", and a file already there makes it ask about overwriting.
    const QString target = walk.exportDir + QLatin1Char('/') + w->objectName() + QStringLiteral(".xlsx");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier export");
    }
    // One save name and one yes answer are queued: the save dialog, the overwrite question and the
    // success message make exactly three dialogs.
    walk.dialogs.saveNames << typed;
    walk.dialogs.answers << true;
    click(button(w, "Command7"));
    ASSERT_EQ(walk.dialogs.shown.size(), 3) << walk.dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(walk.dialogs.shown[0].kind, testing_support::Shown::Save);
    EXPECT_EQ(walk.dialogs.shown[1].kind, testing_support::Shown::Question);
    EXPECT_TRUE(walk.dialogs.shown[1].text.contains(QFileInfo(target).fileName()))
        << "the question is not about the file written: " << walk.dialogs.shown[1].text.toStdString();
    EXPECT_TRUE(walk.dialogs.shown[2].text.contains(QStringLiteral("导出成功"))) << walk.dialogs.shown[2].text.toStdString();
    EXPECT_TRUE(walk.dialogs.shown[2].text.contains(QFileInfo(target).fileName()))
        << "the success message does not name the file: " << walk.dialogs.shown[2].text.toStdString();
    // The typed name must never be created. The folder, hidden files included, must hold only the
    // target, so no temporary or half-written file remains.
    EXPECT_FALSE(QFile::exists(typed));
    const QStringList written = QDir(walk.exportDir).entryList({QStringLiteral("*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(written, QStringList{QFileInfo(target).fileName()}) << "stray files: " << written.join(QLatin1Char('|')).toStdString();
    const QString writtenFile = walk.exportDir + QLatin1Char('/') + written.first();
    const QJsonObject book = testing_support::readWorkbook(writtenFile);
    QStringList texts;
    const QJsonObject cells = book.value(QStringLiteral("cells")).toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it)
        texts << it.value().toObject().value(QStringLiteral("value")).toVariant().toString();
    int compared = 0;
    // Only the clicked row's texts are compared. Numbers, percentages, empty cells and zero-width
    // columns are skipped because their form in the workbook may differ; at least one text must be
    // compared.
    for (int c = 0; c < grid->cols(); ++c) {
        const QString t = grid->textMatrix(dataRow, c).trimmed();
        bool number = false;
        t.toDouble(&number);
        if (t.isEmpty() || number || t.contains(QLatin1Char('%')) || grid->colWidth(c) == 0)
            continue;
        ++compared;
        EXPECT_TRUE(texts.contains(t)) << "the workbook lacks " << t.toStdString();
    }
    EXPECT_GT(compared, 0);
    // Removed so that the next report's folder listing holds only its own workbook.
    QFile::remove(writtenFile);
}

// ---- the table of windows: one row per menu item that opens a window ----

struct WindowCase {
    // menuItem matches the action's objectName. modal decides whether the window is caught through
    // whenModal or found as the active MDI subwindow, and closeButton is the button that must
    // close it.
    QString menuItem;
    QString objectName;
    QString caption;
    bool modal;
    const char *closeButton;
    void (*mainPath)(Walk &, QWidget *);
};

// Thirteen cases, built once. The walk requires the number of windows opened through the menus to
// equal this count. The trend window runs the report path and then its own checks.
const QVector<WindowCase> &windowCases()
{
    static const QVector<WindowCase> cases{
        {QStringLiteral("项目信息录入"), QStringLiteral("frm运营信息录入"), QStringLiteral("项目运营信息录入"), true, "Command1", operationsEntryPath},
        {QStringLiteral("在管项目一览表"), QStringLiteral("frm运营信息统计"), QStringLiteral("项目信息统计"), false, "Command1", reportPath},
        {QStringLiteral("项目经营分析台账"), QStringLiteral("frm项目经营台账"), QStringLiteral("项目经营分析台账"), false, "Command1", reportPath},
        {QStringLiteral("项目应收未收款明细表"), QStringLiteral("frm项目未收款明细表"), QStringLiteral("项目应收未收款明细表"), false, "Command1", reportPath},
        {QStringLiteral("催缴通知单"), QStringLiteral("frm催缴通知单"), QStringLiteral("催缴通知单"), false, "Command1",
         [](Walk &walk, QWidget *w) { e2e_collections::remindersPath(walk.dialogs, walk.user, walk.exportDir, w); }},
        {QStringLiteral("项目欠费趋势表"), QStringLiteral("frm项目欠费趋势表"), QStringLiteral("项目欠费趋势表"), false, "Command1",
         [](Walk &walk, QWidget *w) { reportPath(walk, w); e2e_collections::arrearsChecks(walk.dialogs, w); }},
        {QStringLiteral("项目分类设置"), QStringLiteral("frm项目分类设置"), QStringLiteral("项目分类设置"), true, "Command4", codeTablePath},
        {QStringLiteral("服务性质设置"), QStringLiteral("frm服务性质设置"), QStringLiteral("服务性质设置"), true, "Command4", codeTablePath},
        {QStringLiteral("业主方性质设置"), QStringLiteral("frm业主性质设置"), QStringLiteral("业主性质设置"), true, "Command4", codeTablePath},
        {QStringLiteral("所属区域设置"), QStringLiteral("frm所属区域设置"), QStringLiteral("所属区域设置"), true, "Command4", codeTablePath},
        {QStringLiteral("园区性质设置"), QStringLiteral("frm园区性质设置"), QStringLiteral("园区性质设置"), true, "Command4", codeTablePath},
        {QStringLiteral("收费项目集合设置"), QStringLiteral("frm收费项目集合设置"), QStringLiteral("收费项目集合设置"), true, "Command3", chargeItemSetPath},
        {QStringLiteral("管理项目设置"), QStringLiteral("frm管理处设置"), QStringLiteral("管理项目设置"), false, "Command2", projectEditorPath},
    };
    return cases;
}

// A linear search by menu item name; nullptr makes the walk fail, naming the item with no case.
const WindowCase *windowCase(const QString &menuItem)
{
    for (const WindowCase &c : windowCases())
        if (c.menuItem == menuItem)
            return &c;
    return nullptr;
}

// The menu items the login sees, in menu order.
QList<QAction *> visibleMenuItems(QMainWindow *mw)
{
    // Hidden top menus, entries without a submenu, hidden items and separators are all skipped, so
    // the list matches what the login can click.
    QList<QAction *> items;
    for (QAction *top : mw->menuBar()->actions()) {
        if (!top->isVisible() || !top->menu())
            continue;
        for (QAction *a : top->menu()->actions())
            if (a->isVisible() && !a->isSeparator())
                items << a;
    }
    return items;
}

// Popup menus are top-level widgets too, so they are excluded. Each remaining window is named by
// objectName, or by class name when it has none, so a failure says which window stayed open.
QStringList visibleWindowsBesides(QWidget *mainWindow)
{
    QStringList names;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != mainWindow && w->isVisible() && !qobject_cast<QMenu *>(w))
            names << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    return names;
}

// ---- the logins ----

struct LoginCase {
    // post is null when the login has a single post. refusal is non-null when the login must be
    // refused, with that exact message.
    const char *user;
    const char *password;
    const char *post;       // the post to take when the login has several
    const char *refusal;    // the message when the login is refused
    bool listedColumns = false;   // on a database whose tables have only the listed columns
};

// Lets gtest print a parameter as just its user.
std::ostream &operator<<(std::ostream &os, const LoginCase &c)
{
    return os << c.user;
}

// The database lives in one temporary folder for the whole suite. It is rebuilt only when a case's
// listedColumns differs from the kind built last.
class ClientWalk : public ::testing::TestWithParam<LoginCase> {
public:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_dir->isValid());
        makeDatabase(false);
    }
    // The demo data, in the program's own schema or in tables that have the listed columns only.
    static void makeDatabase(bool listedColumns)
    {
        // The main connection is closed first so that nothing keeps using the previous database
        // file while the settings are pointed at the new one.
        db::MainConnection().close();
        const QString file = s_dir->filePath(listedColumns ? QStringLiteral("listed.db") : QStringLiteral("demo.db"));
        if (listedColumns) {
            testing_support::createListedColumnsDatabase(file);
            demo::fillServerDatabase(db::embeddedConnectionString(file), demo::DemoSpec::demo());
        } else {
            demo::createDemoDatabase(file, demo::DemoSpec::demo());
        }
        s_listedColumns = listedColumns;
        nameInSettings(file);
        // a charge item as the billing program may name one: a quote and Chinese
        db::Connection c;
        c.open(db::embeddedConnectionString(file));
        // A separate connection adds the charge item "E2E" / kQuoted, which chargeItemSetPath
        // expects to be offered.
        db::execute(c, QStringLiteral("Insert Into setupsfxm (DH, XM) Values (?, ?)"), {QStringLiteral("E2E"), kQuoted});
    }
    static void TearDownTestSuite()
    {
        db::MainConnection().close();
        s_dir.reset();
    }

protected:
    void SetUp() override
    {
        // Each program end is counted instead of carried out, so 退出 can be tested without ending
        // the test process. The previous hook is restored in TearDown.
        m_oldHook = login::setEndProgramHook([this](int) { ++m_ends; });
        if (GetParam().listedColumns != s_listedColumns)
            makeDatabase(GetParam().listedColumns);
        // every NULL a window sends says its type, as the server needs
        db::setRefuseUntypedNulls(true);
    }
    void TearDown() override
    {
        db::setRefuseUntypedNulls(false);
        login::setEndProgramHook(m_oldHook);
    }

    // s_listedColumns records which kind of database the settings currently name, so SetUp knows
    // when to rebuild it.
    static std::unique_ptr<QTemporaryDir> s_dir;
    static bool s_listedColumns;
    testing_support::ScriptedDialogs m_dialogs;
    login::EndProgramHook m_oldHook;
    int m_ends = 0;
};
std::unique_ptr<QTemporaryDir> ClientWalk::s_dir;
bool ClientWalk::s_listedColumns = false;

// One login's whole session: log in, open every visible menu item and run its path, check the
// About box, then exit through 退出.
TEST_P(ClientWalk, EveryMenuItemOpensRunsAndCloses)
{
    const LoginCase &lc = GetParam();
    const client::Client client(QStringList{});
    login::LoginWindow *lw = client.loginWindow();
    ASSERT_NE(lw, nullptr);
    ASSERT_TRUE(lw->isVisible());
    screenshot(lw, QStringLiteral("login"));
    typeText(child<QLineEdit>(lw, QStringLiteral("TxtUser")), QString::fromUtf8(lc.user));
    typeText(child<QLineEdit>(lw, QStringLiteral("txtPassword")), QString::fromUtf8(lc.password));
    click(button(lw, "cmdOK"));

    // A refused login must show only its refusal, create no main window, keep the login window
    // open and not end the program.
    if (lc.refusal) {
        EXPECT_EQ(m_dialogs.messages(), QStringList{QString::fromUtf8(lc.refusal)});
        EXPECT_EQ(client.mainWindow(), nullptr);
        EXPECT_TRUE(lw->isVisible());
        EXPECT_EQ(m_ends, 0);
        return;
    }
    // A login with several posts gets a list first, and no main window exists until one is chosen.
    // Exactly one entry may start with the post's name.
    if (lc.post) {
        auto *posts = child<QListWidget>(lw, QStringLiteral("List1"));
        ASSERT_TRUE(posts && posts->isVisible());
        screenshot(lw, QStringLiteral("login-posts"));
        EXPECT_EQ(client.mainWindow(), nullptr) << "a login with two posts must choose one first";
        const QList<QListWidgetItem *> found = posts->findItems(QString::fromUtf8(lc.post), Qt::MatchStartsWith);
        ASSERT_EQ(found.size(), 1) << lc.post;
        doubleClickIndex(posts, posts->indexFromItem(found.first()));
    }
    mainwin::MainWindow *mw = client.mainWindow();
    ASSERT_NE(mw, nullptr) << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(waitFor([mw] { return mw->isVisible(); }));
    EXPECT_EQ(mw->objectName(), QStringLiteral("MDIForm1"));
    EXPECT_EQ(mw->windowTitle(), QStringLiteral("项目运营管理"));
    // Once the main window is up, the client drops its login window; waitFor allows time for that
    // to happen.
    EXPECT_TRUE(waitFor([&client] { return client.loginWindow() == nullptr; })) << "the login window stays";
    EXPECT_TRUE(m_dialogs.shown.isEmpty()) << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
    screenshot(mw, QString::fromUtf8(lc.user) + QStringLiteral("-main"));

    QTemporaryDir exportDir;
    // Each login exports into its own temporary folder. The reopen check starts empty.
    Walk walk{m_dialogs, QString::fromUtf8(lc.user), exportDir.path(), {}};
    QAction *exitItem = nullptr;
    int opened = 0;
    // 退出 is held back until the end because triggering it ends the program. Help items are handled
    // by runHelpMenuItem and must leave no window open.
    for (QAction *item : visibleMenuItems(mw)) {
        const QString name = item->objectName();
        if (name == QStringLiteral("退出")) {
            exitItem = item;
            continue;
        }
        SCOPED_TRACE("menu item " + name.toStdString());
        if (e2e::runHelpMenuItem(mw, item)) {
            EXPECT_EQ(visibleWindowsBesides(mw), QStringList{});
            continue;
        }
        const WindowCase *wc = windowCase(name);
        ASSERT_NE(wc, nullptr) << "no case for the menu item " << name.toStdString();
        // The dialog record and the reopen check are reset before each item, so one window's
        // leftovers cannot pass or fail the next.
        m_dialogs.clear();
        walk.whenOpenedAgain = nullptr;
        if (wc->modal) {
            const auto check = [&](QWidget *w) {
                EXPECT_EQ(w->windowTitle(), wc->caption);
                EXPECT_TRUE(w->isModal() || w->windowModality() != Qt::NonModal);
                EXPECT_TRUE(mw->isVisible());
            };
            // Registered before trigger() so it is already waiting when the modal window opens.
            // The path runs while the window is shown, and the returned flag tells whether it ran
            // at all.
            const bool &ran = whenModal(wc->objectName, [&](QWidget *w) {
                check(w);
                screenshot(w, walk.user + QStringLiteral("-") + wc->objectName);
                wc->mainPath(walk, w);
                // typed data is not thrown away by Esc: the window's own buttons are the way out
                QTest::keyClick(w, Qt::Key_Escape);
                EXPECT_TRUE(w->isVisible()) << "Esc closed the window";
                // Esc must leave the window open, and only the window's own close button may close
                // it.
                if (QPushButton *close = w->findChild<QPushButton *>(QString::fromLatin1(wc->closeButton)); close && w->isVisible())
                    click(close);
                EXPECT_FALSE(w->isVisible()) << "the window's own button did not close it";
            });
            item->trigger();
            EXPECT_TRUE(ran);
            // Set only by a path that wants to see its saved data again, such as
            // operationsEntryPath: the menu item is triggered a second time and the window closed
            // with its own button.
            if (walk.whenOpenedAgain) {
                const bool &again = whenModal(wc->objectName, [&](QWidget *w) {
                    walk.whenOpenedAgain(w);
                    click(w->findChild<QPushButton *>(QString::fromLatin1(wc->closeButton)));
                });
                item->trigger();
                EXPECT_TRUE(again);
            }
        } else {
            item->trigger();
            QMdiSubWindow *sub = mw->mdiArea()->activeSubWindow();
            ASSERT_NE(sub, nullptr);
            // Held in a QPointer because the path or the close button may delete the window, and
            // the checks below need to know whether it still exists.
            QPointer<QWidget> w = sub->widget();
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->objectName(), wc->objectName);
            EXPECT_EQ(w->windowTitle(), wc->caption);
            EXPECT_TRUE(sub->isVisible());
            screenshot(mw, walk.user + QStringLiteral("-") + wc->objectName);
            wc->mainPath(walk, w);
            if (w)
                click(button(w, wc->closeButton));
            // Deferred deletes are flushed so that a window closed with deleteLater is gone before
            // the checks that no subwindow remains.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(w.isNull()) << "the window's own button did not close it";
            EXPECT_TRUE(mw->mdiArea()->subWindowList().isEmpty());
        }
        ++opened;
        // the program runs on, with nothing left open but the main window
        EXPECT_EQ(m_ends, 0);
        // After every item the program is still running, the main window is visible and no modal
        // or other top-level window is left.
        EXPECT_TRUE(mw->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(visibleWindowsBesides(mw), QStringList{});
    }
    // Each counted item had a case, so equal counts mean this login reached all thirteen windows
    // through its menus.
    EXPECT_EQ(opened, windowCases().size());

    // the About box sits behind a hidden menu item: it shows the program's version and closes
    auto *aboutItem = mw->findChild<QAction *>(QStringLiteral("关于软件"));
    // The item is hidden, so it is triggered directly. Its dialog must show the non-empty
    // application version in one of its labels and close when asked.
    ASSERT_NE(aboutItem, nullptr);
    aboutItem->trigger();
    auto *about = mw->findChild<QDialog *>(QStringLiteral("frmAbout"));
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    bool versionShown = false;
    for (QLabel *l : about->findChildren<QLabel *>())
        versionShown = versionShown || l->text().contains(QCoreApplication::applicationVersion());
    EXPECT_FALSE(QCoreApplication::applicationVersion().isEmpty());
    EXPECT_TRUE(versionShown);
    screenshot(about, walk.user + QStringLiteral("-frmAbout"));
    about->close();
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(visibleWindowsBesides(mw), QStringList{});

    // 退出 must end the program exactly once through the hook installed in SetUp.
    ASSERT_NE(exitItem, nullptr);
    exitItem->trigger();
    EXPECT_EQ(m_ends, 1) << "退出 did not end the program";
}

// Five demo logins: 1002 has several posts and takes 青岚湾花园管理处, and 1004 must be refused with the
// given message. Test names become e.g. "login1001".
INSTANTIATE_TEST_SUITE_P(DemoLogins, ClientWalk,
                         ::testing::Values(LoginCase{"1001", "1001", nullptr, nullptr},
                                           LoginCase{"1002", "1002", "青岚湾花园管理处", nullptr},
                                           LoginCase{"1003", "1003", nullptr, nullptr},
                                           LoginCase{"1004", "1004", nullptr, "对不起，您没有岗位，请选择系统管理员"},
                                           LoginCase{"1005", "1005", nullptr, nullptr}),
                         [](const ::testing::TestParamInfo<LoginCase> &i) { return std::string("login") + i.param.user; });
// Every window, report and output on tables that have only the columns the program is known to use:
// the company's billing and accounting tables have no row ids of their own.
INSTANTIATE_TEST_SUITE_P(ListedColumns, ClientWalk, ::testing::Values(LoginCase{"1001", "1001", nullptr, nullptr, true}),
                         [](const ::testing::TestParamInfo<LoginCase> &i) { return std::string("login") + i.param.user; });

// ---- start-up ----

TEST(ClientStart, OneArgumentIsTheHandoffTextUnchanged)
{
    // The cases cover no arguments (empty text), one argument passed through unchanged with its
    // spaces and brackets, and several arguments joined by single spaces. For example, "a" and "b
    // c" give "a b  c".
    const QString handoff = QStringLiteral("E01{}张  三{}D1{}\"工程部\"{}P1{}主管{}C1{}职能{}K1{}管理【】Provider=SQLite;Data Source='a  b.db'【】x");
    struct Case {
        QStringList arguments;
        QString text;
    };
    const Case cases[] = {
        {{}, QString()},
        {{handoff}, handoff},
        {{QStringLiteral("  leading and trailing  ")}, QStringLiteral("  leading and trailing  ")},
        {{QStringLiteral("a"), QStringLiteral("b  c")}, QStringLiteral("a b  c")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(client::handoffText(c.arguments), c.text) << c.arguments.join(QLatin1Char('|')).toStdString();
}

// The client is built before the widgets so that its start-up applies to them. The dialog is
// non-native so its buttons are Qt push buttons that can be found; mnemonics are stripped before
// the texts are compared.
TEST(ClientStart, StandardButtonsAndTheFileDialogSpeakChinese)
{
    testing_support::ScriptedDialogs dialogs;
    const client::Client client(QStringList{});
    QMessageBox box(QMessageBox::Information, QStringLiteral("系统提示"), QStringLiteral("x"), QMessageBox::Ok | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("否(N)"));
    QFileDialog save(nullptr, QString(), QString(), QStringLiteral("电子表 (*.xls *.xlsx)"));
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    const QList<QPushButton *> buttons = save.findChildren<QPushButton *>();
    QStringList texts;
    for (QPushButton *b : buttons)
        texts << b->text().remove(QLatin1Char('&'));
    EXPECT_TRUE(texts.contains(QStringLiteral("保存(S)")) || texts.contains(QStringLiteral("保存"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("取消"))) << texts.join(QLatin1Char('|')).toStdString();
}

} // namespace
