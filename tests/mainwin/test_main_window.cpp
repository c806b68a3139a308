/*
 * Drives MainWindow through a fixture that gives each test a scratch database with a seeded
 * organisation, scripted message boxes and login hooks that count how often the program ends or
 * reopens. Tests register window factories by menu caption, either before or after building the
 * window. Triggering a menu action looks its caption up in that registry, and a caption with no
 * factory shows a not-finished message instead. The login state and the special audit flag are
 * process-wide, and the window computes the flag while it is constructed, so SetUp resets both
 * before every test. The checks cover menu layout, permissions, closing, switching employee, the
 * background picture and the placing of child windows.
 */
#include "LoginTestSupport.h"
#include "OrgFixture.h"
#include "ScriptedDialogs.h"
#include "TestDb.h"

#include "login/LoginState.h"
#include "mainwin/BannerBox.h"
#include "mainwin/MainWindow.h"
#include "mainwin/SharedProcedures.h"
#include "mainwin/WindowRegistry.h"
#include "ui/FlexGrid.h"
#include "ui/Twips.h"

#include <QAction>
#include <QCursor>
#include <QMap>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace mainwin;
using namespace testing_support;

// Each test starts with the five report captions under the statistics menu and no factories. Any
// window a test opens must therefore be registered by that test.
class MainWindowTest : public ::testing::Test {
protected:
    // These are the captions SetUp gives the statistics menu, in menu order.
    // MenusAsTheTableGivesThem compares that menu against this list item by item.
    inline static const QStringList kReportItems{QStringLiteral("在管项目一览表"), QStringLiteral("项目经营分析台账"),
                                                 QStringLiteral("项目应收未收款明细表"), QStringLiteral("催缴通知单"),
                                                 QStringLiteral("项目欠费趋势表")};
    TempSettings settings;
    ScriptedDialogs dlg;
    TestDb db;
    LoginHooks hooks;

    void SetUp() override
    {
        seedOrganisation(db);
        pointSettingsAt(db);
        // The login state and the audit flag are globals. Clearing them stops one test's login
        // from deciding another test's audit lookup.
        login::loginState().clear();
        login::SpecialAuditAllowed() = false;
        // Factories registered by an earlier test would otherwise open windows here. TearDown
        // clears them again.
        clearWindowRegistry();
        // the reports' items as the program gives them; each test registers the windows it opens
        QList<ProgramMenuItem> reports;
        // Each caption is added with an empty factory. The item exists in the menu, but triggering
        // it shows the not-finished message until a test registers a window for it.
        for (const QString &caption : kReportItems)
            reports.append({caption, {}});
        // This replaces whatever the statistics menu held. A later call inside a test replaces
        // these five in turn.
        setProgramMenuItems(QStringLiteral("统计汇总"), reports);
    }
    void TearDown() override { clearWindowRegistry(); }

    static void loginAs(const QString &no, const QString &dept, const QString &post)
    {
        // The whole state is cleared first, so any field a test does not set is empty rather than
        // left over from an earlier login.
        login::loginState().clear();
        login::loginState().EmployeeNo = no;
        login::loginState().DeptCode = dept;
        login::loginState().PostCode = post;
    }
    static QAction *item(const MainWindow &w, const char *name)
    {
        // Actions are found by object name, which equals the caption. The result is null when no
        // action has that name, as for a caption that setProgramMenuItems has removed.
        return w.findChild<QAction *>(QString::fromUtf8(name));
    }
    void grantAudit(const QString &dept, const QString &post, const QString &kind = QStringLiteral("运营管理"))
    {
        // Adds one row to the audit rights table. The window's lookup matches kind, department and
        // post, so a row of any other kind grants nothing. The default kind is the one that
        // SpecialAuditRight shows granting the right.
        db.exec(QStringLiteral("Insert Into 专项审核权限表 (类型, 部门代号, 岗位代号) Values (?, ?, ?)"), {kind, dept, post});
    }
    // Registers a plain child window for a menu item and counts how often it is made.
    int *registerChild(const QString &menuItem)
    {
        // The counter is shared with the factory lambda and also kept in m_counts. The returned
        // raw pointer therefore stays valid for the whole test, even after TearDown drops the
        // factory from the registry.
        auto count = std::make_shared<int>(0);
        m_counts.push_back(count);
        // Two triggers of the same caption must make only one child, because the second trigger
        // brings back the existing child. The count proves that the factory ran once.
        registerWindow(menuItem, [count, menuItem](QWidget *parent) {
            ++*count;
            auto *w = new QLabel(menuItem, parent);
            // The object name lets a test tell which factory produced the widget inside an MDI
            // child.
            w->setObjectName(menuItem + QStringLiteral("-window"));
            return w;
        });
        return count.get();
    }
    // Owns every counter handed out by registerChild for the lifetime of the fixture.
    std::vector<std::shared_ptr<int>> m_counts;
};

TEST_F(MainWindowTest, MenusAsTheTableGivesThem)
{
    MainWindow w;
    EXPECT_EQ(w.objectName(), QStringLiteral("MDIForm1"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("项目运营管理"));
    // The banner picture box is 810 twips tall, converted to pixels.
    EXPECT_EQ(w.findChild<QWidget *>(QStringLiteral("Picture1"))->height(), ui::twips(810));
    // The expected menu bar, left to right: each menu's visibility and its items in order, with
    // "-" marking a separator. The fifth menu is hidden. In the exit menu and the fifth menu, only
    // the first item is visible at load.
    const struct {
        const char *menu;
        bool visible;
        QStringList items;
        QList<bool> itemsVisible;
    } menus[] = {
        {"数据录入", true, {QStringLiteral("项目信息录入")}, {true}},
        {"统计汇总", true, kReportItems, {true, true, true, true, true}},
        {"基础设置", true,
         {QStringLiteral("项目分类设置"), QStringLiteral("服务性质设置"), QStringLiteral("业主方性质设置"),
          QStringLiteral("所属区域设置"), QStringLiteral("园区性质设置"), QStringLiteral("-"),
          QStringLiteral("收费项目集合设置"), QStringLiteral("-"), QStringLiteral("管理项目设置")},
         {true, true, true, true, true, true, true, true, true}},
        {"退出系统", true, {QStringLiteral("退出"), QStringLiteral("注销")}, {true, false}},
        {"关于", false, {QStringLiteral("关于软件"), QStringLiteral("联系我们")}, {true, false}},
        // the help menu, visible: the user guide and the About box
        {"帮助", true, {QStringLiteral("使用说明"), QStringLiteral("关于本软件")}, {true, true}},
    };
    const QList<QAction *> bar = w.menuBar()->actions();
    // The bar holds exactly six menus. Adding a menu anywhere shifts every positional check below.
    ASSERT_EQ(bar.size(), 6);
    for (int m = 0; m < 6; ++m) {
        const auto &spec = menus[m];
        QMenu *menu = w.findChild<QMenu *>(QString::fromUtf8(spec.menu));
        ASSERT_NE(menu, nullptr) << spec.menu;
        // Order matters: the bar action at position m must be this menu's own menu action.
        EXPECT_EQ(bar[m], menu->menuAction()) << spec.menu;
        EXPECT_EQ(menu->title(), QString::fromUtf8(spec.menu));
        EXPECT_EQ(menu->menuAction()->isVisible(), spec.visible) << spec.menu;
        const QList<QAction *> acts = menu->actions();
        ASSERT_EQ(acts.size(), spec.items.size()) << spec.menu;
        for (int i = 0; i < acts.size(); ++i) {
            // Separators have no name or text, so only their kind is checked.
            if (spec.items[i] == QLatin1String("-")) {
                EXPECT_TRUE(acts[i]->isSeparator());
                continue;
            }
            EXPECT_EQ(acts[i]->objectName(), spec.items[i]);
            EXPECT_EQ(acts[i]->text(), spec.items[i]);
            EXPECT_EQ(acts[i]->isVisible(), spec.itemsVisible[i]) << spec.items[i].toStdString();
            // Qt reports a hidden action as disabled; shown, every item is enabled
            acts[i]->setVisible(true);
            EXPECT_TRUE(acts[i]->isEnabled()) << spec.items[i].toStdString();
        }
    }
}

TEST_F(MainWindowTest, SpecialAuditRight)
{
    grantAudit(QStringLiteral("D01"), QStringLiteral("P01"));
    grantAudit(QStringLiteral("D02"), QStringLiteral("P02"), QStringLiteral("财务管理"));
    // A row of a third kind with no codes. It must match none of the logins below.
    grantAudit(QString(), QString(), QStringLiteral("其它"));
    const struct {
        const char *what;
        QString dept, post;
        bool allowed;
    } cases[] = {
        {"department and post hold it", QStringLiteral("D01"), QStringLiteral("P01"), true},
        {"other post of the department", QStringLiteral("D01"), QStringLiteral("P02"), false},
        {"right of another kind", QStringLiteral("D02"), QStringLiteral("P02"), false},
        {"super user: empty codes", QString(), QString(), false},
        {"a quote in the code", QStringLiteral("D01' Or '1'='1"), QStringLiteral("P01"), false},
    };
    for (const auto &c : cases) {
        loginAs(QStringLiteral("X"), c.dept, c.post);
        // The flag is preset to the opposite of the expected answer. The check then proves that
        // the constructor wrote the flag rather than left it alone.
        login::SpecialAuditAllowed() = !c.allowed;
        MainWindow w;
        // The quoted code matches no row, so the code is compared as a value and not read as part
        // of the query text.
        EXPECT_EQ(login::SpecialAuditAllowed(), c.allowed) << c.what;
    }
    // the super user's codes are empty texts and match a row with empty codes
    grantAudit(QStringLiteral(""), QStringLiteral(""));
    loginAs(QStringLiteral("超级用户"), QString(), QString());
    MainWindow w;
    EXPECT_TRUE(login::SpecialAuditAllowed());
    // A lookup that succeeds shows no message, whether a row matched or not.
    EXPECT_TRUE(dlg.shown.isEmpty());
}

TEST_F(MainWindowTest, FailedAuditLookupIsReportedAndLeavesTheFlagFalse)
{
    // Without the table the lookup fails. The window reports the failure once, in a message naming
    // the table, and clears the flag.
    db.exec(QStringLiteral("Drop Table 专项审核权限表"));
    // The flag is preset to true, so the test sees the failure path reset it.
    login::SpecialAuditAllowed() = true;
    loginAs(QStringLiteral("E001"), QStringLiteral("D01"), QStringLiteral("P01"));
    MainWindow w;
    EXPECT_FALSE(login::SpecialAuditAllowed());
    ASSERT_EQ(dlg.shown.size(), 1);
    EXPECT_TRUE(dlg.shown[0].text.contains(QStringLiteral("专项审核权限表"))) << dlg.lastText().toStdString();
    EXPECT_EQ(dlg.shown[0].title, QStringLiteral("test_mainwin"));
}

TEST_F(MainWindowTest, LoadClosesTheLoginWindow)
{
    login::LoginWindow lw;
    lw.show();
    // Constructing the main window hides an open login window and makes itself the window that
    // mainWindow() returns.
    MainWindow w;
    EXPECT_FALSE(lw.isVisible());
    EXPECT_EQ(mainWindow(), &w);
    EXPECT_EQ(hooks.ends, 0); // closing the login is not Cancel
}

TEST_F(MainWindowTest, MenuItemsOpenRegisteredWindows)
{
    MainWindow w;
    w.show();
    // not yet available
    item(w, "在管项目一览表")->trigger();
    // A caption with an empty factory shows one message and creates no MDI child.
    ASSERT_EQ(dlg.shown.size(), 1);
    EXPECT_TRUE(dlg.shown[0].text.contains(QStringLiteral("尚未完成")));
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());

    // not modal: one MDI child, brought back rather than made twice
    int *made = registerChild(QStringLiteral("在管项目一览表"));
    // Two triggers, one creation: the second trigger finds the existing child by its caption and
    // activates it.
    item(w, "在管项目一览表")->trigger();
    item(w, "在管项目一览表")->trigger();
    EXPECT_EQ(*made, 1);
    ASSERT_EQ(w.mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(w.mdiArea()->subWindowList()[0]->widget()->objectName(), QStringLiteral("在管项目一览表-window"));

    // modal: runs as a modal dialog until closed
    bool wasModal = false;
    // A factory that returns a QDialog is run modally. The timer fires inside the dialog's own
    // event loop, so the dialog is the active modal widget at that moment, and accept() hands
    // control back to trigger().
    registerWindow(QStringLiteral("项目分类设置"), [&wasModal](QWidget *parent) {
        auto *d = new QDialog(parent);
        d->setObjectName(QStringLiteral("frm项目分类设置"));
        QTimer::singleShot(0, d, [d, &wasModal] {
            wasModal = QApplication::activeModalWidget() == d;
            d->accept();
        });
        return d;
    });
    // trigger() returns only after the modal dialog has been accepted, which is why wasModal is
    // already set when it is checked.
    item(w, "项目分类设置")->trigger();
    EXPECT_TRUE(wasModal);
    // The modal dialog adds no MDI child, and ending it does not end the program.
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(hooks.ends, 0);

    // the hidden about item: the program's own window, not modal, made once
    item(w, "关于软件")->trigger();
    item(w, "关于软件")->trigger();
    // Found by object name among the window's children. After two triggers there is still one
    // about box, visible and not modal.
    const auto abouts = w.findChildren<QDialog *>(QStringLiteral("frmAbout"));
    ASSERT_EQ(abouts.size(), 1);
    EXPECT_TRUE(abouts[0]->isVisible());
    EXPECT_FALSE(abouts[0]->isModal());
}

TEST_F(MainWindowTest, TheProgramsItemsFollowAMenusOwnAndOpenTheirWindows)
{
    // Builds a factory that makes a label named after its window. The active MDI child then shows
    // which factory ran.
    const auto labelled = [](const QString &name) {
        return [name](QWidget *parent) -> QWidget * {
            auto *l = new QLabel(name, parent);
            l->setObjectName(name);
            return l;
        };
    };
    // given again, a menu's items replace those it had: the old ones open nothing any more
    setProgramMenuItems(QStringLiteral("统计汇总"), {{QStringLiteral("报表甲"), labelled(QStringLiteral("frm报表甲"))},
                                                 {QStringLiteral("报表乙"), labelled(QStringLiteral("frm报表乙"))}});
    // Items given for a menu that already has fixed items are added after those items, as the
    // last-item checks below show.
    setProgramMenuItems(QStringLiteral("基础设置"), {{QStringLiteral("报表丙"), labelled(QStringLiteral("frm报表丙"))}});
    // Replacing the statistics items also removes the factory of the old caption.
    EXPECT_FALSE(windowFactory(QStringLiteral("在管项目一览表")));
    MainWindow w;
    w.show();
    // Lists a menu's entries by object name, with "-" for each separator, for comparison with the
    // expected orders.
    const auto captions = [&w](const char *menu) {
        QStringList names;
        for (QAction *a : w.findChild<QMenu *>(QString::fromUtf8(menu))->actions())
            names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return names;
    };
    EXPECT_EQ(captions("统计汇总"), (QStringList{QStringLiteral("报表甲"), QStringLiteral("报表乙")}));
    EXPECT_EQ(captions("基础设置").last(), QStringLiteral("报表丙"));
    // The menu's own last item is now second to last, directly before the added item.
    EXPECT_EQ(captions("基础设置").indexOf(QStringLiteral("管理项目设置")), captions("基础设置").size() - 2);
    EXPECT_EQ(item(w, "在管项目一览表"), nullptr);

    // Each program item runs its factory, and the new child becomes the active MDI sub-window.
    for (const char *name : {"报表乙", "报表丙"}) {
        QAction *a = item(w, name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->text(), QString::fromUtf8(name));
        a->trigger();
        QMdiSubWindow *sub = w.mdiArea()->activeSubWindow();
        ASSERT_NE(sub, nullptr) << name;
        EXPECT_EQ(sub->widget()->objectName(), QStringLiteral("frm") + QString::fromUtf8(name));
    }
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 2);
    // No message is shown, so neither item fell back to the not-finished message.
    EXPECT_TRUE(dlg.shown.isEmpty()) << dlg.lastText().toStdString();
}

TEST_F(MainWindowTest, CloseQuestionNoKeepsEverythingOpen)
{
    registerChild(QStringLiteral("在管项目一览表"));
    registerChild(QStringLiteral("项目经营分析台账"));
    MainWindow w;
    w.show();
    item(w, "在管项目一览表")->trigger();
    item(w, "项目经营分析台账")->trigger();
    ASSERT_EQ(w.mdiArea()->subWindowList().size(), 2);

    // The scripted answer No to the exit question vetoes the close event, so close() returns
    // false.
    dlg.answers.enqueue(false);
    EXPECT_FALSE(w.close());
    ASSERT_EQ(dlg.shown.size(), 1);
    EXPECT_EQ(dlg.shown[0].kind, Shown::Question);
    EXPECT_EQ(dlg.shown[0].text, QStringLiteral("确认要退出系统吗？"));
    EXPECT_EQ(dlg.shown[0].title, QString());
    // The question has the confirmation text, an empty title and the information icon.
    EXPECT_EQ(dlg.shown[0].icon, ui::Icon::Information);
    EXPECT_TRUE(w.isVisible());
    // After a refusal, every child stays open and visible and the program is not ended.
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 2);
    for (QMdiSubWindow *s : w.mdiArea()->subWindowList())
        EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(hooks.ends, 0);

    // Answering Yes lets the close through and ends the program exactly once.
    dlg.answers.enqueue(true);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(hooks.ends, 1);
}

TEST_F(MainWindowTest, ExitEndsWithoutAQuestion)
{
    MainWindow w;
    w.show();
    // The exit item ends the program at once, without asking the close question.
    item(w, "退出")->trigger();
    EXPECT_EQ(hooks.ends, 1);
    EXPECT_TRUE(dlg.shown.isEmpty());
}

TEST_F(MainWindowTest, SwitchEmployeeClosesChildrenAndKeepsTheAuditRight)
{
    grantAudit(QStringLiteral("D01"), QStringLiteral("P01"));
    registerChild(QStringLiteral("在管项目一览表"));
    registerChild(QStringLiteral("项目经营分析台账"));
    loginAs(QStringLiteral("E001"), QStringLiteral("D01"), QStringLiteral("P01"));
    MainWindow w;
    w.show();
    // The flag comes from the D01/P01 row, computed while the window was constructed.
    ASSERT_TRUE(login::SpecialAuditAllowed());
    item(w, "在管项目一览表")->trigger();
    item(w, "项目经营分析台账")->trigger();
    ASSERT_EQ(w.mdiArea()->subWindowList().size(), 2);

    // answer the login window that the switch shows modally
    QString mode, passwordShown;
    // These start opposite to the expected values, so each check below proves that the callback
    // ran and read the widget.
    bool listShown = true;
    int childrenWhileAsked = -1;
    // The single-shot fires once the switch's modal login loop is running. By then the children
    // must already be hidden, and the login window is in switch mode with an empty password and no
    // list.
    QTimer::singleShot(0, [&] {
        auto *lw = qobject_cast<login::LoginWindow *>(QApplication::activeModalWidget());
        ASSERT_NE(lw, nullptr);
        // Only children that are not hidden are counted. They may still exist at this point,
        // because their deletion waits for the event loop.
        childrenWhileAsked = 0;
        for (QMdiSubWindow *s : w.mdiArea()->subWindowList())
            if (!s->isHidden())
                ++childrenWhileAsked;
        mode = lw->windowMode();
        passwordShown = lw->findChild<QLineEdit *>(QStringLiteral("txtPassword"))->text();
        listShown = lw->findChild<QListWidget *>(QStringLiteral("List1"))->isVisible();
        // The user number is typed with blanks around it, and the login state afterwards holds it
        // trimmed.
        lw->findChild<QLineEdit *>(QStringLiteral("TxtUser"))->setText(QStringLiteral(" E005 "));
        lw->findChild<QLineEdit *>(QStringLiteral("txtPassword"))->setText(QStringLiteral("pw5"));
        lw->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    // This call blocks inside the modal login until the callback clicks OK.
    item(w, "注销")->trigger();

    EXPECT_EQ(childrenWhileAsked, 0);
    EXPECT_EQ(mode, QStringLiteral("切换"));
    EXPECT_TRUE(passwordShown.isEmpty());
    EXPECT_FALSE(listShown);
    EXPECT_EQ(login::loginState().EmployeeNo, QStringLiteral("E005"));
    // The new post code comes from the new employee's record in the seeded organisation, not from
    // the earlier login.
    EXPECT_EQ(login::loginState().PostCode, QStringLiteral("P02"));
    EXPECT_TRUE(login::SpecialAuditAllowed()); // computed once, at load
    EXPECT_EQ(hooks.opens, 0);                  // the main window is not loaded again
    EXPECT_EQ(hooks.ends, 0);
    EXPECT_TRUE(w.isVisible());
    // Closed children are deleted later, so the list only empties after the event loop has run.
    QApplication::processEvents();
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
}

TEST_F(MainWindowTest, BackgroundFollowsTheClientSize)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("MDI.BMP"));
    // Left half red, right half blue. After the picture is drawn to the viewport's size, a pixel
    // near the left edge is red and one near the right edge is blue.
    QImage pic(40, 20, QImage::Format_RGB32);
    pic.fill(Qt::red);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            pic.setPixel(x, y, qRgb(0, 0, 255));
    ASSERT_TRUE(pic.save(file, "BMP"));

    MainWindow w;
    // The file is set before the first show, so the first layout already paints with it.
    w.setBackgroundFile(file);
    w.resize(640, 480);
    w.show();
    QApplication::processEvents();
    const QSize first = w.mdiArea()->viewport()->size();
    EXPECT_EQ(w.backgroundImage().size(), first);
    EXPECT_EQ(QColor(w.backgroundImage().pixel(5, 5)), QColor(Qt::red));
    EXPECT_EQ(QColor(w.backgroundImage().pixel(first.width() - 5, first.height() - 5)), QColor(Qt::blue));

    // A resize repaints the background at the new viewport size.
    w.resize(900, 700);
    QApplication::processEvents();
    const QSize second = w.mdiArea()->viewport()->size();
    ASSERT_NE(second, first);
    EXPECT_EQ(w.backgroundImage().size(), second);
    EXPECT_EQ(QColor(w.backgroundImage().pixel(second.width() - 5, 5)), QColor(Qt::blue));

    // without the file the background is the blank image
    w.setBackgroundFile(dir.filePath(QStringLiteral("absent.bmp")));
    // PaintBackground is called directly after the file changes. A missing file shows no message
    // and leaves an image of the current size filled with the window's background colour.
    w.PaintBackground();
    EXPECT_EQ(w.backgroundImage().size(), second);
    EXPECT_EQ(QColor(w.backgroundImage().pixel(second.width() - 5, 5)), w.palette().color(QPalette::Window));
    EXPECT_TRUE(dlg.shown.isEmpty());
}

TEST_F(MainWindowTest, MenuPermissionsOfAPost)
{
    // Adds a privilege row: group, form or menu name, 1 to enable or 0 to disable, and the program
    // the row belongs to.
    const auto group = [this](const char *id, const char *form, int popedom, const char *memo) {
        db.exec(QStringLiteral("Insert Into GroupPrivilege (GroupID, FormName, Popedom, Memo) Values (?, ?, ?, ?)"),
                {QString::fromUtf8(id), QString::fromUtf8(form), popedom, QString::fromUtf8(memo)});
    };
    // Post P01 belongs to G1 and G2. Its G3 row has 授权 0 and so grants nothing.
    db.exec(QStringLiteral("Insert Into 岗位权限设置 (组代号, 岗位代号, 授权) Values (?, ?, ?)"), {"G1", "P01", 1});
    db.exec(QStringLiteral("Insert Into 岗位权限设置 (组代号, 岗位代号, 授权) Values (?, ?, ?)"), {"G2", "P01", 1});
    db.exec(QStringLiteral("Insert Into 岗位权限设置 (组代号, 岗位代号, 授权) Values (?, ?, ?)"), {"G3", "P01", 0});
    group("G1", "基础设置", 1, "运营");
    group("G1", "项目分类设置", 1, "运营");
    group("G1", "在管项目一览表", 0, "运营");
    group("G2", "在管项目一览表", 1, "运营"); // listed both ways: ends enabled
    group("G2", "服务性质设置", 0, "运营");
    group("G3", "园区性质设置", 1, "运营");   // group not granted
    group("G1", "所属区域设置", 1, "其它");   // another program
    loginAs(QStringLiteral("E001"), QStringLiteral("D01"), QStringLiteral("P01"));
    MainWindow w;
    // Applies only rows whose Memo names this program and whose group the post is granted. An item
    // enabled by any applying row stays enabled. Items named in no applying row end up disabled,
    // except the exit and about menus and their items, which stay enabled.
    w.权限设置(QStringLiteral("运营"));
    const auto enabled = [&w](const char *name) {
        // Looks for an action first, then for a menu with that name, because a menu's state is
        // read from its menu action.
        if (QAction *a = w.findChild<QAction *>(QString::fromUtf8(name)))
            return a->isEnabled();
        return w.findChild<QMenu *>(QString::fromUtf8(name))->menuAction()->isEnabled();
    };
    // hidden items count as disabled in Qt; shown, they tell their own state
    w.findChild<QMenu *>(QStringLiteral("关于"))->menuAction()->setVisible(true);
    item(w, "注销")->setVisible(true);
    item(w, "联系我们")->setVisible(true);
    for (const char *on : {"基础设置", "项目分类设置", "在管项目一览表", "退出系统", "退出", "注销", "关于", "关于软件",
                           "联系我们"})
        EXPECT_TRUE(enabled(on)) << on;
    for (const char *off : {"数据录入", "项目信息录入", "统计汇总", "服务性质设置", "园区性质设置", "所属区域设置",
                            "管理项目设置", "收费项目集合设置"})
        EXPECT_FALSE(enabled(off)) << off;
    EXPECT_TRUE(dlg.shown.isEmpty());

    // With the table gone, the call shows one message holding the error number and the error
    // description on separate lines, under the prompt title.
    db.exec(QStringLiteral("Drop Table GroupPrivilege"));
    w.权限设置(QStringLiteral("运营"));
    ASSERT_EQ(dlg.shown.size(), 1);
    EXPECT_TRUE(dlg.shown[0].text.startsWith(QStringLiteral("错误号：")));
    EXPECT_TRUE(dlg.shown[0].text.contains(QStringLiteral("\r\n错误描述：")));
    EXPECT_EQ(dlg.shown[0].title, QStringLiteral("提示"));
}

TEST_F(MainWindowTest, SharedProceduresUseTheClientArea)
{
    MainWindow w;
    w.resize(800, 600);
    w.show();
    QApplication::processEvents();
    QDialog d(&w);
    d.resize(200, 100);
    // Centres the dialog in the MDI area's global rectangle rather than the whole main window, so
    // the banner above it is never covered.
    CentreOnMainWindow(&d);
    QWidget *area = w.mdiArea();
    const QPoint origin = area->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(d.pos(), origin + QPoint((area->width() - 200) / 2, (area->height() - 100) / 2));
    // below the banner, not over it
    EXPECT_GE(d.pos().y(), w.banner()->mapToGlobal(QPoint(0, w.banner()->height())).y());

    // The error code and the procedure name are joined by a space, with no title and no icon.
    ReportProcedureError(91, QStringLiteral("SaveProject"));
    ASSERT_EQ(dlg.shown.size(), 1);
    EXPECT_EQ(dlg.shown[0].text, QStringLiteral("91 SaveProject"));
    EXPECT_EQ(dlg.shown[0].title, QString());
    EXPECT_EQ(dlg.shown[0].icon, ui::Icon::None);

    ui::FlexGrid grid;
    grid.setRows(7);
    // Seven rows go down to two.
    ResetGridRows(&grid);
    EXPECT_EQ(grid.rows(), 2);
}

// A child window that centres itself when shown, as the project editor does inside its MDI frame.
class CentringChild : public QWidget {
protected:
    // Centres the MDI frame when the widget sits inside one, otherwise the widget itself. The call
    // runs while the sub-window is being shown.
    void showEvent(QShowEvent *e) override
    {
        QWidget::showEvent(e);
        auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
        CentreOnMainWindow(frame ? frame : static_cast<QWidget *>(this));
    }
};

TEST_F(MainWindowTest, TheProjectEditorOpensUnderTheWaitCursor)
{
    // the editor reads every project while it opens: the wait cursor says so, and only for that window
    QMap<QString, bool> waited;
    // Two factories record whether the wait cursor was overridden while they ran. Only the project
    // editor's caption may see it.
    for (const QString &name : {QStringLiteral("管理项目设置"), QStringLiteral("项目欠费趋势表")}) {
        registerWindow(name, [&waited, name](QWidget *) -> QWidget * {
            const QCursor *c = QApplication::overrideCursor();
            waited[name] = c && c->shape() == Qt::WaitCursor;
            return new QWidget;
        });
    }
    MainWindow w;
    w.show();
    QApplication::processEvents();
    w.runMenuItem(QStringLiteral("管理项目设置"));
    w.runMenuItem(QStringLiteral("项目欠费趋势表"));
    EXPECT_TRUE(waited.value(QStringLiteral("管理项目设置")));
    EXPECT_FALSE(waited.value(QStringLiteral("项目欠费趋势表")));
    // The override is removed once the window has opened, leaving no cursor on the stack.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, AnMdiChildIsCentredInTheClientArea)
{
    registerWindow(QStringLiteral("管理项目设置"), [](QWidget *) -> QWidget * {
        auto *w = new CentringChild;
        w->setObjectName(QStringLiteral("frm管理处设置"));
        w->resize(300, 200);
        return w;
    });
    MainWindow w;
    w.resize(900, 700);
    w.show();
    QApplication::processEvents();
    w.runMenuItem(QStringLiteral("管理项目设置"));   // the window's own placing must not end the program
    QMdiSubWindow *sub = w.mdiArea()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    // Lets the deferred show and the placing finish before positions are read.
    QApplication::processEvents();
    // placed in its parent's (the client area's viewport) coordinates, with the same space left on
    // either side of the client area
    QMdiArea *area = w.mdiArea();
    // QMdiArea parents its sub-windows to its viewport, so pos() is in viewport coordinates. The
    // comparison is done in global coordinates so the two systems are not mixed.
    ASSERT_EQ(sub->parentWidget(), area->viewport());
    EXPECT_EQ(area->viewport()->mapToGlobal(sub->pos()),
              area->mapToGlobal(QPoint((area->width() - sub->width()) / 2, (area->height() - sub->height()) / 2)));
    // Positive offsets show that the child was moved away from the area's origin.
    EXPECT_GT(sub->x(), 0);
    EXPECT_GT(sub->y(), 0);
}
