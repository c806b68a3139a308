/*
 * Shows exceptions that reach the event loop as messages, and sets up fonts, locale and Qt's own
 * texts. Application::notify catches what escapes event delivery, and guarded slots catch what
 * escapes a slot. Both pass it to reportUntrappedError, which shows it through dialogs(), titled
 * with the program's name. installFonts, useChineseLocale and installQtTranslations are startup
 * settings, and keepOpenOnEscape attaches a key filter to a dialog.
 */
#include "ui/Application.h"

#include "db/DbError.h"
#include "ui/Dialogs.h"
#include "ui/Messages.h"

#include <QDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

namespace {
QString programName()
{
    // Uses the executable's base name, falling back to the application name when that is empty.
    const QString n = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return n.isEmpty() ? QCoreApplication::applicationName() : n;
}
} // namespace

void reportUntrappedError(const std::exception &e)
{
    // A DbError shows its own number and description, with the reason added by withReason. Any
    // other exception gets the Unknown number and its what() text.
    if (const auto *d = dynamic_cast<const db::DbError *>(&e)) {
        dialogs().message(withReason(QString::number(d->number()) + QLatin1Char(' ') + d->description(), *d),
                          programName(), Icon::Information);
        return;
    }
    dialogs().message(QString::number(db::DbError::Unknown) + QLatin1Char(' ') + QString::fromLocal8Bit(e.what()),
                      programName(), Icon::Information);
}

void reportUntrappedError()
{
    dialogs().message(QString::number(db::DbError::Unknown) + QStringLiteral(" 未知错误"), programName(),
                      Icon::Information);
}

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        reportUntrappedError(e);
    } catch (...) {
        reportUntrappedError();
    }
    // Reached only after an exception, and reports the event as not handled.
    return false;
}

void installFonts()
{
    const QString yahei = QStringLiteral("微软雅黑");
    // When 微软雅黑 is not installed, Qt tries the listed families in order.
    QFont::insertSubstitutions(yahei, {QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"),
                                       QStringLiteral("Noto Sans CJK SC")});
    QFont f(yahei, 9);
    QApplication::setFont(f);
}

namespace {
class EscapeKeeper final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only the Cancel key sequence is swallowed; every other event reaches the dialog
        // unchanged.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel)) {
            event->accept();
            return true;
        }
        return false;
    }
};
} // namespace

void keepOpenOnEscape(QDialog *dialog)
{
    // The filter is parented to the dialog, so it is deleted with the dialog.
    dialog->installEventFilter(new EscapeKeeper(dialog));
}

void useChineseLocale()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

bool installQtTranslations()
{
    static QTranslator *installed = nullptr;
    // The static pointer makes every call after a successful one return true without loading
    // again.
    if (installed)
        return true;
    auto *t = new QTranslator(QCoreApplication::instance());
    // the windows speak Chinese whatever the user's locale, and so do Qt's own texts
    if (!t->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(t)) {
        // A translator that failed is deleted and installed stays null, so a later call tries
        // again.
        delete t;
        return false;
    }
    installed = t;
    return true;
}

} // namespace ui
