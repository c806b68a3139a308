#pragma once
// The support log: every message the program shows (database errors, export and print failures,
// refused saves among them), with the time, the login and the window, in the user's state folder
// ($XDG_STATE_HOME, else ~/.local/state) as ops-client/ops-client.log. It is kept below a size limit:
// when full, it becomes ops-client.log.1 (replacing the one before) and a new file starts.
#include "ui/Dialogs.h"

#include <functional>

namespace ui {

QString supportLogPath();
// Bytes one log file may hold before it is set aside.
qint64 supportLogLimit();
void setSupportLogLimit(qint64 bytes);   // for tests

// Who is logged in, for each entry (the login window sets nothing until a login is taken).
void setSupportLogUser(std::function<QString()> user);

// Appends one entry; a log that cannot be written never stops the program.
void logSupportEvent(const QString &window, const QString &text);

// The objectName of the window the user works in: the modal dialog, the active child window of the
// main window, or the active top-level window.
QString activeWindowName();

// The dialog service in use, with every message also written to the support log.
class LoggingDialogs : public Dialogs {
public:
    explicit LoggingDialogs(Dialogs *inner) : m_inner(inner) {}
    void message(const QString &text, const QString &title, Icon icon) override;
    bool question(const QString &text, const QString &title, Icon icon, Answer defaultAnswer) override;
    Answer questionYesNoCancel(const QString &text, const QString &title, Icon icon) override;
    QString saveFileName(const QString &defaultName, const QString &filter, const QString &title) override;
    QString openFileName(const QString &directory, const QString &filter, const QString &title) override;

private:
    Dialogs *m_inner;
};

} // namespace ui
