// Every window the main menu opens, on the small office screen (1024×768) and a large one (1600×1000):
// placed inside the main window, every button and label on screen whole (or on a page that scrolls to
// it), and no label or box text cut. Run by ctest as test_e2e_screens, on an offscreen screen large
// enough for both sizes.
#include "ClientDriver.h"
#include "ClientStart.h"
#include "DemoDatabase.h"
#include "ScriptedDialogs.h"

#include "login/LoginWindow.h"
#include "login/ProgramEnd.h"
#include "mainwin/MainWindow.h"
#include "reports/frame/ReportFrame.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace e2e;

namespace {

struct ScreenCase {
    int width, height;
};

std::ostream &operator<<(std::ostream &os, const ScreenCase &c)
{
    return os << c.width << "x" << c.height;
}

QString describe(const QWidget *w)
{
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    QString text;
    if (const auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    else if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    return text.isEmpty() ? name : name + QStringLiteral(" “") + text.left(30) + QStringLiteral("”");
}

// The content widget of a scroll area: what lies on it is reached by scrolling.
bool isScrolledPage(const QWidget *w)
{
    const QWidget *viewport = w->parentWidget();
    const auto *area = viewport ? qobject_cast<const QScrollArea *>(viewport->parentWidget()) : nullptr;
    return area && area->widget() == w;
}

// The part of the control's rectangle that nothing cuts off: each parent up to the window (or up to
// the page of a scroll area) clips it. Empty when it lies wholly outside.
QRect uncutPart(const QWidget *control, const QWidget *window, QRect *whole)
{
    QRect r(QPoint(0, 0), control->size());
    QRect visible = r;
    const QWidget *w = control;
    while (w != window && !isScrolledPage(w)) {
        r.translate(w->pos());
        visible.translate(w->pos());
        w = w->parentWidget();
        if (!w)
            break;
        visible &= w->rect();
    }
    *whole = r;
    return visible;
}

// The text a label or box needs, against the room it has.
bool textIsCut(const QWidget *w, QString *why)
{
    if (const auto *l = qobject_cast<const QLabel *>(w)) {
        if (l->text().isEmpty() || l->textFormat() == Qt::RichText)
            return false;
        const QRect room = l->contentsRect();
        if (l->wordWrap()) {
            const int need = l->heightForWidth(l->width());
            *why = QStringLiteral("needs %1 px high, has %2").arg(need).arg(l->height());
            return need > l->height();
        }
        const QSize need = l->fontMetrics().size(Qt::TextShowMnemonic, l->text());
        *why = QStringLiteral("needs %1×%2 px, has %3×%4").arg(need.width()).arg(need.height()).arg(room.width()).arg(room.height());
        return need.width() > room.width() || need.height() > room.height() + 2;
    }
    if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w)) {
        const auto *b = static_cast<const QAbstractButton *>(w);
        if (b->text().isEmpty())
            return false;
        const int need = b->sizeHint().width();
        *why = QStringLiteral("needs %1 px wide, has %2").arg(need).arg(b->width());
        return need > b->width();
    }
    if (const auto *b = qobject_cast<const QPushButton *>(w)) {
        QString text = b->text();
        text.remove(QLatin1Char('&'));
        if (text.isEmpty())
            return false;
        const int need = b->fontMetrics().horizontalAdvance(text) + 4;
        *why = QStringLiteral("caption needs %1 px, has %2").arg(need).arg(b->width());
        return need > b->width();
    }
    return false;
}

// Checks one window as the user sees it: `frame` is what is placed (the MDI child's frame or the
// dialog), `area` where it must lie (in global coordinates).
void expectWholeAndWithinReach(QWidget *window, QWidget *frame, const QRect &area, const QString &what)
{
    SCOPED_TRACE(what.toStdString());
    const QRect placed(frame->mapToGlobal(QPoint(0, 0)), frame->size());
    EXPECT_TRUE(area.contains(placed)) << "placed at " << placed.x() << "," << placed.y() << " " << placed.width() << "×"
                                       << placed.height() << " in " << area.x() << "," << area.y() << " " << area.width()
                                       << "×" << area.height();
    int controls = 0;
    for (QWidget *c : window->findChildren<QWidget *>()) {
        if (!qobject_cast<QLabel *>(c) && !qobject_cast<QAbstractButton *>(c))
            continue;
        if (!c->isVisibleTo(window) || c->window() != window->window())
            continue;
        // the items of the views (tree, grids, lists) draw themselves; the views' own parts are Qt's
        bool insideView = false;
        for (QWidget *p = c->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea *>(p) && !qobject_cast<QScrollArea *>(p))
                insideView = true;
        if (insideView)
            continue;
        ++controls;
        QRect whole;
        const QRect visible = uncutPart(c, window, &whole);
        EXPECT_EQ(visible, whole) << describe(c).toStdString() << " is cut off or out of reach";
        QString why;
        EXPECT_FALSE(textIsCut(c, &why)) << describe(c).toStdString() << ": " << why.toStdString();
    }
    EXPECT_GT(controls, 0);
}

// Runs `body` on the next modal window that comes, whatever it is named, then closes it if it is still
// open. The timer returned is the caller's to delete when no such window came.
QTimer *whenAnyModal(std::function<void(QWidget *)> body, bool *ran)
{
    *ran = false;
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, body = std::move(body), ran] {
        QPointer<QWidget> w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        timer->stop();
        *ran = true;
        body(w);
        if (w && w->isVisible())
            w->close();
    });
    timer->start();
    return timer;
}

class ScreenSizes : public ::testing::TestWithParam<ScreenCase> {
public:
    static void SetUpTestSuite()
    {
        // OPS_SCREENS_DB names a database to look at instead (the pictures of 300 projects)
        s_db = std::make_unique<DemoDatabase>(qEnvironmentVariable("OPS_SCREENS_DB"));
    }
    static void TearDownTestSuite() { s_db.reset(); }

protected:
    void SetUp() override
    {
        m_oldHook = login::setEndProgramHook([](int) {});
    }
    void TearDown() override { login::setEndProgramHook(m_oldHook); }

    static std::unique_ptr<DemoDatabase> s_db;
    testing_support::ScriptedDialogs m_dialogs;
    login::EndProgramHook m_oldHook;
};
std::unique_ptr<DemoDatabase> ScreenSizes::s_db;

TEST_P(ScreenSizes, EveryMenuWindowIsPlacedWholeAndWithinReach)
{
    const ScreenCase sc = GetParam();
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    if (avail.width() < sc.width || avail.height() < sc.height)
        GTEST_SKIP() << "the screen is " << avail.width() << "×" << avail.height() << "; ctest's test_e2e_screens gives a larger one";
    const QString size = QStringLiteral("%1x%2").arg(sc.width).arg(sc.height);

    const client::Client client(QStringList{});
    login::LoginWindow *lw = client.loginWindow();
    ASSERT_NE(lw, nullptr);
    typeText(child<QLineEdit>(lw, QStringLiteral("TxtUser")), QStringLiteral("1001"));
    typeText(child<QLineEdit>(lw, QStringLiteral("txtPassword")), QStringLiteral("1001"));
    click(button(lw, "cmdOK"));
    mainwin::MainWindow *mw = client.mainWindow();
    ASSERT_NE(mw, nullptr) << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(waitFor([mw] { return mw->isVisible(); }));
    // the whole screen of that size, as the maximised main window takes it
    mw->showNormal();
    mw->setGeometry(QRect(avail.topLeft(), QSize(sc.width, sc.height)));
    ASSERT_TRUE(waitFor([&] { return mw->size() == QSize(sc.width, sc.height); }));
    const QRect screen(mw->mapToGlobal(QPoint(0, 0)), mw->size());
    QWidget *viewport = mw->mdiArea()->viewport();

    int looked = 0;
    for (QAction *top : mw->menuBar()->actions()) {
        if (!top->isVisible() || !top->menu())
            continue;
        for (QAction *item : top->menu()->actions()) {
            const QString name = item->objectName();
            if (!item->isVisible() || item->isSeparator() || name == QStringLiteral("退出"))
                continue;
            SCOPED_TRACE("menu item " + name.toStdString() + " at " + size.toStdString());
            m_dialogs.clear();
            const int childrenBefore = int(mw->mdiArea()->subWindowList().size());
            bool modalRan = false;
            std::unique_ptr<QTimer> watch(whenAnyModal(
                [&](QWidget *w) {
                    screenshot(w, size + QStringLiteral("-") + w->objectName());
                    expectWholeAndWithinReach(w, w, screen, name);
                    w->close();
                },
                &modalRan));
            item->trigger();
            watch.reset();
            if (modalRan) {
                ++looked;
                continue;
            }
            // not modal: an MDI child, or a window of its own (the About box)
            QMdiSubWindow *sub = mw->mdiArea()->activeSubWindow();
            if (sub && int(mw->mdiArea()->subWindowList().size()) > childrenBefore) {
                QPointer<QWidget> w = sub->widget();
                ASSERT_NE(w, nullptr);
                QApplication::processEvents();
                if (auto *frame = qobject_cast<reports::ReportFrame *>(w.data())) {
                    // with figures in the grid, as they are read
                    if (auto *all = frame->findChild<QCheckBox *>(QStringLiteral("Check1")); all && !all->isChecked())
                        all->click();
                    frame->runClicked();
                }
                QApplication::processEvents();
                screenshot(mw, size + QStringLiteral("-") + w->objectName());
                const QRect clientArea(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
                expectWholeAndWithinReach(w, sub, clientArea, name);
                sub->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                ++looked;
                continue;
            }
            QWidget *own = nullptr;
            for (QWidget *t : QApplication::topLevelWidgets())
                if (t != mw && t->isVisible() && !qobject_cast<QMenu *>(t) && t->isWindow())
                    own = t;
            ASSERT_NE(own, nullptr) << "the item opened no window";
            QApplication::processEvents();
            screenshot(own, size + QStringLiteral("-") + own->objectName());
            expectWholeAndWithinReach(own, own, screen, name);
            own->close();
            ++looked;
        }
    }
    // every window of the menus: 13 database windows, the guide and the About box
    EXPECT_GE(looked, 15);
}

// A window opened on the large screen stays within reach when the main window is made smaller
// afterwards (the client area has no scroll bars): its frame is fitted into the smaller area, and
// its controls stay on screen or on its page that scrolls.
TEST_F(ScreenSizes, OpenWindowStaysWithinReachWhenTheMainWindowShrinks)
{
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    if (avail.width() < 1600 || avail.height() < 1000)
        GTEST_SKIP() << "the screen is " << avail.width() << "×" << avail.height() << "; ctest's test_e2e_screens gives a larger one";
    std::unique_ptr<client::Client> c = logIn(QStringLiteral("1001"), m_dialogs);
    mainwin::MainWindow *mw = c->mainWindow();
    ASSERT_NE(mw, nullptr);
    mw->showNormal();
    mw->setGeometry(QRect(avail.topLeft(), QSize(1600, 1000)));
    ASSERT_TRUE(waitFor([&] { return mw->size() == QSize(1600, 1000); }));
    QWidget *editor = openProjectEditor(*c);
    ASSERT_NE(editor, nullptr);
    QMdiSubWindow *sub = mw->mdiArea()->activeSubWindow();
    // where a user may have dragged it: the right-hand side of the large client area
    QWidget *viewport = mw->mdiArea()->viewport();
    sub->move(viewport->width() - sub->width(), 0);
    QApplication::processEvents();

    mw->setGeometry(QRect(avail.topLeft(), QSize(1024, 768)));
    ASSERT_TRUE(waitFor([&] { return mw->size() == QSize(1024, 768); }));
    QApplication::processEvents();
    screenshot(mw, QStringLiteral("shrunk-1024x768-") + editor->objectName());
    const QRect clientArea(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    expectWholeAndWithinReach(editor, sub, clientArea, QStringLiteral("管理项目设置 after the main window shrank"));
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

INSTANTIATE_TEST_SUITE_P(OfficeScreens, ScreenSizes, ::testing::Values(ScreenCase{1024, 768}, ScreenCase{1600, 1000}),
                         [](const ::testing::TestParamInfo<ScreenCase> &i) {
                             return "w" + std::to_string(i.param.width) + "h" + std::to_string(i.param.height);
                         });

} // namespace
