/*
 * Checks how readCellText sorts typed cell input into a number, a text or nothing. Signed
 * decimals, with exponents and surrounding spaces, become numbers, and a trailing percent gives a
 * fraction plus a percent format. Anything else stays text exactly as written, a leading
 * apostrophe forces text and is removed, and CR LF becomes LF.
 */
#include "spreadsheet/CellText.h"

#include <gtest/gtest.h>

using sheet::CellContent;
using sheet::readCellText;

TEST(CellText, NumbersAsASpreadsheetReadsTypedInput)
{
    // Each case pairs typed text with the number it must give and the format it implies: "85.05%"
    // becomes 0.8505 and keeps its two decimals as "0.00%", "5%" gives "0%", and plain numbers
    // imply no format.
    const struct {
        const char *in;
        double value;
        const char *impliedFormat;
    } cases[] = {
        {"12.50", 12.5, ""}, {"-3", -3, ""}, {"0012", 12, ""}, {"+4", 4, ""}, {".5", 0.5, ""}, {"5.", 5, ""},
        {" 7 ", 7, ""}, {"1.5E3", 1500, ""}, {"2e-2", 0.02, ""}, {"-0.00", 0, ""},
        {"85.05%", 0.8505, "0.00%"}, {"5%", 0.05, "0%"},
    };
    for (const auto &c : cases) {
        const CellContent r = readCellText(QString::fromUtf8(c.in));
        EXPECT_EQ(r.kind, CellContent::Number) << c.in;
        EXPECT_DOUBLE_EQ(r.number, c.value) << c.in;
        EXPECT_EQ(r.impliedFormat, QString::fromUtf8(c.impliedFormat)) << c.in;
    }
    // A typed "-0" must be stored as positive zero; EXPECT_DOUBLE_EQ above would accept either
    // sign, so the sign bit is checked on its own.
    EXPECT_FALSE(std::signbit(readCellText(QStringLiteral("-0")).number));
}

TEST(CellText, TextsThatAreNoNumberStayAsWritten)
{
    const char *cases[] = {"1,234.5", "2.5,3", "12户", "abc", "-", ".", "1.2.3", "1e", "inf", "nan", "0x10",
                           "(12)", "¥12", "１２", "1 2", "2024-01-31", "合计", " 制表单位：青岚湾物业", "  "};
    for (const char *c : cases) {
        const CellContent r = readCellText(QString::fromUtf8(c));
        EXPECT_EQ(r.kind, CellContent::Text) << c;
        EXPECT_EQ(r.text, QString::fromUtf8(c)) << c;
    }
    // An exponent that overflows a double stays text instead of becoming infinity.
    EXPECT_EQ(readCellText(QStringLiteral("1e999")).kind, CellContent::Text);
}

TEST(CellText, EmptyApostropheAndLineBreaks)
{
    EXPECT_EQ(readCellText(QString()).kind, CellContent::Empty);
    EXPECT_EQ(readCellText(QStringLiteral("'")).kind, CellContent::Empty);

    const CellContent code = readCellText(QStringLiteral("'0012"));
    EXPECT_EQ(code.kind, CellContent::Text);
    EXPECT_EQ(code.text, QStringLiteral("0012"));
    EXPECT_EQ(readCellText(QStringLiteral("''x")).text, QStringLiteral("'x"));
    EXPECT_EQ(readCellText(QStringLiteral("'2024-01-31")).text, QStringLiteral("2024-01-31"));

    EXPECT_EQ(readCellText(QStringLiteral("物业费\r\n收缴率(年)")).text, QStringLiteral("物业费\n收缴率(年)"));
}
