/*
 * Checks the windows that the help menu's two items open. The guide is an MDI subwindow that must
 * be large enough to read and hold text; the about dialog is the other. Each is closed with its
 * own button and its deferred deletion is flushed, so the caller's menu walk can open it again.
 */
#include "HelpMenuCases.h"

#include "ClientDriver.h"

#include "mainwin/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace e2e {

bool runHelpMenuItem(QMainWindow *mainWindow, QAction *item)
{
    auto *mw = qobject_cast<mainwin::MainWindow *>(mainWindow);
    // A window that is not the client's MainWindow handles no item, so the function returns false.
    if (!mw)
        return false;
    const QString name = item->objectName();
    if (name == QStringLiteral("使用说明")) {
        item->trigger();
        QMdiSubWindow *sub = mw->mdiArea()->activeSubWindow();
        EXPECT_NE(sub, nullptr);
        if (!sub)
            return true;
        QPointer<QWidget> w = sub->widget();
        EXPECT_EQ(w->objectName(), QStringLiteral("frm使用说明"));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("使用说明"));
        // a size to read at: most of the work area, or 900 × 640 where that is larger
        const QSize area = mw->mdiArea()->viewport()->size();
        // For example, a 1200-pixel-wide viewport requires a width of at least 900, and a
        // 700-pixel one requires at least 680.
        EXPECT_GE(w->width(), qMin(900, area.width() - 20)) << w->width() << " in " << area.width();
        EXPECT_GE(w->height(), qMin(640, area.height() - 40)) << w->height() << " in " << area.height();
        screenshot(mw, QStringLiteral("frm使用说明"));
        auto *browser = w->findChild<QTextBrowser *>(QStringLiteral("txtGuide"));
        EXPECT_TRUE(browser && !browser->document()->isEmpty());
        click(w->findChild<QPushButton *>(QStringLiteral("cmdClose")));
        // Flushing deferred deletes makes the QPointer null if closing deleted the guide.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull()) << "the guide's own button did not close it";
        EXPECT_TRUE(mw->mdiArea()->subWindowList().isEmpty());
        return true;
    }
    if (name == QStringLiteral("关于本软件")) {
        item->trigger();
        auto *about = mw->findChild<QDialog *>(QStringLiteral("frmAbout"));
        EXPECT_TRUE(about && about->isVisible());
        if (!about)
            return true;
        EXPECT_NE(about->findChild<QLabel *>(QStringLiteral("lblLogFile")), nullptr);
        QPointer<QDialog> gone = about;
        click(about->findChild<QPushButton *>(QStringLiteral("cmdOK")));
        // it deletes itself on closing: let that happen now, before the walk opens it again
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(gone.isNull() || !gone->isVisible());
        return true;
    }
    // Any other item is left to the caller's other cases.
    return false;
}

} // namespace e2e
