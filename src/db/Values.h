#pragma once
#include <QString>
#include <QVariant>

namespace db {

// The numeric reading of a text as Visual Basic's Val does it: blanks, tabs and line feeds are
// skipped anywhere, reading stops at the first character that cannot continue a number
// ("1,200" -> 1, "1 200" -> 1200, "12户" -> 12, "abc" -> 0); &H and &O prefixes read hex and octal.
double vbVal(const QString &text);

// The number text Val reads ("12户" -> "12", "1 200.5" -> "1200.5", "1e999" -> "1e999"); empty when none.
QString vbValText(const QString &text);
// Whether the number Val reads is finite and within +-limit (Val itself gives 0 for what overflows).
bool vbValInRange(const QString &text, double limit);

// A typed decimal number ("2.675", "-1.005", "1e3", "1,234.5", blanks around) rounded half away from zero to
// `decimals` places from its own digits, never through a binary double: "2.675" -> "2.68". Empty
// when the text is no decimal number.
QString roundedDecimalText(const QString &typed, int decimals);

// Fixed-decimal texts: "0.00" and "0.0000" formats.
QString format2(double v);
QString format4(double v);

// The number in a cell text, as a report reads its own cells back ("" -> 0).
double cellNumber(const QString &text);

// A code as read from the database without the blanks a char(n) column pads it with ("001       ",
// "D1        "). The server ignores them when it compares; a code shown, put into a "code name" entry,
// split from one, compared here or stored again is used without them.
QString trimmedCode(const QString &code);
QString trimmedCode(const QVariant &code);

} // namespace db
