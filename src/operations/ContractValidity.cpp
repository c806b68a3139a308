/*
 * Sorts a contract end date into one of three labelled colours and maps a label back to its
 * colour; the label texts are shared, so both functions must keep the same three strings.
 */
#include "operations/ContractValidity.h"

namespace operations {

namespace {
const QRgb kExpired = qRgb(255, 128, 128);
const QRgb kSoon = qRgb(255, 255, 128);
const QRgb kRunning = qRgb(128, 255, 128);
}

Validity ContractValidity(const QDate &endDate, const QDate &today)
{
    if (today > endDate)
        return {QStringLiteral("已到期"), kExpired};
    // Whole-month distance between the two months: an end date in the third month after today's
    // month gives 3 and counts as running even if only days remain, while 0, 1 or 2 are "soon".
    const int m = (endDate.year() * 12 + endDate.month()) - (today.year() * 12 + today.month());
    if (m >= 3)
        return {QStringLiteral("未到期"), kRunning};
    return {QStringLiteral("3个月内到期"), kSoon};
}

QRgb validityColor(const QString &text)
{
    if (text == QStringLiteral("已到期"))
        return kExpired;
    if (text == QStringLiteral("3个月内到期"))
        return kSoon;
    if (text == QStringLiteral("未到期"))
        return kRunning;
    return 0;
}

} // namespace operations
