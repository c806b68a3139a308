// Capital amounts as finance staff write them.
#include "reports/reminders/ChineseAmount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ChineseAmount, TableOfAmounts)
{
    struct Case {
        double amount;
        const char *text;
    };
    const Case cases[] = {
        {0.00, "零元整"},
        {0.05, "伍分"},
        {0.50, "伍角整"},
        {0.35, "叁角伍分"},
        {1.00, "壹元整"},
        {10.00, "壹拾元整"},
        {15.00, "壹拾伍元整"},
        {100.10, "壹佰元零壹角整"},
        {325.04, "叁佰贰拾伍元零肆分"},
        {1409.50, "壹仟肆佰零玖元伍角整"},
        {1680.32, "壹仟陆佰捌拾元零叁角贰分"},
        {6007.14, "陆仟零柒元壹角肆分"},
        {12345.67, "壹万贰仟叁佰肆拾伍元陆角柒分"},
        {16409.02, "壹万陆仟肆佰零玖元零贰分"},
        {100001.01, "壹拾万零壹元零壹分"},
        {107000.53, "壹拾万柒仟元零伍角叁分"},
        {1000000.00, "壹佰万元整"},
        {10000000.00, "壹仟万元整"},
        {100000000.00, "壹亿元整"},
        {100010000.00, "壹亿零壹万元整"},
        {110000000.00, "壹亿壹仟万元整"},
        {1000000001.00, "壹拾亿零壹元整"},
        {20.005, "贰拾元零壹分"},   // rounded to cents
        {99.999, "壹佰元整"},
    };
    for (const Case &c : cases) {
        // Amounts are rounded to cents first, so 20.005 becomes 20.01. 99.999 rounds up to 100.00,
        // and the carry reaches the 佰 place.
        const std::optional<QString> t = reports::chineseCapitalAmount(c.amount);
        ASSERT_TRUE(t.has_value()) << c.amount;
        EXPECT_EQ(t->toStdString(), std::string(c.text)) << c.amount;
    }
}

TEST(ChineseAmount, RefusesWhatNoNoticeAsksFor)
{
    // Negatives, NaN, infinity and amounts of 1e12 or more give no text. 999999999999.99, the
    // largest two-decimal amount below 1e12, still gives text.
    for (double v : {-0.01, -100.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e12, 5e15})
        EXPECT_FALSE(reports::chineseCapitalAmount(v).has_value()) << v;
    EXPECT_TRUE(reports::chineseCapitalAmount(999999999999.99).has_value());
}
