#pragma once
#include "ui/Dialogs.h"

class QWidget;

namespace ui {

// The real service: Qt message boxes and a non-native save dialog, each centred on the window that
// asked (parentWindow()).
class QtDialogs : public Dialogs {
public:
    QtDialogs();
    ~QtDialogs() override;
    void message(const QString &text, const QString &title, Icon icon) override;
    bool question(const QString &text, const QString &title, Icon icon, Answer defaultAnswer) override;
    Answer questionYesNoCancel(const QString &text, const QString &title, Icon icon) override;
    QString saveFileName(const QString &defaultName, const QString &filter, const QString &title) override;
    QString openFileName(const QString &directory, const QString &filter, const QString &title) override;

    // The window a box is given as parent, in this order: the window of the innermost AskingWindow
    // scope; an open modal dialog; the window the user last clicked or typed in; the active window;
    // any visible window of the program. Never a hidden window.
    static QWidget *parentWindow();

private:
    class InputWatch;
    InputWatch *m_watch;
};

} // namespace ui
