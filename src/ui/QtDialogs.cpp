/*
 * Implements the dialog service with QMessageBox and QFileDialog, translating the program's Icon
 * and Answer values and its pipe-separated filter strings into Qt's forms. message(), question()
 * and the save dialog take their parent from parentWindow(), which tries a fixed order of
 * candidates. One candidate comes from InputWatch, an application-wide event filter created with
 * the service that records the window of the last click or key press in a static pointer. Each box
 * runs modally through exec(), with its buttons relabelled.
 */
#include "ui/QtDialogs.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace ui {

// Notes the window of the user's last click or key press: the window that asks when no scope says so.
class QtDialogs::InputWatch final : public QObject {
public:
    // Installed on the whole application, so presses in every window, dialogs included, are seen;
    // returning false lets each event continue unchanged.
    InputWatch() { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            if (watched->isWidgetType())
                lastInput = static_cast<QWidget *>(watched)->window();
            break;
        default:
            break;
        }
        return false;
    }
    // A QPointer becomes null when its window is destroyed, so a closed window is never returned
    // from here.
    static QPointer<QWidget> lastInput;
};

QPointer<QWidget> QtDialogs::InputWatch::lastInput;

QtDialogs::QtDialogs() : m_watch(new InputWatch) {}

QtDialogs::~QtDialogs()
{
    delete m_watch;
}

QWidget *QtDialogs::parentWindow()
{
    // A candidate counts only while its top-level window is visible; otherwise the next source is
    // tried.
    const auto usable = [](QWidget *w) { return w && w->window()->isVisible() ? w->window() : nullptr; };
    if (QWidget *w = usable(qobject_cast<QWidget *>(askingWindow())))
        return w;
    if (QWidget *w = usable(QApplication::activeModalWidget()))
        return w;
    if (QWidget *w = usable(InputWatch::lastInput.data()))
        return w;
    if (QWidget *w = usable(QApplication::activeWindow()))
        return w;
    // As a last resort, the first visible top-level window that is neither a tooltip nor a popup
    // such as a menu.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow() && !w->windowFlags().testFlag(Qt::ToolTip) &&
            w->windowType() != Qt::Popup)
            return w;
    return nullptr;
}

namespace {
QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// VB's "电子表|*.xls;*.xlsx" becomes Qt's "电子表 (*.xls *.xlsx)".
QString qtFilter(const QString &vbFilter)
{
    const QStringList parts = vbFilter.split(QLatin1Char('|'));
    QStringList out;
    // Parts come in description/pattern pairs, and an unpaired last part is skipped. Example:
    // "Text|*.txt;*.csv" gives "Text (*.txt *.csv)", and a second pair is joined with ";;".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts.at(i) + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    // A string without '|' yields no pairs and is handed to Qt unchanged.
    return out.isEmpty() ? vbFilter : out.join(QStringLiteral(";;"));
}
} // namespace

void QtDialogs::message(const QString &text, const QString &title, Icon icon)
{
    QMessageBox box(qtIcon(icon), title.isEmpty() ? QStringLiteral(" ") : title, text, QMessageBox::Ok,
                    parentWindow());
    box.exec();
}

bool QtDialogs::question(const QString &text, const QString &title, Icon icon, Answer defaultAnswer)
{
    QMessageBox box(qtIcon(icon), title.isEmpty() ? QStringLiteral(" ") : title, text,
                    QMessageBox::Yes | QMessageBox::No, parentWindow());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    // Any default other than No makes Yes the default button.
    box.setDefaultButton(defaultAnswer == Answer::No ? QMessageBox::No : QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

Answer QtDialogs::questionYesNoCancel(const QString &text, const QString &title, Icon icon)
{
    QMessageBox box(qtIcon(icon), title.isEmpty() ? QStringLiteral(" ") : title, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QApplication::activeWindow());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(QMessageBox::Yes);
    // Escape or closing the box gives Cancel, and the switch's default maps any other result to
    // Cancel too.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

QString QtDialogs::saveFileName(const QString &defaultName, const QString &filter, const QString &title)
{
    // An empty title falls back to 另存为. QFileDialog returns an empty string when the user cancels.
    return QFileDialog::getSaveFileName(parentWindow(), title.isEmpty() ? QStringLiteral("另存为") : title,
                                        defaultName, qtFilter(filter), nullptr,
                                        // the caller asks about the file it will really write
                                        QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
}

QString QtDialogs::openFileName(const QString &directory, const QString &filter, const QString &title)
{
    // Uses the same filter conversion as the save dialog. The result is empty when the user
    // cancels.
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title.isEmpty() ? QStringLiteral("打开") : title,
                                        directory, qtFilter(filter), nullptr, QFileDialog::DontUseNativeDialog);
}

} // namespace ui
