#pragma once
// What the three report sheets share: the font, the light-blue fill of the header and totals rows,
// and the finish (fonts, totals fill, borders) before the file is saved.
#include <QDate>
#include <QString>

namespace sheet { class Workbook; }
namespace ui { class GridData; }

namespace reports {

class ExportProgress;
struct PrintHeading;

// The widest a sheet column gets (characters); a wider grid column is clamped and its texts wrap.
constexpr double kMaxSheetColumnChars = 60;
// The spreadsheet's default left and right page margins.
constexpr double kSheetSideMarginInches = 0.7;

const QString &reportSheetFont();                    // "微软雅黑"
constexpr quint32 kReportSheetFill = 0x00FFC0C0;     // red 192, green 192, blue 255 as &H00BBGGRR

// Rows 1 to 3: the title merged over every column and centred, the company heading (row 2) and the
// given text (row 3) each merged over columns 1 to 3.
void writeReportTitle(sheet::Workbook &wb, int lastCol, const QString &title, const QString &row3Text);
// "制表日期：" + today + " " in row 3, merged over the last three columns and right-aligned.
void writeReportDateRight(sheet::Workbook &wb, int lastCol, const QDate &today);

// Sheet row 4 = the grid's header row 0 (grid columns 0..lastCol-1 to sheet columns 1..lastCol),
// centred and filled; column widths as setReportColumnWidth gives them; the row as high as the grid's
// header row when that has a height of its own.
void writeReportHeaderRow(sheet::Workbook &wb, const ui::GridData &grid, int lastCol);
// Sheet column c + 1 as wide as grid column c (twips / 110), at most kMaxSheetColumnChars: a clamped
// column wraps the texts of the grid's rows, which start at sheet row firstHeaderRow.
void setReportColumnWidth(sheet::Workbook &wb, const ui::GridData &grid, int c, int firstHeaderRow);

// Printing and reading a report sheet whose header rows are firstHeaderRow to lastHeaderRow, as the
// PDF prints the grid: A4 landscape at a scale that keeps the text readable (reportPrintScale), pages
// across then down, the header rows and the heading's name columns on every page, the title, period
// and date in the page header and "第 &P 页 / 共 &N 页" in the footer; the rows above the figures frozen.
void setReportPageSetup(sheet::Workbook &wb, const ui::GridData &grid, int lastCol, int firstHeaderRow,
                        int lastHeaderRow, const PrintHeading &heading);
// The print scale in percent: 100 when the columns fit the page width, else smaller, but not below
// the PDF's smallest font size relative to its grid font (67 %).
int reportPrintScale(const ui::GridData &grid, int lastCol);
// How many of the sheet's first columns print on the first page at that scale (at least one): a
// title merged over no more than these prints whole on the first page.
int reportFirstPageColumns(const ui::GridData &grid, int lastCol);
// "&L<period>&C&B<title>&B&R制表日期：yyyy-MM-dd" ("&" in the texts doubled).
QString reportSheetHeader(const PrintHeading &heading);

// " 制表单位：…": the company heading of row 2.
QString companyHeading();

// A name or other text cell, kept as text even when it reads as a number ("007", "2024", "12%").
QString sheetText(const QString &text);

// Where a report sheet's grid is: its columns 1..lastCol, its header rows (repeated on every printed
// page and frozen above the figures).
struct ReportSheetArea {
    int lastCol = 0;
    int firstHeaderRow = 4;
    int lastHeaderRow = 4;
};

// Every report sheet leaves through here: sets its print setup (setReportPageSetup), saves it under
// the chosen name, and says once through ui::dialogs() what the file lost (texts cut to a cell's
// limit). Returns the file written; throws sheet::SpreadsheetError when it cannot be.
QString saveReportSheet(sheet::Workbook &wb, const ui::GridData &grid, const ReportSheetArea &area,
                        const PrintHeading &heading, const QString &chosenName, ExportProgress *progress);

// A grid written from sheet row 4 on (the title rows above it), in columns 1..area.lastCol: fills the
// totals row (the grid's last row, sheet row grid.rows() + 3), sets the title font bold, the other rows'
// font to 9 pt down to sheet row grid.rows() + 4, draws borders from row 4 to the totals row, then
// saves it (saveReportSheet).
QString finishReportSheet(sheet::Workbook &wb, const ui::GridData &grid, const ReportSheetArea &area,
                          const PrintHeading &heading, const QString &chosenName, ExportProgress *progress);

// The file an export given the chosen name writes (the name cut at its first dot, plus ".xlsx").
QString exportTargetName(const QString &chosenName);
// A report's success text followed by the file that was written.
QString exportedMessage(const QString &successText, const QString &writtenFile);

} // namespace reports
