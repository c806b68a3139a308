#pragma once
#include <QApplication>

class QDialog;

#include <exception>
#include <type_traits>
#include <utility>

namespace ui {

// The one place where errors that no window trapped become a message: number + " " + description,
// information icon, titled with the program's name. The program keeps running.
void reportUntrappedError(const std::exception &e);
void reportUntrappedError();

// Wraps a slot so that no exception leaves it into Qt's event loop.
template <class F>
auto guarded(F f)
{
    return [f = std::move(f)](auto &&...args) mutable {
        try {
            // signals may carry more arguments than the slot takes (clicked(bool) to a slot of none)
            if constexpr (std::is_invocable_v<F &, decltype(args)...>)
                f(std::forward<decltype(args)>(args)...);
            else
                f();
        } catch (const std::exception &e) {
            reportUntrappedError(e);
        } catch (...) {
            reportUntrappedError();
        }
    };
}

// Application with the last-resort handler: an exception that reaches event delivery is
// reported and the event loop goes on.
class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Asks for 微软雅黑 and falls back to the installed CJK font.
void installFonts();

// Esc no longer closes the dialog, so typed data is not dropped unasked: its own buttons are the way out.
void keepOpenOnEscape(QDialog *dialog);

// Makes Chinese (China) the default locale of every widget made afterwards, whatever the system's
// locale (LANG=C.UTF-8 on servers and fresh installs): month and day names of the date pickers,
// dates and sizes in the file dialog.
void useChineseLocale();

// Loads Qt's own Chinese texts (standard buttons, the file dialog) from Qt's translations folder, once.
// False when they are not installed; the program then shows Qt's English texts.
bool installQtTranslations();

} // namespace ui
