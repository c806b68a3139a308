#include "operations/ContractValidity.h"

#include "PrintQt.h"

#include <gtest/gtest.h>

namespace {

struct ValidityCase {
    const char *today;
    const char *end;
    const char *text;
    QRgb color;
};

const QRgb kRed = qRgb(255, 128, 128);
const QRgb kYellow = qRgb(255, 255, 128);
const QRgb kGreen = qRgb(128, 255, 128);

QDate day(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

} // namespace

TEST(ContractValidity, MonthBoundariesDecideDaysAreIgnored)
{
    const ValidityCase cases[] = {
        {"2024-05-15", "2024-05-15", "3个月内到期", kYellow}, // ends today: not yet expired
        {"2024-05-15", "2024-05-14", "已到期", kRed},         // ended yesterday
        {"2024-01-31", "2024-04-01", "未到期", kGreen},       // three boundaries, two months and a day
        {"2024-01-01", "2024-03-31", "3个月内到期", kYellow}, // almost three months, two boundaries
        {"2023-11-30", "2024-02-01", "未到期", kGreen},       // across the year end: 3 boundaries
        {"2023-12-31", "2024-02-29", "3个月内到期", kYellow}, // across the year end: 2 boundaries
        {"2024-12-01", "2024-11-30", "已到期", kRed},
        {"2023-10-15", "2025-01-01", "未到期", kGreen},
    };
    for (const ValidityCase &c : cases) {
        const operations::Validity v = operations::ContractValidity(day(c.end), day(c.today));
        EXPECT_EQ(v.text, QString::fromUtf8(c.text)) << c.today << " -> " << c.end;
        EXPECT_EQ(v.color, c.color) << c.today << " -> " << c.end;
        EXPECT_EQ(operations::validityColor(v.text), c.color);
    }
    EXPECT_EQ(operations::validityColor(QStringLiteral("有效")), QRgb(0));
    EXPECT_EQ(operations::validityColor(QString()), QRgb(0));
}
