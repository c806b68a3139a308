#include "db/Values.h"

#include <QRegularExpression>

#include <charconv>
#include <string>
#include <cmath>

namespace db {

namespace {
bool isValBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The decimal number Val reads from position i on, as ASCII ("-1200.5", "1e3"); false when no digit.
bool collectDecimal(const QChar *p, int n, int i, std::string &num)
{
    auto skipBlanks = [&] {
        while (i < n && isValBlank(p[i]))
            ++i;
    };
    auto asciiDigit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
    num.reserve(32);
    auto put = [&](char c) { num.push_back(c); };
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
    if (!digits)
        return false;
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
    return true;
}
} // namespace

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

    skipBlanks();
    if (i + 1 < n && p[i] == QLatin1Char('&')) {
        ++i;
        skipBlanks();
        const QChar prefix = i < n ? p[i].toUpper() : QChar();
        const int base = prefix == QLatin1Char('H') ? 16 : prefix == QLatin1Char('O') ? 8 : 0;
        if (!base)
            return 0;
        ++i;
        qint64 v = 0;
        for (;; ++i) {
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
    if (!collectDecimal(p, n, i, num))
        return 0;
    double v = 0;
    const auto r = std::from_chars(num.data(), num.data() + num.size(), v);
    if (r.ec != std::errc())
        return 0;
    return std::isfinite(v) ? v : 0;
}

QString vbValText(const QString &text)
{
    const QChar *p = text.constData();
    const int n = int(text.size());
    int i = 0;
    while (i < n && isValBlank(p[i]))
        ++i;
    if (i + 1 < n && p[i] == QLatin1Char('&'))
        return QString::number(vbVal(text), 'f', 0);
    std::string num;
    if (!collectDecimal(p, n, i, num))
        return QString();
    return QString::fromLatin1(num.data(), qsizetype(num.size()));
}

bool vbValInRange(const QString &text, double limit)
{
    const QString t = vbValText(text);
    if (t.isEmpty())
        return true; // reads as 0
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) && std::fabs(v) <= limit;
}

QString roundedDecimalText(const QString &typed, int decimals)
{
    // sign, digits and point, exponent: taken apart as text so that 2.675 stays 2.675
    // thousands separators as the C locale reads them ("1,234.5")
    const QString t = QString(typed).remove(QLatin1Char(',')).trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        negative = t.at(i++) == QLatin1Char('-');
    QString digits;
    int point = -1;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.unicode() >= '0' && c.unicode() <= '9')
            digits += c;
        else if (c == QLatin1Char('.') && point < 0)
            point = int(digits.size());
        else
            break;
    }
    if (digits.isEmpty())
        return QString();
    if (point < 0)
        point = int(digits.size());
    if (i < t.size()) {
        if (t.at(i).toLower() != QLatin1Char('e'))
            return QString();
        bool ok = false;
        const int exponent = t.mid(i + 1).toInt(&ok);
        if (!ok || exponent > 400 || exponent < -400)
            return QString();
        point += exponent;
    }
    // digits with the point at `point`: pad so that the point lies within, then cut after `decimals`
    while (point < 1) {
        digits.prepend(QLatin1Char('0'));
        ++point;
    }
    while (digits.size() < point + decimals + 1)
        digits += QLatin1Char('0');
    const bool up = digits.at(point + decimals).unicode() >= '5';
    digits.truncate(point + decimals);
    if (up) {
        int k = int(digits.size()) - 1;
        for (; k >= 0 && digits.at(k) == QLatin1Char('9'); --k)
            digits[k] = QLatin1Char('0');
        if (k < 0) {
            digits.prepend(QLatin1Char('1'));
            ++point;
        } else {
            digits[k] = QChar(digits.at(k).unicode() + 1);
        }
    }
    QString whole = digits.left(point);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    QString out = whole;
    if (decimals > 0)
        out += QLatin1Char('.') + digits.mid(point);
    if (negative && out.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        out.prepend(QLatin1Char('-'));
    return out;
}

QString format2(double v)
{
    QString s = QString::number(v, 'f', 2);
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
    while (end > 0 && code.at(end - 1) == QLatin1Char(' '))
        --end;
    return code.left(end);
}

QString trimmedCode(const QVariant &code)
{
    return trimmedCode(code.toString());
}

} // namespace db
