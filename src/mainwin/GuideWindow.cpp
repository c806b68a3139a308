/*
 * Shows the user guide, a Markdown file, in a text browser with a close button. locateGuide finds
 * the file beside the program or in the installed share folder; when neither exists, a notice
 * naming the package path is shown instead. sizeHint bounds the default 900×640 by the nearest
 * ancestor MDI area's viewport. Closing goes through the MDI subwindow frame when there is one.
 */
#include "mainwin/GuideWindow.h"

#include "ui/Application.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace mainwin {

QString GuideWindow::locateGuide(const QString &programDir)
{
    // Checked in this order, so a guide in the build tree wins over the installed one; cleanPath
    // folds the "..".
    const QStringList candidates = {programDir + QStringLiteral("/doc/guide.md"),
                                    QDir::cleanPath(programDir + QStringLiteral("/../share/doc/ops-client/guide.md"))};
    for (const QString &c : candidates)
        if (QFileInfo(c).isFile())
            return c;
    return QString();
}

GuideWindow::GuideWindow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frm使用说明"));
    setWindowTitle(QStringLiteral("使用说明"));
    // Deleted on close, so each opening builds a fresh window.
    setAttribute(Qt::WA_DeleteOnClose);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("txtGuide"));
    m_browser->setOpenExternalLinks(true);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    connect(close, &QPushButton::clicked, this, ui::guarded([this] { closeWindow(); }));

    const QString guide = locateGuide(QCoreApplication::applicationDirPath());
    if (guide.isEmpty()) {
        m_browser->setMarkdown(QStringLiteral("# 使用说明\n\n找不到使用说明文件。安装包把它放在 "
                                              "`/usr/share/doc/ops-client/guide.md`；请让 IT 同事检查安装。"));
    } else {
        // pictures are found relative to the guide's own folder
        m_browser->setSearchPaths({QFileInfo(guide).absolutePath()});
        // Loaded as a Markdown resource so the browser renders it rather than showing its text.
        m_browser->setSource(QUrl::fromLocalFile(guide), QTextDocument::MarkdownResource);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_browser, 1);
    layout->addLayout(buttons);
    // sizeHint only finds an MDI area here when the window is built with a parent inside one.
    resize(sizeHint());
}

QSize GuideWindow::sizeHint() const
{
    QSize want(900, 640);
    for (const QWidget *p = parentWidget(); p; p = p->parentWidget())
        if (const auto *area = qobject_cast<const QMdiArea *>(p)) {
            // less the child's frame and title bar
            const QSize room = area->viewport()->size() - QSize(20, 40);
            // A viewport no larger than 20×40 gives no room and leaves 900×640 as it is.
            if (room.width() > 0 && room.height() > 0)
                want = want.boundedTo(room);
            break;
        }
    // Never below 400×300: a 600×300 viewport gives room 580×260, bounded 580×260, expanded to
    // 580×300.
    return want.expandedTo(QSize(400, 300));
}

void GuideWindow::closeWindow()
{
    // Inside an MDI area the parent is the subwindow frame, so the frame is what gets closed.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

} // namespace mainwin
