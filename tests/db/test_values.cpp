#include "db/Sql.h"
#include "db/Values.h"

#include <gtest/gtest.h>

TEST(Values, VbValReadsLikeVisualBasic)
{
    const struct { const char *text; double value; } cases[] = {
        {"1,200", 1},  {"1 200", 1200}, {"12户", 12},    {"abc", 0},     {"", 0},        {"  -3.5e2x", -350},
        {".5", 0.5},   {"&H1F", 31},    {"&O17", 15},    {"1.2.3", 1.2}, {"+7", 7},      {"1e", 1},
        {" 1 2 . 5 ", 12.5}, {"-.5", -0.5}, {"1e400", 0}, {"2.5D2", 250}, {"12345678901234567890123456789012345678901", 1.2345678901234568e40},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(db::vbVal(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(Values, FixedDecimals)
{
    EXPECT_EQ(db::format2(850.5), QStringLiteral("850.50"));
    EXPECT_EQ(db::format2(-0.001), QStringLiteral("0.00"));
    EXPECT_EQ(db::format4(12), QStringLiteral("12.0000"));
}

TEST(Values, DatesReadInEveryStoredForm)
{
    const QDate d(2024, 8, 5);
    for (const char *text : {"2024-08-05", "2024-8-5", "2024-08-05 13:01:02", "2024-8-5 0:00:00", "2024/8/5", "2024-08-05T13:01:02"})
        EXPECT_EQ(db::toDate(QString::fromUtf8(text)), d) << text;
    EXPECT_FALSE(db::toDate(QVariant()).isValid());
    EXPECT_FALSE(db::toDate(QStringLiteral("不是日期")).isValid());
}
