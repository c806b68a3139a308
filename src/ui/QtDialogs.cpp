#include "ui/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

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
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts.at(i) + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.isEmpty() ? vbFilter : out.join(QStringLiteral(";;"));
}
} // namespace

void QtDialogs::message(const QString &text, const QString &title, Icon icon)
{
    QMessageBox box(qtIcon(icon), title.isEmpty() ? QStringLiteral(" ") : title, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

bool QtDialogs::question(const QString &text, const QString &title, Icon icon)
{
    QMessageBox box(qtIcon(icon), title.isEmpty() ? QStringLiteral(" ") : title, text,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    return box.exec() == QMessageBox::Yes;
}

QString QtDialogs::saveFileName(const QString &defaultName, const QString &filter, const QString &title)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title.isEmpty() ? QStringLiteral("另存为") : title,
                                        defaultName, qtFilter(filter), nullptr,
                                        // the caller asks about the file it will really write
                                        QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
}

QString QtDialogs::openFileName(const QString &directory, const QString &filter, const QString &title)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title.isEmpty() ? QStringLiteral("打开") : title,
                                        directory, qtFilter(filter), nullptr, QFileDialog::DontUseNativeDialog);
}

} // namespace ui
