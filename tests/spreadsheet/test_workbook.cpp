/*
 * Saves workbooks through Workbook and checks what a separate reader finds in the file.
 * testing_support::readWorkbook returns a JSON object describing sheets, cells (value, type,
 * format, alignment, wrap, fill, font and border), merges, column widths, hidden columns, page
 * setup and row heights, and the tests compare its fields with what was set. Other tests cover the
 * name a file is saved under, failed saves that must leave existing files and folders untouched,
 * and settings the workbook refuses with SpreadsheetError.
 */
#include "FileSizeLimit.h"
#include "XlsxReadBack.h"
#include "spreadsheet/Workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using sheet::HAlign;
using sheet::Range;
using sheet::SpreadsheetError;
using sheet::Workbook;

namespace {

// What openpyxl reads from the file: sheets, cells (value, type, format, align, wrap, fill, font,
// border), merges, custom widths and hidden columns.
QJsonObject readBack(const QString &file)
{
    return testing_support::readWorkbook(file);
}

// Returns the cell's JSON object by its A1-style name, or an empty object when the reader listed
// no such cell, in which case every field reads as null.
QJsonObject cell(const QJsonObject &sheet, const char *name)
{
    return sheet.value(QStringLiteral("cells")).toObject().value(QLatin1String(name)).toObject();
}

// Turns a JSON array into a string list; a value that is not an array gives an empty list.
QStringList strings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &x : v.toArray())
        out << x.toString();
    return out;
}

// The border the reader reports for a cell with a thin line on each of its four sides.
const QStringList kThinAround = {QStringLiteral("thin"), QStringLiteral("thin"), QStringLiteral("thin"),
                                 QStringLiteral("thin")};

} // namespace

TEST(Workbook, WritesValuesMergesAndFormatsThatAReaderSees)
{
    QTemporaryDir dir;
    Workbook wb(QStringLiteral("项目运营分析台账"));
    // title row: merged, centred, bold font
    wb.mergeCells({1, 1, 1, 5});
    // Alignment is set before the value and the font after it, showing that writing a value
    // neither loses nor blocks formatting on the cell.
    wb.setHorizontalAlignment({1, 1, 1, 5}, HAlign::Center);
    wb.setCell(1, 1, QStringLiteral("项 目 运 营 分 析 台 账"));
    wb.setFontName({1, 1, 1, 5}, QStringLiteral("微软雅黑"));
    wb.setFontBold({1, 1, 1, 5}, true);
    // numbers and texts
    const char *values[] = {"12.50", "-3", "0012", "'0012", "1,234.5", "'2024-01-31", "85.05%"};
    // Row 2 holds typed texts that must come out as numbers or texts: a leading apostrophe is
    // removed, grouping commas stay text, and a percent becomes a fraction with a percent format.
    for (int c = 0; c < 7; ++c)
        wb.setCell(2, c + 1, QString::fromUtf8(values[c]));
    // number formats, also on an empty cell
    wb.setNumberFormat({3, 1, 3, 2}, QStringLiteral("#0.00"));
    wb.setHorizontalAlignment({3, 1, 3, 2}, HAlign::Right);
    wb.setCell(3, 1, QStringLiteral("1234.50"));
    wb.setCell(3, 2, QString());
    wb.setNumberFormat(Range::cell(3, 3), QStringLiteral("#0.0000"));
    wb.setCell(3, 3, QStringLiteral("12.3456"));
    // fills given as &H00BBGGRR; one cell with fill, border, number format and font at once
    wb.setInteriorColor({4, 1, 4, 2}, 0x00FFC0C0u);
    wb.setInteriorColor(Range::cell(4, 3), 0x008080FFu);
    // Black, with every colour byte zero, is still a fill and must appear as FF000000.
    wb.setInteriorColor(Range::cell(4, 4), 0x00000000u);
    wb.setNumberFormat(Range::cell(4, 1), QStringLiteral("#0.00"));
    // Font size 9 covers rows 2 to 5, so A2 reads 9 while A6, outside the range, reads the default
    // 11.
    wb.setFontSize({2, 1, 5, 5}, 9);
    wb.setCell(4, 1, QStringLiteral("7"));
    // borders over a block that holds a merged range; the second value of the range is dropped
    wb.setCell(5, 1, QStringLiteral("小计"));
    wb.setCell(5, 2, QStringLiteral("dropped"));
    // Merging after B5 holds a value drops that value; only the top-left cell of the merged range
    // keeps its content.
    wb.mergeCells({5, 1, 5, 2});
    // The block of rows 4 and 5, columns 1 to 3, contains the whole merge A5:B5, so every cell of
    // it, B5 included, gets a thin border on each side.
    wb.setBorders({4, 1, 5, 3});
    // widths in characters; 0 hides
    wb.setColumnWidth(1, 2800 / 110.0);
    // Width 0 makes the reader list column B as hidden.
    wb.setColumnWidth(2, 0);
    wb.setCell(6, 1, QStringLiteral("物业费\r\n收缴率(年)"));
    wb.setCell(6, 2, QStringLiteral("long text"));
    // A6 gets no wrap setting yet must read back wrapped, since its text holds a line break; B6
    // wraps only because it is asked to.
    wb.setWrapText(Range::cell(6, 2), true);
    // a merged range whose cells differ: only the right part is bordered
    wb.mergeCells({7, 1, 7, 3});
    wb.setCell(7, 1, QStringLiteral("12.5"));
    // The border covers only B7:C7 of the merge A7:C7, so A7 stays without a full border while B7
    // and C7 get one.
    wb.setBorders({7, 2, 7, 3});

    const QString saved = wb.saveAs(dir.filePath(QStringLiteral("ledger.xls")));
    // Saving as ledger.xls writes ledger.xlsx and returns that name.
    EXPECT_EQ(saved, dir.filePath(QStringLiteral("ledger.xlsx")));
    const QJsonObject s = readBack(saved);

    EXPECT_EQ(strings(s.value(QStringLiteral("sheets"))), QStringList{QStringLiteral("项目运营分析台账")});
    // Merges come back in A1 notation: the ranges of rows 1, 5 and 7 set above.
    EXPECT_EQ(strings(s.value(QStringLiteral("merges"))), (QStringList{QStringLiteral("A1:E1"), QStringLiteral("A5:B5"), QStringLiteral("A7:C7")}));

    const QJsonObject a1 = cell(s, "A1");
    EXPECT_EQ(a1.value(QStringLiteral("value")).toString(), QStringLiteral("项 目 运 营 分 析 台 账"));
    EXPECT_EQ(a1.value(QStringLiteral("align")).toString(), QStringLiteral("center"));
    EXPECT_EQ(a1.value(QStringLiteral("font")).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("微软雅黑"));
    EXPECT_TRUE(a1.value(QStringLiteral("font")).toObject().value(QStringLiteral("bold")).toBool());

    // numbers are numbers, texts are texts
    const struct { const char *cell; const char *type; QJsonValue value; } expected[] = {
        {"A2", "n", 12.5}, {"B2", "n", -3}, {"C2", "n", 12}, {"D2", "s", QStringLiteral("0012")},
        {"E2", "s", QStringLiteral("1,234.5")}, {"F2", "s", QStringLiteral("2024-01-31")}, {"G2", "n", 0.8505},
        {"A3", "n", 1234.5}, {"C3", "n", 12.3456}, {"A4", "n", 7}, {"A5", "s", QStringLiteral("小计")},
    };
    for (const auto &e : expected) {
        const QJsonObject c = cell(s, e.cell);
        EXPECT_EQ(c.value(QStringLiteral("type")).toString(), QLatin1String(e.type)) << e.cell;
        // Numbers are compared within a tolerance and texts exactly, so 0.8505 from "85.05%" need
        // not match to the last bit.
        if (e.value.isDouble())
            EXPECT_NEAR(c.value(QStringLiteral("value")).toDouble(), e.value.toDouble(), 1e-12) << e.cell;
        else
            EXPECT_EQ(c.value(QStringLiteral("value")), e.value) << e.cell;
    }
    EXPECT_EQ(cell(s, "G2").value(QStringLiteral("format")).toString(), QStringLiteral("0.00%"));
    EXPECT_TRUE(cell(s, "B5").value(QStringLiteral("value")).isNull());

    EXPECT_EQ(cell(s, "A3").value(QStringLiteral("format")).toString(), QStringLiteral("#0.00"));
    EXPECT_EQ(cell(s, "A3").value(QStringLiteral("align")).toString(), QStringLiteral("right"));
    const QJsonObject b3 = cell(s, "B3");   // empty, but formatted
    EXPECT_TRUE(b3.value(QStringLiteral("value")).isNull());
    EXPECT_EQ(b3.value(QStringLiteral("format")).toString(), QStringLiteral("#0.00"));
    EXPECT_EQ(cell(s, "C3").value(QStringLiteral("format")).toString(), QStringLiteral("#0.0000"));

    // &H00FFC0C0 is red 192, green 192, blue 255
    EXPECT_EQ(cell(s, "A4").value(QStringLiteral("fill")).toString(), QStringLiteral("FFC0C0FF"));
    EXPECT_EQ(cell(s, "B4").value(QStringLiteral("fill")).toString(), QStringLiteral("FFC0C0FF"));
    // &H008080FF read as BBGGRR is blue 80, green 80, red FF, so the reader sees ARGB FFFF8080.
    EXPECT_EQ(cell(s, "C4").value(QStringLiteral("fill")).toString(), QStringLiteral("FFFF8080"));
    EXPECT_EQ(cell(s, "D4").value(QStringLiteral("fill")).toString(), QStringLiteral("FF000000"));
    EXPECT_TRUE(cell(s, "A3").value(QStringLiteral("fill")).isNull());

    const QJsonObject a4 = cell(s, "A4");   // every setting that covered it
    EXPECT_EQ(a4.value(QStringLiteral("format")).toString(), QStringLiteral("#0.00"));
    EXPECT_EQ(a4.value(QStringLiteral("font")).toObject().value(QStringLiteral("size")).toDouble(), 9.0);
    EXPECT_EQ(strings(a4.value(QStringLiteral("border"))), kThinAround);
    for (const char *name : {"B4", "C4", "A5", "B5", "C5"})
        EXPECT_EQ(strings(cell(s, name).value(QStringLiteral("border"))), kThinAround) << name;
    // A3 lies outside the bordered block of rows 4 and 5, so it has no full border.
    EXPECT_NE(strings(cell(s, "A3").value(QStringLiteral("border"))), kThinAround);
    EXPECT_EQ(cell(s, "A7").value(QStringLiteral("value")).toDouble(), 12.5);
    EXPECT_NE(strings(cell(s, "A7").value(QStringLiteral("border"))), kThinAround);
    EXPECT_EQ(strings(cell(s, "B7").value(QStringLiteral("border"))), kThinAround);
    EXPECT_EQ(strings(cell(s, "C7").value(QStringLiteral("border"))), kThinAround);
    EXPECT_EQ(cell(s, "A2").value(QStringLiteral("font")).toObject().value(QStringLiteral("size")).toDouble(), 9.0);
    EXPECT_EQ(cell(s, "A6").value(QStringLiteral("font")).toObject().value(QStringLiteral("size")).toDouble(), 11.0);

    // a width in characters is stored in whole pixels plus the font's padding (5 pixels of a 7-pixel digit)
    const QJsonObject widths = s.value(QStringLiteral("widths")).toObject();
    EXPECT_NEAR(widths.value(QStringLiteral("A")).toDouble(), 2800 / 110.0 + 5 / 7.0, 1 / 7.0);
    EXPECT_TRUE(strings(s.value(QStringLiteral("hidden"))).contains(QStringLiteral("B")));

    EXPECT_EQ(cell(s, "A6").value(QStringLiteral("value")).toString(), QStringLiteral("物业费\n收缴率(年)"));
    EXPECT_TRUE(cell(s, "A6").value(QStringLiteral("wrap")).toBool());
    EXPECT_TRUE(cell(s, "B6").value(QStringLiteral("wrap")).toBool());
    // A5 holds no line break and has no wrap setting, so it must not wrap.
    EXPECT_FALSE(cell(s, "A5").value(QStringLiteral("wrap")).toBool());
}

TEST(Workbook, PageSetupFrozenPanesAndRowHeightsReachTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.xlsx"));

    // without a page setup a reader sees none: the checks below could fail
    Workbook plain;
    plain.setCell(1, 1, QStringLiteral("x"));
    const QJsonObject none = readBack(plain.saveAs(file)).value(QStringLiteral("page")).toObject();
    EXPECT_NE(none.value(QStringLiteral("orientation")).toString(), QStringLiteral("landscape"));
    EXPECT_FALSE(none.value(QStringLiteral("fitToPage")).toBool());
    EXPECT_TRUE(none.value(QStringLiteral("printTitleRows")).isNull());
    EXPECT_TRUE(none.value(QStringLiteral("freeze")).isNull());

    Workbook wb;
    for (int r = 1; r <= 40; ++r)
        wb.setCell(r, 1, QString::number(r));
    wb.setRowHeight(4, 30);
    wb.setLandscapeA4();
    // One page wide, and 0 for the height, which leaves the page count downward unlimited.
    wb.setFitToPages(1, 0);
    wb.setRepeatRows(4, 5);
    // Freezing at row 6, column 1 makes A6 the first unfrozen cell, so rows 1 to 5 stay in view.
    wb.freezePanes(6, 1);
    const QJsonObject back = readBack(wb.saveAs(file));
    const QJsonObject page = back.value(QStringLiteral("page")).toObject();
    EXPECT_EQ(page.value(QStringLiteral("orientation")).toString(), QStringLiteral("landscape"));
    EXPECT_EQ(page.value(QStringLiteral("paperSize")).toInt(), 9);   // A4
    EXPECT_TRUE(page.value(QStringLiteral("fitToPage")).toBool());
    EXPECT_EQ(page.value(QStringLiteral("fitToWidth")).toInt(-1), 1);
    EXPECT_EQ(page.value(QStringLiteral("fitToHeight")).toInt(-1), 0);
    EXPECT_EQ(page.value(QStringLiteral("printTitleRows")).toString(), QStringLiteral("$4:$5"));
    EXPECT_EQ(page.value(QStringLiteral("freeze")).toString(), QStringLiteral("A6"));
    const QJsonObject heights = back.value(QStringLiteral("rowHeights")).toObject();
    EXPECT_DOUBLE_EQ(heights.value(QStringLiteral("4")).toDouble(), 30.0);
    // Only row 4 got a height, so row 5 must not be written with one.
    EXPECT_FALSE(heights.contains(QStringLiteral("5")));
}

TEST(Workbook, TargetNameCutsTheFileNameAtItsFirstDot)
{
    // Only the file name is cut at its first dot before .xlsx is added: "台账.2024.01.xls" becomes
    // "台账.xlsx", while a dot in a folder name such as "my.reports" is kept.
    const struct { const char *chosen, *target; } cases[] = {
        {"/home/u/台账.xls", "/home/u/台账.xlsx"},
        {"/home/u/台账.xlsx", "/home/u/台账.xlsx"},
        {"/home/u/台账", "/home/u/台账.xlsx"},
        {"/home/u/台账.2024.01.xls", "/home/u/台账.xlsx"},
        {"/home/u/my.reports/台账.xls", "/home/u/my.reports/台账.xlsx"},
        {"/home/u/my.reports/台账", "/home/u/my.reports/台账.xlsx"},
        {"台账.xls", "台账.xlsx"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Workbook::targetName(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.target)) << c.chosen;
}

TEST(Workbook, SavesUnderTheTargetNameAndKeepsDotsOfFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("exports.2024")));
    Workbook wb;
    wb.setCell(1, 1, QStringLiteral("1"));
    const QString saved = wb.saveAs(dir.filePath(QStringLiteral("exports.2024/明细表.a.xls")));
    EXPECT_EQ(saved, dir.filePath(QStringLiteral("exports.2024/明细表.xlsx")));
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(cell(readBack(saved), "A1").value(QStringLiteral("value")).toDouble(), 1.0);
    // No file named after the folder's first dot may appear, which would mean the folder part had
    // been cut.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("exports.xlsx"))));
}

TEST(Workbook, AFileThatCannotBeWrittenThrows)
{
    QTemporaryDir dir;
    Workbook wb;
    wb.setCell(1, 1, QStringLiteral("x"));
    // A missing folder, a folder with the target's name, a name that is only an extension, and an
    // empty name all throw.
    EXPECT_THROW(wb.saveAs(dir.filePath(QStringLiteral("missing-folder/a.xls"))), SpreadsheetError);
    // a folder in the way of the file
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.xlsx")));
    EXPECT_THROW(wb.saveAs(dir.filePath(QStringLiteral("taken.xls"))), SpreadsheetError);
    EXPECT_THROW(wb.saveAs(dir.filePath(QStringLiteral(".xls"))), SpreadsheetError);
    EXPECT_THROW(wb.saveAs(QString()), SpreadsheetError);
    // nothing half-written or temporary is left beside the folder in the way
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("taken.xlsx")});
}

TEST(Workbook, AFailedSaveLeavesTheFileItWouldReplaceAsItWas)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("list_all.xlsx"));
    const QByteArray previous = "the export of last month";
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(previous);
    }
    // The existing file is set to owner read-write and group read only, so the later successful
    // replace can be checked to keep exactly these permissions.
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    const QFileDevice::Permissions restricted = QFileInfo(target).permissions();
    Workbook wb;
    for (int r = 1; r <= 200; ++r)
        wb.setCell(r, 1, QStringLiteral("第%1行的文字").arg(r));
    const auto entries = [&dir] {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };

    {
        // the disk fills up half-way through the file
        testing_support::FileSizeLimit limit(1024);
        // The limit holds only inside this block, so the retry below runs without it.
        ASSERT_TRUE(limit.active());
        // list_all.v2.xls is cut at its first dot, so the failing save targets the existing
        // list_all.xlsx.
        EXPECT_THROW(wb.saveAs(dir.filePath(QStringLiteral("list_all.v2.xls"))), SpreadsheetError);
    }
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), previous);
    f.close();
    // Only the old file remains; no unfinished output is left in the folder.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("list_all.xlsx")});

    // the same save with room to spare replaces it whole, keeping who may read it
    EXPECT_EQ(wb.saveAs(dir.filePath(QStringLiteral("list_all.v2.xls"))), target);
    EXPECT_EQ(cell(readBack(target), "A200").value(QStringLiteral("value")).toString(), QStringLiteral("第200行的文字"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("list_all.xlsx")});
    EXPECT_EQ(QFileInfo(target).permissions(), restricted);

    // a new file gets the permissions any new file gets here, not those of a private temporary file
    QFile plain(dir.filePath(QStringLiteral("plain.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString fresh = wb.saveAs(dir.filePath(QStringLiteral("fresh.xlsx")));
    // A fresh file must get the same permissions as a file created plainly with QFile in the same
    // folder under the same umask.
    EXPECT_EQ(QFileInfo(fresh).permissions(), QFileInfo(plain.fileName()).permissions());
}

TEST(Workbook, RefusesBadSheetNamesRangesAndSettings)
{
    Workbook wb;
    const QString name31 = QString(31, QChar(0x8868));   // 31 CJK characters
    EXPECT_NO_THROW(wb.setSheetName(name31));
    // 31 characters are accepted and 32 refused; an empty name, a slash and a name wrapped in
    // apostrophes are refused as well.
    EXPECT_THROW(wb.setSheetName(name31 + QChar(0x8868)), SpreadsheetError);
    EXPECT_THROW(wb.setSheetName(QString()), SpreadsheetError);
    EXPECT_THROW(wb.setSheetName(QStringLiteral("a/b")), SpreadsheetError);
    EXPECT_THROW(wb.setSheetName(QStringLiteral("'a'")), SpreadsheetError);

    EXPECT_THROW(wb.setCell(0, 1, QStringLiteral("x")), SpreadsheetError);
    // Column 16385 and row 1048577 are each one past the last column and row accepted, and row 0
    // is refused too.
    EXPECT_THROW(wb.setCell(1, 16385, QStringLiteral("x")), SpreadsheetError);
    EXPECT_THROW(wb.setBorders({1, 1, 1048577, 1}), SpreadsheetError);
    EXPECT_THROW(wb.setColumnWidth(1, -1), SpreadsheetError);
    EXPECT_THROW(wb.setColumnWidth(1, 256), SpreadsheetError);
    // A colour value whose top byte is not zero is refused, as is a font size of 0.
    EXPECT_THROW(wb.setInteriorColor(Range::cell(1, 1), 0x80000005u), SpreadsheetError);
    EXPECT_THROW(wb.setFontSize(Range::cell(1, 1), 0), SpreadsheetError);
    // Height 410 is above the accepted range, and row 0 is refused.
    EXPECT_THROW(wb.setRowHeight(1, 410), SpreadsheetError);
    EXPECT_THROW(wb.setRowHeight(0, 20), SpreadsheetError);
    EXPECT_THROW(wb.setRepeatRows(0, 2), SpreadsheetError);
    EXPECT_THROW(wb.freezePanes(1, 0), SpreadsheetError);
    // A negative page count is refused, while 0 for one dimension is accepted.
    EXPECT_THROW(wb.setFitToPages(-1, 0), SpreadsheetError);

    wb.mergeCells({1, 1, 2, 3});
    // Merging the same range twice is accepted; a range that overlaps an existing merge without
    // equalling it throws.
    EXPECT_NO_THROW(wb.mergeCells({1, 1, 2, 3}));
    EXPECT_THROW(wb.mergeCells({2, 3, 4, 4}), SpreadsheetError);
}
