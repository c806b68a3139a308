#pragma once
// Help texts for the terminal: Chinese characters take two columns there, so columns are aligned by
// display width, not by the number of characters.
#include <QList>
#include <QPair>
#include <QString>

class QCommandLineParser;

namespace ui {

// Why the parser refused the command line, in Chinese (Qt gives it in English).
QString commandLineError(const QCommandLineParser &parser);

// Columns the text takes on a terminal: two for East Asian wide and full-width characters, one else.
int displayWidth(const QString &text);
// `text` followed by blanks up to `width` columns.
QString padToWidth(const QString &text, int width);
// "  option   description" lines, the descriptions starting in one column after the widest option.
QString optionTable(const QList<QPair<QString, QString>> &rows, int indent = 2, int gap = 3);

} // namespace ui
