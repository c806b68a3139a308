/*
 * Measures text in terminal columns and pads it, so that help tables line up when they contain
 * Chinese. displayWidth counts two columns for wide characters and none for control characters and
 * combining marks. padToWidth and optionTable build on that count. commandLineError turns
 * QCommandLineParser's English refusals into Chinese messages.
 */
#include "ui/ConsoleText.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace ui {

namespace {
// The wide ranges of Unicode's East Asian Width property that a Chinese help text can meet.
bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF)
        || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF)
        || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
        || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F)
        || (c >= 0x20000 && c <= 0x3FFFD);
}
} // namespace

int displayWidth(const QString &text)
{
    int width = 0;
    for (const char32_t c : text.toUcs4()) {
        // For example, "ab中" counts 1 + 1 + 2 = 4 columns.
        if (c < 0x20 || (c >= 0x300 && c <= 0x36F) || c == 0x200B)
            continue;   // control characters and combining marks take no column
        width += isWide(c) ? 2 : 1;
    }
    return width;
}

QString padToWidth(const QString &text, int width)
{
    // qMax keeps the padding from going negative, so text already wider than width comes back
    // unchanged.
    return text + QString(qMax(0, width - displayWidth(text)), QLatin1Char(' '));
}

QString optionTable(const QList<QPair<QString, QString>> &rows, int indent, int gap)
{
    int widest = 0;
    for (const auto &r : rows)
        widest = qMax(widest, displayWidth(r.first));
    QString out;
    const QString margin(indent, QLatin1Char(' '));
    for (const auto &r : rows) {
        const QStringList lines = r.second.split(QLatin1Char('\n'));
        // For example, with options "-h" and "--help" and gap 3, every description starts 9
        // columns after the margin. Continuation lines are indented to the same column.
        out += margin + padToWidth(r.first, widest + gap) + lines.value(0) + QLatin1Char('\n');
        for (int i = 1; i < lines.size(); ++i)
            out += margin + QString(widest + gap, QLatin1Char(' ')) + lines.at(i) + QLatin1Char('\n');
    }
    return out;
}

QString commandLineError(const QCommandLineParser &parser)
{
    QStringList unknown;
    for (const QString &name : parser.unknownOptionNames())
        unknown << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    if (!unknown.isEmpty())
        return QStringLiteral("未知的选项：") + unknown.join(QStringLiteral("、")) + QStringLiteral("（--help 列出全部选项）");
    // the parser's other refusals name the option in its own words
    static const QRegularExpression missing(QStringLiteral("^Missing value after '(.*)'\\.$"));
    static const QRegularExpression unexpected(QStringLiteral("^Unexpected value after '(.*)'\\.$"));
    const QString text = parser.errorText();
    // The patterns match Qt's English wording; any other refusal falls to the generic message with
    // Qt's text.
    if (const QRegularExpressionMatch m = missing.match(text); m.hasMatch())
        return QStringLiteral("选项 ") + m.captured(1) + QStringLiteral(" 缺少值");
    if (const QRegularExpressionMatch m = unexpected.match(text); m.hasMatch())
        return QStringLiteral("选项 ") + m.captured(1) + QStringLiteral(" 不接受值");
    return QStringLiteral("命令行无效：") + text;
}

} // namespace ui
