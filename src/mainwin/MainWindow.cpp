/*
 * Main window: a banner over an MDI area, menus built from a fixed table plus items the program
 * registers, and the dispatch from menu item to window. Each item maps to an Action in m_actions.
 * runMenuItem switches on that Action, and openWindow gets the widget from the window registry and
 * shows it as a modal dialog or window, or as an MDI child remembered in m_open. Resizes of the
 * viewport, caught by the event filter, repaint the background and refit the children. Exit and a
 * window close both close every child first and end the program only when none stays visible;
 * m_ending then lets closeEvent accept without asking again.
 */
#include "mainwin/MainWindow.h"

#include "db/DbError.h"
#include "login/LoginState.h"
#include "login/LoginWindow.h"
#include "login/ProgramEnd.h"
#include "mainwin/AboutDialog.h"
#include "mainwin/BannerBox.h"
#include "mainwin/MainArt.h"
#include "mainwin/MainWindowStore.h"
#include "mainwin/SharedProcedures.h"
#include "mainwin/WindowRegistry.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/FrontWindowKeeper.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace mainwin {

namespace {
// The supplier's home page behind the hidden item 联系我们.
const char *kHomePage = "https://www.example.com/";

// Menu items that keep working whatever the permissions of a post say.
const QStringList &alwaysOpenItems()
{
    // Skipped when 权限设置 first disables everything; a permission row naming one of them can still
    // change it afterwards.
    static const QStringList names = {QStringLiteral("注销"), QStringLiteral("关于"), QStringLiteral("关于软件"),
                                      QStringLiteral("联系我们"), QStringLiteral("退出"), QStringLiteral("退出系统"),
                                      QStringLiteral("其它模块"), QStringLiteral("帮助"), QStringLiteral("使用说明"),
                                      QStringLiteral("关于本软件")};
    return names;
}

// Scope-bound: the destructor restores the cursor even when the scope is left by an exception.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(QStringLiteral("项目运营管理"));
    setWindowIcon(makeProgramIcon());

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_banner = new BannerBox(makeBannerPicture(), central);
    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    // Resizes of the viewport reach eventFilter, which repaints the background and refits the
    // children.
    m_mdi->viewport()->installEventFilter(this);
    new ui::FrontWindowKeeper(m_mdi);   // the child in front stays in front when the user comes back
    layout->addWidget(m_banner);
    layout->addWidget(m_mdi, 1);
    setCentralWidget(central);

    // Menus read the registry's program items, so those must be set before construction; the main
    // window and client area are published for CentreOnMainWindow before load runs.
    buildMenus();
    setMainWindow(this);
    setMainClientArea(m_mdi);
    load();
}

MainWindow::~MainWindow() = default;

void MainWindow::showAndRaise()
{
    // the whole screen also where no window manager carries out the maximising
    if (QScreen *s = screen())
        setGeometry(s->availableGeometry());
    showMaximized();
    raise();
    activateWindow();
}

void MainWindow::buildMenus()
{
    struct Item {
        const char *name;
        int level;
        bool visible;
        Action action;
    };
    // Level 1 opens a menu, and level 2 adds to the latest one; "-" is a separator. A name is both
    // caption and objectName, and m_actions is keyed by it, so a repeated name would share one
    // action entry.
    static const Item items[] = {
        {"数据录入", 1, true, Action::None},
        {"项目信息录入", 2, true, Action::Modal},
        // its items are the reports, given by the program (setProgramMenuItems)
        {"统计汇总", 1, true, Action::None},
        {"基础设置", 1, true, Action::None},
        {"项目分类设置", 2, true, Action::Modal},
        {"服务性质设置", 2, true, Action::Modal},
        {"业主方性质设置", 2, true, Action::Modal},
        {"所属区域设置", 2, true, Action::Modal},
        {"园区性质设置", 2, true, Action::Modal},
        {"-", 2, true, Action::None},
        {"收费项目集合设置", 2, true, Action::Modal},
        {"-", 2, true, Action::None},
        {"管理项目设置", 2, true, Action::NotModal},
        {"退出系统", 1, true, Action::None},
        {"退出", 2, true, Action::Exit},
        {"注销", 2, false, Action::Switch},
        {"关于", 1, false, Action::None},
        {"关于软件", 2, true, Action::About},
        {"联系我们", 2, false, Action::Contact},
        {"帮助", 1, true, Action::None},
        {"使用说明", 2, true, Action::NotModal},
        {"关于本软件", 2, true, Action::About},
    };
    const auto addItem = [this](QMenu *menu, const QString &name, bool visible, Action action) {
        QAction *a = menu->addAction(name);
        a->setObjectName(name);
        a->setVisible(visible);
        // m_controls keeps every item in menu order, level-1 menu actions included, for
        // findMenuControl and 权限设置.
        m_controls.append({name, a});
        m_actions.insert(name, action);
        // The name is captured by value, so each action runs its own item.
        connect(a, &QAction::triggered, this, ui::guarded([this, name] { runMenuItem(name); }));
    };
    // the program's items of a menu follow its own
    const auto addProgramItems = [&addItem](QMenu *menu) {
        // Null before the first level-1 entry, so that first call adds nothing.
        if (menu)
            for (const QString &name : programMenuItems(menu->objectName()))
                addItem(menu, name, true, Action::NotModal);
    };
    QMenu *menu = nullptr;
    for (const Item &it : items) {
        const QString name = QString::fromUtf8(it.name);
        if (it.level == 1) {
            // The previous menu's program items go in before the next menu opens; the call after
            // the loop does this for the last menu.
            addProgramItems(menu);
            menu = menuBar()->addMenu(name);
            menu->setObjectName(name);
            menu->menuAction()->setVisible(it.visible);
            m_controls.append({name, menu->menuAction()});
            continue;
        }
        if (name == QLatin1String("-")) {
            menu->addSeparator();
            continue;
        }
        addItem(menu, name, it.visible, it.action);
    }
    addProgramItems(menu);
}

void MainWindow::load()
{
    try {
        ReadSpecialAuditPermission();
    } catch (const std::exception &e) {
        // not trapped by the window: reported centrally, the flag stays false
        ui::reportUntrappedError(e);
    }
    // The login window stays open until the main window is built and its right has been read.
    if (login::LoginWindow *w = login::LoginWindow::current())
        w->closeLogin();
}

void MainWindow::runMenuItem(const QString &name)
{
    // Names not in m_actions, and level-1 menus (None), do nothing.
    switch (m_actions.value(name, Action::None)) {
    case Action::None:
        return;
    case Action::Modal:
        openWindow(name, true);
        return;
    case Action::NotModal:
        // Only this item shows a wait cursor while its window is built.
        if (name == QStringLiteral("管理项目设置")) {
            WaitCursor wait;
            openWindow(name, false);
        } else {
            openWindow(name, false);
        }
        return;
    case Action::Exit:
        // a window with unsaved changes asks first; one kept open keeps the program running
        m_mdi->closeAllSubWindows();
        for (QMdiSubWindow *sub : m_mdi->subWindowList())
            if (sub->isVisible())
                return;
        // Set before endProgram so a close event that may follow is accepted without the question.
        m_ending = true;
        login::endProgram();
        return;
    case Action::Switch:
        switchEmployee();
        return;
    case Action::About:
        showAbout();
        return;
    case Action::Contact:
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHomePage)));
        return;
    }
}

void MainWindow::openWindow(const QString &item, bool modal)
{
    if (!modal) {
        // The QPointer is null once its subwindow has been deleted on close, so a closed child is
        // built anew.
        if (QMdiSubWindow *open = m_open.value(item)) {
            open->show();
            // The inner widget may have hidden itself, so it is shown as well as its frame.
            if (open->widget())
                open->widget()->show();
            m_mdi->setActiveSubWindow(open);
            open->raise();
            return;
        }
    }
    const WindowFactory factory = windowFactory(item);
    if (!factory) {
        ui::dialogs().message(QStringLiteral("“") + item + QStringLiteral("”功能尚未完成。"),
                              QStringLiteral("系统提示"), ui::Icon::Information);
        return;
    }
    if (modal) {
        // Held in a QPointer because the dialog may delete itself while exec runs; w is checked
        // again afterwards.
        QPointer<QWidget> w = factory(this);
        if (!w)
            return;
        if (auto *d = qobject_cast<QDialog *>(w.data())) {
            d->exec();
            if (w)
                w->deleteLater();
        } else {
            // Any other widget becomes its own application-modal top-level window that deletes
            // itself on close; unlike exec, show returns at once.
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->setWindowFlag(Qt::Window);
            w->setWindowModality(Qt::ApplicationModal);
            w->show();
            w->raise();
        }
        return;
    }
    // Built with the MDI area as parent; addSubWindow then wraps it in a frame.
    QWidget *w = factory(m_mdi);
    if (!w)
        return;
    QMdiSubWindow *sub = m_mdi->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Overwrites any stale entry for the item.
    m_open.insert(item, sub);
    sub->show();
    // Fitted after show, so it works from the geometry the area has just given it.
    fitIntoClientArea(sub);
    m_mdi->setActiveSubWindow(sub);
    sub->raise();
}

void MainWindow::fitIntoClientArea(QMdiSubWindow *sub)
{
    // On a small screen a window larger than the client area is made as small as it allows (its
    // contents scroll) and kept inside, so that its title bar and 退出 stay within reach.
    if (!sub || sub->isMaximized())
        return;
    const QRect area = m_mdi->viewport()->rect();
    QRect g = sub->geometry();
    // E.g. area 800×500, child 1000×400, minimum 600×300: the width becomes max(600, min(1000,
    // 800)) = 800 and the height stays 400.
    g.setWidth(qMax(sub->minimumSizeHint().width(), qMin(g.width(), area.width())));
    g.setHeight(qMax(sub->minimumSizeHint().height(), qMin(g.height(), area.height())));
    // When the minimum still exceeds the area, area minus width is negative and qMax(0, …) pins
    // the child to the top-left, so its title bar stays visible.
    g.moveLeft(qMax(0, qMin(g.left(), area.width() - g.width())));
    g.moveTop(qMax(0, qMin(g.top(), area.height() - g.height())));
    if (g != sub->geometry())
        sub->setGeometry(g);
}

void MainWindow::showAbout()
{
    // Built once and reused; the QPointer goes null if the dialog is deleted, and a new one is
    // made then.
    if (!m_about)
        m_about = new AboutDialog(this);
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

bool MainWindow::closeChildWindows()
{
    for (;;) {
        // Prefers the active child; otherwise it takes the topmost visible one, since
        // StackingOrder runs bottom to top and the loop walks it backwards.
        QMdiSubWindow *s = m_mdi->activeSubWindow();
        if (!s || s->isHidden()) {
            s = nullptr;
            const auto all = m_mdi->subWindowList(QMdiArea::StackingOrder);
            for (auto it = all.crbegin(); it != all.crend() && !s; ++it)
                if (!(*it)->isHidden())
                    s = *it;
        }
        if (!s)
            return true;
        if (!s->close())
            return false;   // the child kept itself open (its own question was answered No)
    }
}

void MainWindow::switchEmployee()
{
    if (!closeChildWindows())
        return;
    // The login dialog lives on the stack; exec returns when the user leaves it.
    login::LoginWindow dlg(this);
    dlg.prepareSwitch();
    dlg.exec();
}

QAction *MainWindow::findMenuControl(const QString &name) const
{
    for (const MenuControl &c : m_controls)
        if (c.name == name)
            return c.action;
    return nullptr;
}

void MainWindow::权限设置(const QString &memo)
{
    try {
        for (const MenuControl &c : m_controls)
            if (!alwaysOpenItems().contains(c.name))
                c.action->setEnabled(false);
        const auto permissions = menuPermissions(login::loginState().PostCode, memo);
        for (const auto &p : permissions) {
            if (QAction *a = findMenuControl(p.first)) {
                // Rows come ordered by Popedom, false first, so when a name has both a false and a
                // true row, the true one comes last and wins.
                a->setEnabled(false);
                a->setEnabled(p.second);
            }
        }
    } catch (const db::DbError &e) {
        // Only database errors are caught; items already disabled by the first pass stay disabled.
        ui::dialogs().message(QStringLiteral("错误号：") + QString::number(e.number()) + QStringLiteral("\r\n错误描述：")
                                  + e.description(),
                              QStringLiteral("提示"), ui::Icon::Information);
    }
}

QString MainWindow::backgroundFile() const
{
    if (!m_backgroundFile.isEmpty())
        return m_backgroundFile;
    return locateBackgroundFile(QCoreApplication::applicationDirPath());
}

QString MainWindow::locateBackgroundFile(const QString &programDir)
{
    const QString beside = programDir + QStringLiteral("/MDI.BMP");
    if (QFileInfo::exists(beside))
        return beside;
    const QString shared = QDir::cleanPath(programDir + QStringLiteral("/../share/ops-client/MDI.BMP"));
    return QFileInfo::exists(shared) ? shared : beside;
}

void MainWindow::PaintBackground()
{
    // every step on its own: a failing one is skipped without a message
    m_mdi->setBackground(palette().brush(QPalette::Dark));
    const QSize size = m_mdi->viewport()->size();
    // A zero-sized viewport has nothing to paint; the dark brush stays and m_background keeps its
    // previous image.
    if (size.isEmpty())
        return;
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(palette().color(QPalette::Window));
    QImage picture;
    if (picture.load(backgroundFile())) {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Stretched to the whole viewport, neither tiled nor kept in proportion.
        p.drawImage(QRect(QPoint(0, 0), size), picture);
    }
    // When the file does not load, the canvas is still used: a plain window-coloured background.
    m_background = canvas;
    m_mdi->setBackground(QBrush(QPixmap::fromImage(canvas)));
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mdi->viewport() && event->type() == QEvent::Resize) {
        PaintBackground();
        // the client area has no scroll bars: a child the smaller area would cut is fitted again
        for (QMdiSubWindow *sub : m_mdi->subWindowList())
            if (sub->isVisible() && !sub->isMinimized())
                fitIntoClientArea(sub);
    }
    // Passed on so the event still reaches the viewport.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        PaintBackground();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Set by Exit or by an earlier accepted close, so the question is asked only once.
    if (m_ending) {
        event->accept();
        return;
    }
    // Starts false, so the window closes only on a confirmed answer.
    bool yes = false;
    ui::guarded([&yes] {
        yes = ui::dialogs().question(QStringLiteral("确认要退出系统吗？"), QString(), ui::Icon::Information);
    })();
    if (!yes) {
        event->ignore();
        return;
    }
    // Children may refuse to close; one still visible cancels the whole close.
    m_mdi->closeAllSubWindows();
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        if (sub->isVisible()) {
            event->ignore();
            return;
        }
    m_ending = true;
    event->accept();
    login::endProgram();
}

} // namespace mainwin
