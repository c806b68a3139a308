#pragma once
// A one-sheet workbook written to an .xlsx file, with the operations the report exports
// use: cell values, merges, alignments, number formats, column widths, row heights, fills, fonts,
// borders, and the page setup and frozen panes.
// Rows and columns are numbered from 1. Settings apply to a rectangle of cells and may be given in
// any order before saveAs(); the file is complete when saveAs() returns.
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <stdexcept>

namespace sheet {

class SpreadsheetError : public std::runtime_error {
public:
    explicit SpreadsheetError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

enum class HAlign { General, Left, Center, Right };   // -4108 centre, -4152 right

struct Range {
    int row1, col1, row2, col2;
    static Range cell(int r, int c) { return {r, c, r, c}; }
};

// A native chart of the chart sheet. Ranges are formulas such as "='Sheet1'!$B$5:$B$9" (see
// rangeFormula); a series whose categories are empty uses 1, 2, 3...
struct ChartSeries {
    QString name;
    QString categories;
    QString values;
    quint32 rgb = 0xFFFFFFFFu;   // 0xRRGGBB; the default is the reader's own colour
    // What the ranges hold now, stored in the chart for readers that draw without recalculating.
    // Needed where a range holds formulas: the writer would store 0 for each of their cells.
    // Empty: the writer reads the cells. A NaN is a point without a figure (a gap, not 0).
    QVector<double> cachedValues = {};
    QStringList cachedCategories = {};
};

struct Chart {
    enum class Kind { Column, StackedColumn, Line };   // Line: a line per series, markers on its points
    Kind kind = Kind::Column;
    QString title;
    QString valueAxisTitle;
    QString valueFormat;              // number format of the value axis, e.g. "0%"; empty: from the cells
    QVector<ChartSeries> series;      // columns, side by side or stacked
    int row = 1, col = 1;             // top-left cell of the chart on the sheet
    int width = 720, height = 400;    // pixels
};

class Workbook {
public:
    explicit Workbook(const QString &sheetName = QStringLiteral("Sheet1"));
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    void setSheetName(const QString &name);
    QString sheetName() const;
    // A text that reads as a number is stored as a number; a leading apostrophe stores the rest as text.
    // What "reads as a number" means is in spreadsheet/CellText.h. "" leaves the cell empty; a text with a
    // line break is shown wrapped. A text longer than a cell may hold (32,767 characters) is cut and
    // ends with cutMark(); warnings() then says so.
    void setCell(int row, int col, const QString &value);
    // The merged cell shows the top-left value (values set in its other cells are dropped); every cell
    // of the range keeps its own formats. Merging the same range again does nothing; a range that
    // overlaps another merged range throws SpreadsheetError.
    void mergeCells(const Range &r);
    void setHorizontalAlignment(const Range &r, HAlign a);
    void setNumberFormat(const Range &r, const QString &format);   // "#0.00", "#0.0000"
    void setColumnWidth(int col, double characters);                // 0 to 255; 0 hides the column
    void setInteriorColor(const Range &r, quint32 bgr);             // &H00BBGGRR as the callers give it
    void setFontName(const Range &r, const QString &name);
    void setFontBold(const Range &r, bool bold);
    void setFontSize(const Range &r, double points);
    void setBorders(const Range &r);                                // thin continuous line on every edge
    void setWrapText(const Range &r, bool wrap);
    void setRowHeight(int row, double points);                      // 0 to 409

    // Printing: A4 landscape, so many pages wide and high (0 = as many as it takes), and rows first
    // to last printed at the top of every page.
    void setLandscapeA4();
    void setFitToPages(int wide, int high);
    void setRepeatRows(int first, int last);
    // Columns first to last printed at the left of every page.
    void setRepeatColumns(int first, int last);
    // Printed at this size (10 to 400 percent) instead of fitted to pages.
    void setPrintScale(int percent);
    // Pages go across the sheet first, then down.
    void setPrintAcross();
    // Page header and footer in the spreadsheet's codes ("&L", "&C", "&R", "&P" page, "&N" pages);
    // an empty text leaves it out. A literal "&" in a text is written with headerText().
    void setHeaderFooter(const QString &header, const QString &footer);
    static QString headerText(const QString &text);
    // Rows above `row` and columns left of `col` stay in view while the rest scrolls.
    void freezePanes(int row, int col);

    // A second sheet holding native charts and the cells they read (formulas into the first sheet).
    // Its cells and charts are written after the first sheet; calling it again renames it.
    void addChartSheet(const QString &name);
    // A cell of the chart sheet, read as setCell reads it.
    void setChartSheetCell(int row, int col, const QString &value);
    // A formula cell of the chart sheet ("=..."), with the value it gives now (read as setCell reads it),
    // which readers show until they recalculate.
    void setChartSheetFormula(int row, int col, const QString &formula, const QString &value);
    void setChartSheetColumnWidth(int col, double characters);
    void setChartSheetNumberFormat(const Range &r, const QString &format);
    // What the chart sheet prints (fitted to one landscape page); by default the whole sheet.
    void setChartSheetPrintArea(const Range &r);
    void addChart(const Chart &chart);
    // "='name'!$A$1:$B$2" (one cell: "='name'!$A$1"); a quote in the name is doubled.
    static QString rangeFormula(const QString &sheetName, const Range &r);

    // Writes the file under targetName(chosenName) and returns that name; an existing file is replaced
    // only by a complete workbook, under the rules of spreadsheet/OutputFile.h (mode from the umask or
    // of the file replaced, a link replaced and not followed, a write-protected file refused). Throws SpreadsheetError when the file cannot be written (an existing
    // file stays as it was, no partial or temporary file is left behind) or the name has nothing before
    // its first dot. Cells, ranges and settings outside the sheet's limits
    // throw SpreadsheetError when they are given.
    QString saveAs(const QString &chosenName);

    // The chosen name cut before the first "." of its file name (folders untouched) plus ".xlsx".
    static QString targetName(const QString &chosenName);

    // What the file written lost that its reader should know (texts cut to a cell's limit), one
    // sentence per kind.
    QStringList warnings() const;
    static const QString &cutMark();   // "…（已截断）"

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace sheet
