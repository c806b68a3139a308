#pragma once
// How a text handed to a cell is stored: empty, as a number, or as text.
//
// A text reads as a number when, after blanks (U+0020) at either end are dropped, it is plain
// decimal notation: an optional sign, digits with at most one decimal point ("12", "12.50", "-3",
// ".5", "5.", "0012"), an optional exponent ("1.5E3"), and optionally a trailing "%" (the value is
// divided by 100 and shown as a percentage, as a spreadsheet does with typed input).
// Not numbers, kept as text: grouping separators ("1,234.5" — unit-price lists such as "2.5,3" use
// the comma too, and reading them as one number would lose what was typed), currency signs,
// parentheses, "inf"/"nan", hexadecimal, full-width digits, anything with other characters.
// Dates are not recognised: a text such as "2024-01-31" stays text.
// A leading apostrophe stores the rest as text without the apostrophe. Line breaks are stored as LF.
#include <QString>

namespace sheet {

struct CellContent {
    enum Kind { Empty, Number, Text };
    Kind kind = Empty;
    double number = 0;
    QString text;
    QString impliedFormat;   // "0%" / "0.00%" for a percentage, else empty
};

CellContent readCellText(const QString &value);

// A text that a spreadsheet program opening a CSV or taking a paste would turn into a formula: it
// begins, after any blanks (U+0020, U+3000, no-break space), with "=", "+", "-", "@" or their
// full-width forms (a Chinese input method types those), or with a tab or a carriage return. A text
// that reads as a number (a negative amount) is not one. Such a text is written with a leading
// apostrophe.
bool startsLikeFormula(const QString &text);

} // namespace sheet
