#include "reports/reminders/ChineseAmount.h"

#include <cmath>

namespace reports {

namespace {
const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
const QString kSmallUnits[4] = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
const QString kGroupUnits[3] = {QString(), QStringLiteral("万"), QStringLiteral("亿")};

QChar digit(int d)
{
    return kDigits.at(d);
}

// The yuan part (> 0), digit by digit from the highest: zeros between written digits are one 零;
// a group unit (万, 亿) ends the zeros before it, so 107,000 is 壹拾万柒仟 and 100,001 壹拾万零壹.
QString yuanText(long long yuan)
{
    const QString digits = QString::number(yuan);
    const int n = int(digits.size());
    QString out;
    bool zero = false;
    for (int i = 0; i < n; ++i) {
        const int p = n - 1 - i;   // position: 0 = units
        const int d = digits.at(i).digitValue();
        if (d == 0) {
            zero = !out.isEmpty();
        } else {
            if (zero)
                out += digit(0);
            out += digit(d);
            out += kSmallUnits[p % 4];
            zero = false;
        }
        if (p > 0 && p % 4 == 0) {
            // the group ending here has a digit other than 0
            const int from = qMax(0, i - 3);
            if (digits.mid(from, i - from + 1).toLongLong() != 0) {
                out += kGroupUnits[p / 4];
                zero = false;
            }
        }
    }
    return out;
}
} // namespace

std::optional<QString> chineseCapitalAmount(double amount)
{
    if (!std::isfinite(amount) || amount < 0)
        return std::nullopt;
    const long long cents = std::llround(amount * 100);
    if (cents < 0 || cents >= 100000000000000LL)   // a trillion yuan
        return std::nullopt;
    const long long yuan = cents / 100;
    const int jiao = int(cents / 10 % 10);
    const int fen = int(cents % 10);
    if (cents == 0)
        return QStringLiteral("零元整");

    QString out;
    if (yuan > 0)
        out = yuanText(yuan) + QStringLiteral("元");
    if (jiao == 0 && fen == 0)
        return out + QStringLiteral("整");
    if (yuan > 0 && (jiao == 0 || yuan % 10 == 0))
        out += digit(0);
    if (jiao > 0)
        out += digit(jiao) + QStringLiteral("角");
    if (fen > 0)
        out += digit(fen) + QStringLiteral("分");
    else
        out += QStringLiteral("整");
    return out;
}

} // namespace reports
