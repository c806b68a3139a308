// The menu 统计汇总 of the running client is the report registry: one item per registered report, in
// registry order, each opening that report's window; a report added to the list gets its item.
#include "ClientDriver.h"
#include "ClientStart.h"
#include "DemoDatabase.h"
#include "ClientWindows.h"
#include "ScriptedDialogs.h"

#include "mainwin/MainWindow.h"
#include "reports/registry/ReportRegistry.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace e2e;

namespace {

// Shares one demo database across the suite and gives each test its own scripted dialogs. The
// second test changes the menu, so TearDown registers the real registry again before the next test
// runs.
class ReportMenu : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<DemoDatabase>(); }
    static void TearDownTestSuite() { s_db.reset(); }
    // Runs after every test. It puts back the menu built from the unchanged registry, which
    // removes the item that AReportAddedToTheListGetsAnItemThatOpensIt appended.
    void TearDown() override { registerReportMenu(reports::reportRegistry()); }

    // The items of 统计汇总, "|" between them.
    static std::string itemsOf(mainwin::MainWindow *mw)
    {
        QStringList names;
        // The menu is looked up by its object name. If it is missing, a failure is recorded and an
        // empty string is returned, which cannot equal any expected list.
        auto *menu = mw->findChild<QMenu *>(QStringLiteral("统计汇总"));
        EXPECT_NE(menu, nullptr);
        if (menu)
            for (QAction *a : menu->actions())
                names << a->objectName();
        // For example, items "A" and "B" give "A|B", the same form the tests build from the
        // registry captions.
        return names.join(QLatin1Char('|')).toStdString();
    }
    // Triggers the item and gives the window it brought to the front in the main window.
    static QWidget *openFromMenu(mainwin::MainWindow *mw, const QString &item)
    {
        // The action is looked up by object name anywhere under the main window. Exactly one must
        // match, so that the item triggered is the menu's own and not another action with the same
        // name.
        const QList<QAction *> found = mw->findChildren<QAction *>(item);
        EXPECT_EQ(found.size(), 1) << item.toStdString();
        if (found.isEmpty())
            return nullptr;
        found.first()->trigger();
        // The window the item opened is taken to be the active MDI subwindow right after the
        // trigger. Null is returned when there is none.
        QMdiSubWindow *sub = mw->mdiArea()->activeSubWindow();
        EXPECT_NE(sub, nullptr) << item.toStdString();
        return sub ? sub->widget() : nullptr;
    }

    static std::unique_ptr<DemoDatabase> s_db;
    testing_support::ScriptedDialogs m_dialogs;
};
std::unique_ptr<DemoDatabase> ReportMenu::s_db;

} // namespace

TEST_F(ReportMenu, EveryRegisteredReportHasItsItemInRegistryOrder)
{
    const auto client = logIn(QStringLiteral("1001"), m_dialogs);
    mainwin::MainWindow *mw = client->mainWindow();
    ASSERT_NE(mw, nullptr);
    QStringList registered;
    for (const reports::ReportDescription &r : reports::reportRegistry())
        registered << r.caption;
    EXPECT_EQ(itemsOf(mw), registered.join(QLatin1Char('|')).toStdString());
    // the menu as users know it
    EXPECT_EQ(itemsOf(mw), "在管项目一览表|项目经营分析台账|项目应收未收款明细表|催缴通知单|项目欠费趋势表");

    for (const reports::ReportDescription &r : reports::reportRegistry()) {
        SCOPED_TRACE(r.name.toStdString());
        // the window the description makes, made here to know it by its name and class
        const std::unique_ptr<QWidget> made(r.window(nullptr));
        QWidget *opened = openFromMenu(mw, r.caption);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->objectName(), made->objectName());
        EXPECT_STREQ(opened->metaObject()->className(), made->metaObject()->className());
    }
    // One subwindow per registered report shows that each item opened a window of its own rather
    // than bringing an earlier one to the front.
    EXPECT_EQ(mw->mdiArea()->subWindowList().size(), reports::reportRegistry().size());
    mw->mdiArea()->closeAllSubWindows();
    // The walk must raise no message box. Any that were shown are printed.
    EXPECT_TRUE(m_dialogs.shown.isEmpty()) << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
}

TEST_F(ReportMenu, AReportAddedToTheListGetsAnItemThatOpensIt)
{
    // The client is built without logging in, so the extended list can be registered before logIn
    // builds the main window and its menus.
    const client::Client client(QStringList{});
    reports::ReportDescription added;
    added.name = QStringLiteral("added");
    added.caption = QStringLiteral("测试报表");
    added.window = [](QWidget *parent) -> QWidget * {
        auto *w = new QLabel(QStringLiteral("测试报表"), parent);
        w->setObjectName(QStringLiteral("frm测试报表"));
        return w;
    };
    // The added description goes after the whole registry, so its caption is expected as the last
    // item, after the registry captions in order.
    registerReportMenu(reports::reportRegistry() + QList<reports::ReportDescription>{added});

    logIn(client, QStringLiteral("1001"), m_dialogs);
    mainwin::MainWindow *mw = client.mainWindow();
    ASSERT_NE(mw, nullptr);

    QStringList expected;
    for (const reports::ReportDescription &r : reports::reportRegistry())
        expected << r.caption;
    expected << QStringLiteral("测试报表");
    EXPECT_EQ(itemsOf(mw), expected.join(QLatin1Char('|')).toStdString());
    QWidget *opened = openFromMenu(mw, QStringLiteral("测试报表"));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->objectName(), QStringLiteral("frm测试报表"));
    mw->mdiArea()->closeAllSubWindows();
}
