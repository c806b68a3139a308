/*
 * Checks the value helpers: vbVal's Visual Basic Val reading, fixed two- and four-decimal text,
 * dates in each stored form, half-up rounding of typed decimal text, and the Val text and range
 * checks.
 */
#include "db/Sql.h"
#include "db/Values.h"

#include <gtest/gtest.h>

TEST(Values, VbValReadsLikeVisualBasic)
{
    // A comma stops the reading ("1,200" is 1), blanks are skipped ("1 200" is 1200), &H and &O
    // read hex and octal, D works as an exponent, and an overflow such as 1e400 gives 0.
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
    // A value that rounds to zero is written without a minus sign.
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

// Rounding works from the typed digits, not from a double: as a double, 2.675 lies just below
// itself and would round to 2.67. Text that is not one number, or is out of range, gives an empty
// string. A thousands comma is accepted, as in "1,234.565".
TEST(Values, TypedDecimalsRoundHalfUpFromTheirDigits)
{
    const struct {
        const char *typed;
        int decimals;
        const char *rounded;
    } cases[] = {{"2.675", 2, "2.68"},     {"1.005", 2, "1.01"},    {"1.115", 2, "1.12"},    {"-2.675", 2, "-2.68"},
                 {"0.125", 2, "0.13"},     {"2.674999", 2, "2.67"}, {"9.995", 2, "10.00"},   {"-0.004", 2, "0.00"},
                 {" 12 ", 2, "12.00"},     {"+7", 2, "7.00"},       {".5", 0, "1"},          {"1,234.565", 2, "1234.57"},
                 {"1.00005", 4, "1.0001"}, {"2.5e1", 4, "25.0000"}, {"1e-3", 2, "0.00"},     {"5e-3", 2, "0.01"},
                 {"0012.3", 1, "12.3"},    {"abc", 2, ""},          {"", 2, ""},             {"1.2.3", 2, ""},
                 {"12a", 2, ""},           {"1e999", 2, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(db::roundedDecimalText(QString::fromUtf8(c.typed), c.decimals), QString::fromUtf8(c.rounded)) << c.typed;
}

TEST(Values, ValTextAndRangeSeeWhatValTurnsIntoZero)
{
    // vbValText returns the digits Val reads, with blanks dropped and the rest cut off, and gives
    // empty text when Val reads nothing.
    EXPECT_EQ(db::vbValText(QStringLiteral("12户")), QStringLiteral("12"));
    EXPECT_EQ(db::vbValText(QStringLiteral(" 1 200.5元")), QStringLiteral("1200.5"));
    EXPECT_EQ(db::vbValText(QStringLiteral("abc")), QString());
    EXPECT_EQ(db::vbVal(QStringLiteral("1e999")), 0.0);   // Val's own reading, kept
    // vbValInRange refuses what Val would silently turn into 0, such as 1e999. The limit is
    // inclusive, so 2147483647 passes, and "abc" passes because it reads as 0.
    EXPECT_FALSE(db::vbValInRange(QStringLiteral("1e999"), 1e300));
    EXPECT_FALSE(db::vbValInRange(QStringLiteral("-3e9"), 2147483647.0));
    EXPECT_TRUE(db::vbValInRange(QStringLiteral("2147483647户"), 2147483647.0));
    EXPECT_TRUE(db::vbValInRange(QStringLiteral("abc"), 1));
}
