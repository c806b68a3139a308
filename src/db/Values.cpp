#include "db/Values.h"

#include <cmath>

namespace db {

double vbVal(const QString &text)
{
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s += c;
    const int n = s.size();
    int i = 0;
    if (i + 1 < n && s.at(i) == QLatin1Char('&')) {
        const QChar p = s.at(i + 1).toUpper();
        int base = p == QLatin1Char('H') ? 16 : p == QLatin1Char('O') ? 8 : 0;
        if (base) {
            i += 2;
            qint64 v = 0;
            while (i < n) {
                bool ok = false;
                const int d = QString(s.at(i)).toInt(&ok, base);
                if (!ok)
                    break;
                v = v * base + d;
                ++i;
            }
            return double(v);
        }
        return 0;
    }
    QString num;
    if (i < n && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        num += s.at(i++);
    bool digits = false;
    while (i < n && s.at(i).isDigit() && s.at(i).unicode() < 128) {
        num += s.at(i++);
        digits = true;
    }
    if (i < n && s.at(i) == QLatin1Char('.')) {
        num += s.at(i++);
        while (i < n && s.at(i).isDigit() && s.at(i).unicode() < 128) {
            num += s.at(i++);
            digits = true;
        }
    }
    if (!digits)
        return 0;
    if (i < n && (s.at(i).toUpper() == QLatin1Char('E') || s.at(i).toUpper() == QLatin1Char('D'))) {
        QString exp = QStringLiteral("e");
        int j = i + 1;
        if (j < n && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
            exp += s.at(j++);
        bool expDigits = false;
        while (j < n && s.at(j).isDigit() && s.at(j).unicode() < 128) {
            exp += s.at(j++);
            expDigits = true;
        }
        if (expDigits)
            num += exp;
    }
    bool ok = false;
    const double v = num.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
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

} // namespace db
