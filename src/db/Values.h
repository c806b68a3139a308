#pragma once
#include <QString>
#include <QVariant>

namespace db {

// The numeric reading of a text as Visual Basic's Val does it: blanks, tabs and line feeds are
// skipped anywhere, reading stops at the first character that cannot continue a number
// ("1,200" -> 1, "1 200" -> 1200, "12户" -> 12, "abc" -> 0); &H and &O prefixes read hex and octal.
double vbVal(const QString &text);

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
