#pragma once
// Every message box, question and save dialog of the program goes through this service, so that
// tests can answer them in advance and the command-line tool can print them instead.
#include <QPointer>
#include <QString>

namespace ui {

enum class Icon { None, Information, Question, Warning, Critical };

// The answer to a question with 是/否/取消.
enum class Answer { Yes, No, Cancel };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A message box with an OK button. An empty title leaves the title bar without text.
    virtual void message(const QString &text, const QString &title = QString(), Icon icon = Icon::Information) = 0;
    // A Yes/No question; true for Yes. `defaultAnswer` (Yes or No) is the button Enter presses: No
    // where Yes would do something the user may not mean (keep settings that did not work).
    virtual bool question(const QString &text, const QString &title = QString(), Icon icon = Icon::Question,
                          Answer defaultAnswer = Answer::Yes) = 0;
    // A 是/否/取消 question, as asked before unsaved changes would be dropped. A service that cannot
    // ask answers Cancel: nothing is written and nothing is dropped. Pure, so that a service wrapping
    // another cannot leave it out and answer for the user.
    virtual Answer questionYesNoCancel(const QString &text, const QString &title = QString(),
                                       Icon icon = Icon::Question) = 0;
    // A save dialog; an empty result means the user cancelled. It does not ask about replacing a file:
    // the caller knows which file it will write.
    virtual QString saveFileName(const QString &defaultName, const QString &filter, const QString &title = QString()) = 0;
    // An open dialog for an existing file; an empty result means the user cancelled (the default).
    virtual QString openFileName(const QString &directory, const QString &filter, const QString &title = QString())
    {
        (void)directory;
        (void)filter;
        (void)title;
        return QString();
    }
};

// Asks, through the service, whether an existing file may be replaced; true when the file does not
// exist. Asked by the caller, not by the save dialog: the file written is not always the name typed there.
bool replaceAccepted(const QString &target);

// The service in use. Until one is installed, a console service prints to stderr and answers No/cancel.
Dialogs &dialogs();
// Installs a service (not owned); nullptr restores the console service. Returns the previous one.
Dialogs *setDialogs(Dialogs *service);

// The window that asks: while one of these lives, the boxes and dialogs of the service belong to that
// window (a widget; its window is taken) and are centred on it. Without one, the service takes the
// window the user last clicked or typed in. Scopes nest.
class AskingWindow {
public:
    explicit AskingWindow(QObject *window);
    ~AskingWindow();
    AskingWindow(const AskingWindow &) = delete;
    AskingWindow &operator=(const AskingWindow &) = delete;

private:
    QPointer<QObject> m_previous;
};
// The window of the innermost AskingWindow scope, or null.
QObject *askingWindow();

// Prints messages to stderr; questions answer No (Cancel where there is one), save dialogs are cancelled.
class ConsoleDialogs : public Dialogs {
public:
    void message(const QString &text, const QString &title, Icon icon) override;
    bool question(const QString &text, const QString &title, Icon icon, Answer defaultAnswer) override;
    Answer questionYesNoCancel(const QString &text, const QString &title, Icon icon) override;
    QString saveFileName(const QString &defaultName, const QString &filter, const QString &title) override;
};

} // namespace ui
