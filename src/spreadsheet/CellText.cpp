/*
 * Decides how a text value goes into a spreadsheet cell. readCellText turns a plain decimal or
 * percentage into a number and keeps everything else as text, with a leading apostrophe forcing
 * text. startsLikeFormula tells whether a text would be read as a formula, and uses readCellText
 * to let signed numbers through.
 */
#include "spreadsheet/CellText.h"

#include <QRegularExpression>

#include <cmath>

namespace sheet {

namespace {
QString normaliseLineBreaks(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

CellContent asText(const QString &s)
{
    CellContent c;
    // An empty string yields a default CellContent, with no text set.
    if (s.isEmpty())
        return c;
    c.kind = CellContent::Text;
    c.text = normaliseLineBreaks(s);
    return c;
}
} // namespace

CellContent readCellText(const QString &value)
{
    // The apostrophe is dropped, so "'007" is stored as the text 007.
    if (value.startsWith(QLatin1Char('\'')))
        return asText(value.mid(1));

    // ASCII digits only: \d would also take full-width and other scripts' digits.
    static const QRegularExpression number(
        QStringLiteral("^ *([+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?)(%?) *$"));
    // For " 12.5% " the match gives 12.5 and %, which becomes 0.125 with format 0.00%; "50%"
    // becomes 0.5 with format 0%.
    const QRegularExpressionMatch m = number.match(value);
    if (!m.hasMatch())
        return asText(value);

    bool ok = false;
    double v = m.captured(1).toDouble(&ok);
    // A value too large for a double, such as 1e400, stays as text.
    if (!ok || !std::isfinite(v))
        return asText(value);

    if (v == 0)
        v = 0;   // no "-0" in the sheet
    CellContent c;
    c.kind = CellContent::Number;
    if (!m.captured(2).isEmpty()) {
        v /= 100.0;
        c.impliedFormat = m.captured(1).contains(QLatin1Char('.')) ? QStringLiteral("0.00%") : QStringLiteral("0%");
    }
    c.number = v;
    return c;
}

bool startsLikeFormula(const QString &text)
{
    // Only the first non-blank character decides, and an empty or all-blank text is not a formula.
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case u' ': case 0x3000: case 0x00A0:
            continue;   // blanks before the mark do not stop a spreadsheet from reading it
        case u'=': case u'+': case u'-': case u'@': case u'\t': case u'\r':
        case 0xFF1D: case 0xFF0B: case 0xFF0D: case 0xFF20:   // ＝ ＋ － ＠
            // A mark that still reads as a number, as in "-5" or "+3.2", is no formula; "-A1",
            // "=SUM(A1)" and "\t5" are.
            return readCellText(text).kind != CellContent::Number;
        default:
            return false;
        }
    }
    return false;
}

} // namespace sheet
