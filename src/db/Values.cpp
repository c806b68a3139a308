/*
 * Turns texts from cells and the database into numbers and back. vbVal gathers the characters of a
 * number into an ASCII buffer and converts them once with std::from_chars; cellNumber reads a
 * report cell through it. The two format functions print fixed decimals and never show a negative
 * zero, and trimmedCode removes only trailing spaces.
 */
#include "db/Values.h"

#include <charconv>
#include <string>
#include <cmath>

namespace db {

double vbVal(const QString &text)
{
    // Reports read every cell back through here, so the number is collected into a small ASCII
    // buffer and converted once, locale-independently.
    const QChar *p = text.constData();
    const int n = int(text.size());
    int i = 0;
    auto skipBlanks = [&] {
        while (i < n && (p[i] == QLatin1Char(' ') || p[i] == QLatin1Char('\t') || p[i] == QLatin1Char('\n')
                         || p[i] == QLatin1Char('\r')))
            ++i;
    };
    auto asciiDigit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };

    skipBlanks();
    // A lone "&" has no room for a prefix and falls through to the decimal path, which finds no
    // digit and gives 0.
    if (i + 1 < n && p[i] == QLatin1Char('&')) {
        ++i;
        skipBlanks();
        const QChar prefix = i < n ? p[i].toUpper() : QChar();
        // Any other prefix, such as "&X1", gives 0 at once.
        const int base = prefix == QLatin1Char('H') ? 16 : prefix == QLatin1Char('O') ? 8 : 0;
        if (!base)
            return 0;
        ++i;
        qint64 v = 0;
        for (;; ++i) {
            // Blanks are skipped between digits here too, so "&H 1 F" reads as 1*16 + 15 = 31;
            // reading stops at the first digit too large for the base, as in "&O8".
            skipBlanks();
            if (i >= n)
                break;
            const ushort u = p[i].toUpper().unicode();
            int d = -1;
            if (u >= '0' && u <= '9')
                d = u - '0';
            else if (u >= 'A' && u <= 'F')
                d = u - 'A' + 10;
            if (d < 0 || d >= base)
                break;
            v = v * base + d;
        }
        return double(v);
    }

    std::string num;
    num.reserve(32);
    auto put = [&](char c) { num.push_back(c); };
    // Only one sign is read, and only before the first digit. A '+' is dropped because
    // std::from_chars does not accept a leading plus; blanks after the sign are skipped, so "- 5"
    // reads -5.
    if (i < n && (p[i] == QLatin1Char('+') || p[i] == QLatin1Char('-'))) {
        if (p[i] == QLatin1Char('-'))
            put('-');
        ++i;
    }
    bool digits = false;
    for (skipBlanks(); i < n && asciiDigit(p[i]); ++i, skipBlanks()) {
        put(char(p[i].unicode()));
        digits = true;
    }
    if (i < n && p[i] == QLatin1Char('.')) {
        put('.');
        for (++i, skipBlanks(); i < n && asciiDigit(p[i]); ++i, skipBlanks()) {
            put(char(p[i].unicode()));
            digits = true;
        }
    }
    // Text without a digit before or after the point, such as "-" or ".", gives 0 without calling
    // from_chars.
    if (!digits)
        return 0;
    // D is taken as an exponent letter, like E. An exponent is written only when a digit follows
    // its optional sign, so "12E" and "12E+" both read 12.
    if (i < n && (p[i].toUpper() == QLatin1Char('E') || p[i].toUpper() == QLatin1Char('D'))) {
        int j = i + 1;
        auto skipAt = [&](int k) {
            while (k < n && (p[k] == QLatin1Char(' ') || p[k] == QLatin1Char('\t') || p[k] == QLatin1Char('\n')
                             || p[k] == QLatin1Char('\r')))
                ++k;
            return k;
        };
        j = skipAt(j);
        char expSign = 0;
        if (j < n && (p[j] == QLatin1Char('+') || p[j] == QLatin1Char('-')))
            expSign = char(p[j++].unicode());
        j = skipAt(j);
        if (j < n && asciiDigit(p[j])) {
            put('e');
            if (expSign == '-')
                put('-');
            for (; j < n && asciiDigit(p[j]); j = skipAt(j + 1))
                put(char(p[j].unicode()));
        }
    }
    double v = 0;
    const auto r = std::from_chars(num.data(), num.data() + num.size(), v);
    // A value out of range, such as "1E999", makes from_chars report an error, and then 0 is
    // returned instead of a result.
    if (r.ec != std::errc())
        return 0;
    return std::isfinite(v) ? v : 0;
}

QString format2(double v)
{
    QString s = QString::number(v, 'f', 2);
    // A small negative value such as -0.001 rounds to "-0.00", which is shown as "0.00".
    return s == QLatin1String("-0.00") ? QStringLiteral("0.00") : s;
}

QString format4(double v)
{
    QString s = QString::number(v, 'f', 4);
    return s == QLatin1String("-0.0000") ? QStringLiteral("0.0000") : s;
}

double cellNumber(const QString &text)
{
    return vbVal(text);
}

QString trimmedCode(const QString &code)
{
    qsizetype end = code.size();
    // Only trailing spaces are removed; leading blanks and tabs are kept, so "001   " becomes
    // "001".
    while (end > 0 && code.at(end - 1) == QLatin1Char(' '))
        --end;
    return code.left(end);
}

QString trimmedCode(const QVariant &code)
{
    return trimmedCode(code.toString());
}

} // namespace db
