/*
 * Writes one tab-separated line per shown message (time, login, window, text) to a size-capped
 * file under the user's state folder. It also wraps another dialog service so that message() feeds
 * that file. A process-wide limit and login callback, set by setSupportLogLimit and
 * setSupportLogUser, are read on each write, and activeWindowName supplies the window column. Only
 * message is logged; the other dialog calls pass straight to the wrapped service.
 */
#include "ui/SupportLog.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>

namespace ui {

namespace {
// The default cap is one mebibyte per file, read by logSupportEvent before every append.
qint64 g_limit = 1024 * 1024;
// Empty until a login is taken; an empty callback or an empty result is written as "-".
std::function<QString()> g_user;

// One line per entry: line breaks inside a message are shown as " | ".
QString oneLine(QString s)
{
    // CRLF is replaced first so a Windows break becomes one " | " rather than two; tabs become
    // spaces so they cannot add columns to the tab-separated line.
    s.replace(QLatin1String("\r\n"), QLatin1String(" | "));
    s.replace(QLatin1Char('\n'), QLatin1String(" | "));
    s.replace(QLatin1Char('\r'), QLatin1String(" | "));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s;
}
} // namespace

QString supportLogPath()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, since the XDG base directory rules require an absolute
    // path.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/ops-client/ops-client.log");
}

qint64 supportLogLimit()
{
    return g_limit;
}

void setSupportLogLimit(qint64 bytes)
{
    g_limit = bytes;
}

void setSupportLogUser(std::function<QString()> user)
{
    g_user = std::move(user);
}

void logSupportEvent(const QString &window, const QString &text)
{
    const QString path = supportLogPath();
    // The callback is called on each entry, so a change of login is picked up without calling
    // setSupportLogUser again.
    const QString user = g_user ? g_user() : QString();
    const QByteArray line = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\t')
                             + (user.isEmpty() ? QStringLiteral("-") : oneLine(user)) + QLatin1Char('\t')
                             + (window.isEmpty() ? QStringLiteral("-") : oneLine(window)) + QLatin1Char('\t')
                             + oneLine(text) + QLatin1Char('\n'))
                                .toUtf8();
    // Without the folder there is no log; the function returns quietly and the message is still
    // shown.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    const QFileInfo info(path);
    // Rotation happens before the append when the new line would cross the cap: a 1,048,500-byte
    // file and a 100-byte line (1,048,600 > 1,048,576) moves the file to .1, and the line starts a
    // fresh file. The old .1 is removed first because QFile::rename does not overwrite.
    if (info.exists() && info.size() + line.size() > g_limit) {
        const QString previous = path + QStringLiteral(".1");
        QFile::remove(previous);
        QFile::rename(path, previous);
    }
    // the messages may name servers, files and logins: the owner's alone, as the settings are, whatever
    // the umask (created so, and a log made readable by all before is closed up too)
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile f(path);
    // The permission argument applies only when open creates the file; an existing file keeps its
    // mode until the check below.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append, ownerOnly))
        return;
    // Unless the mode already reads as owner read and write only (with the user bits Qt reports
    // when the owner is the current user), it is set to owner-only; if that fails, nothing is
    // written.
    if (f.permissions() != (ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser) && !f.setPermissions(ownerOnly))
        return;
    f.write(line);
}

QString activeWindowName()
{
    // A modal dialog wins over the window beneath it.
    QWidget *w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activeWindow();
    if (auto *main = qobject_cast<QMainWindow *>(w)) {
        if (auto *mdi = main->findChild<QMdiArea *>()) {
            // Inside the main window, the active MDI child's content widget is named rather than
            // its frame.
            if (QMdiSubWindow *sub = mdi->activeSubWindow(); sub && sub->widget())
                w = sub->widget();
        }
    }
    if (!w)
        return QString();
    // Falls back to the window title when no objectName was set.
    return w->objectName().isEmpty() ? w->windowTitle() : w->objectName();
}

void LoggingDialogs::message(const QString &text, const QString &title, Icon icon)
{
    // Logged before the dialog is shown, so the entry exists while the modal message is still
    // open; a title prefixes the text as "title: text".
    logSupportEvent(activeWindowName(), title.isEmpty() ? text : title + QStringLiteral(": ") + text);
    m_inner->message(text, title, icon);
}

bool LoggingDialogs::question(const QString &text, const QString &title, Icon icon)
{
    // Questions, answers and file choices are not logged.
    return m_inner->question(text, title, icon);
}

Answer LoggingDialogs::questionYesNoCancel(const QString &text, const QString &title, Icon icon)
{
    return m_inner->questionYesNoCancel(text, title, icon);
}

QString LoggingDialogs::saveFileName(const QString &defaultName, const QString &filter, const QString &title)
{
    return m_inner->saveFileName(defaultName, filter, title);
}

QString LoggingDialogs::openFileName(const QString &directory, const QString &filter, const QString &title)
{
    return m_inner->openFileName(directory, filter, title);
}

} // namespace ui
