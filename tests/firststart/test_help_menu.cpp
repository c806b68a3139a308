// The menu 帮助: 使用说明 shows the user guide with its pictures inside the program, 关于本软件 the About box,
// which names the support log. And the login window carries the program's icon.
#include "ClientDriver.h"
#include "OrgFixture.h"
#include "ScriptedDialogs.h"
#include "TestDb.h"

#include "ClientStart.h"
#include "login/LoginWindow.h"
#include "login/ProgramEnd.h"
#include "mainwin/AboutDialog.h"
#include "mainwin/GuideWindow.h"
#include "mainwin/MainWindow.h"
#include "ui/SupportLog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextImageFormat>

#include <gtest/gtest.h>

using namespace e2e;

namespace {

// Tests of the main window's help menu, run after a real login. SetUp points the settings at a
// TestDb, builds the Client, checks the login window's icon and logs in with
// testing_support::superUserPassword(), so each test starts from an open main window. item() looks
// up a menu action by object name, and the tests trigger it. TearDown destroys the Client before
// putting back the earlier end-program hook, so the no-op hook is still in place while the Client
// is torn down.
class HelpMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A no-op hook keeps a program end during these tests from doing anything.
        m_oldHook = login::setEndProgramHook([](int) {});
        testing_support::pointSettingsAt(m_db);
        m_client = std::make_unique<client::Client>(QStringList{});
        login::LoginWindow *lw = m_client->loginWindow();
        ASSERT_NE(lw, nullptr);
        // Checked in SetUp, so every help-menu test also covers the login window's icon.
        EXPECT_FALSE(lw->windowIcon().isNull()) << "the login window has no icon";
        typeText(lw->findChild<QLineEdit *>(QStringLiteral("TxtUser")), QStringLiteral("wq"));
        typeText(lw->findChild<QLineEdit *>(QStringLiteral("txtPassword")), testing_support::superUserPassword());
        click(lw->findChild<QPushButton *>(QStringLiteral("cmdOK")));
        ASSERT_NE(m_client->mainWindow(), nullptr) << m_dialogs.messages().join(QLatin1Char('|')).toStdString();
    }
    void TearDown() override
    {
        m_client.reset();
        login::setEndProgramHook(m_oldHook);
    }
    QAction *item(const char *name) const
    {
        // Returns nullptr when no action has that object name.
        return m_client->mainWindow()->findChild<QAction *>(QString::fromUtf8(name));
    }

    testing_support::TempSettings m_settings;
    testing_support::TestDb m_db;
    testing_support::ScriptedDialogs m_dialogs;
    login::EndProgramHook m_oldHook;
    std::unique_ptr<client::Client> m_client;
};

TEST_F(HelpMenu, TheMenuIsVisibleWithItsTwoItems)
{
    QMenu *help = m_client->mainWindow()->findChild<QMenu *>(QStringLiteral("帮助"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->menuAction()->isVisible());
    // The help menu's action must be the last entry of the menu bar.
    EXPECT_EQ(m_client->mainWindow()->menuBar()->actions().last(), help->menuAction()) << "帮助 is not the last menu";
    QStringList names;
    for (QAction *a : help->actions())
        names << a->objectName();
    EXPECT_EQ(names, (QStringList{QStringLiteral("使用说明"), QStringLiteral("关于本软件")}));
    for (QAction *a : help->actions())
        EXPECT_TRUE(a->isVisible() && a->isEnabled());
}

TEST_F(HelpMenu, GuideShowsTheMarkdownWithItsPictures)
{
    // An empty result from locateGuide means no guide was found beside the test executable.
    ASSERT_FALSE(mainwin::GuideWindow::locateGuide(QCoreApplication::applicationDirPath()).isEmpty())
        << "no doc/guide.md beside the test program";
    item("使用说明")->trigger();
    QMdiSubWindow *sub = m_client->mainWindow()->mdiArea()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    auto *w = qobject_cast<mainwin::GuideWindow *>(sub->widget());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), QStringLiteral("frm使用说明"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("使用说明"));
    QTextDocument *doc = w->browser()->document();
    // rendered, not shown as source: the heading is a heading, no "#" left
    EXPECT_TRUE(doc->firstBlock().text().startsWith(QStringLiteral("项目运营管理 使用说明"))) << doc->firstBlock().text().toStdString();
    // A heading level above 0 shows the markdown was rendered, not shown as plain text.
    EXPECT_GT(doc->firstBlock().blockFormat().headingLevel(), 0);
    // every picture of the guide is found and loaded
    int pictures = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            ++pictures;
            const QString name = f.toImageFormat().name();
            // The resource can come back as a QImage or as raw bytes. Both forms count as loaded
            // if they decode to a non-null image.
            const QVariant image = w->browser()->loadResource(QTextDocument::ImageResource, QUrl(name));
            const bool loaded = image.canConvert<QImage>() ? !image.value<QImage>().isNull()
                                                           : !QImage::fromData(image.toByteArray()).isNull();
            EXPECT_TRUE(loaded) << "picture not found: " << name.toStdString();
        }
    }
    // At least three images must appear in the rendered guide.
    EXPECT_GE(pictures, 3);
    // its own button closes it
    QPointer<QWidget> gone = w;
    click(w->findChild<QPushButton *>(QStringLiteral("cmdClose")));
    // The window is deleted later rather than at once, so pending deferred deletes are run before
    // the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

TEST_F(HelpMenu, AboutNamesTheSupportLog)
{
    item("关于本软件")->trigger();
    auto *about = m_client->mainWindow()->findChild<mainwin::AboutDialog *>(QStringLiteral("frmAbout"));
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    auto *log = about->findChild<QLabel *>(QStringLiteral("lblLogFile"));
    ASSERT_NE(log, nullptr);
    // The label shows the log path with native separators, matching ui::supportLogPath().
    EXPECT_TRUE(log->text().contains(QDir::toNativeSeparators(ui::supportLogPath()))) << log->text().toStdString();
    // Closes the dialog so it is not left open for TearDown.
    about->close();
}

} // namespace
