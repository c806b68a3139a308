#pragma once
// Inside the workbook: what Workbook collects before it is saved (Impl, one style per cell) and the
// limits it checks. Shared by Workbook.cpp (collecting) and WorkbookWriter.cpp (writing through
// libxlsxwriter); not for use outside src/spreadsheet.
#include "spreadsheet/CellText.h"
#include "spreadsheet/Workbook.h"

#include <xlsxwriter.h>

#include <map>
#include <tuple>
#include <vector>

namespace sheet {

inline constexpr int kMaxRow = LXW_ROW_MAX;
inline constexpr int kMaxCol = LXW_COL_MAX;
inline constexpr double kMaxColumnWidth = 255;
inline constexpr double kMaxFontSize = 409;
inline constexpr double kMaxRowHeight = 409;
inline constexpr int kMaxSheetNameLength = 31;
inline constexpr int kMaxCellChars = 32767;   // characters a cell may hold
inline constexpr int kMaxHeaderChars = 255;   // a page header or footer, codes included

// Everything a cell can carry besides its value. Settings of overlapping ranges land here per
// cell, so one cell can have a fill, a border, a number format and a font at once.
struct Style {
    HAlign align = HAlign::General;
    QString numFormat;
    int fillRgb = -1;        // -1: no fill
    QString fontName;
    bool bold = false;
    double fontSize = 0;     // 0: the default size
    bool border = false;
    bool wrap = false;
};

struct Cell {
    CellContent content;
    Style style;
};

// The formatting a cell is written with: its style, completed by what its value implies.
using FormatKey = std::tuple<int, QString, int, QString, bool, double, bool, bool>;

inline FormatKey formatKey(const Cell &cell)
{
    const Style &s = cell.style;
    const QString numFormat = s.numFormat.isEmpty() ? cell.content.impliedFormat : s.numFormat;
    // A text with a line break is shown on several lines, as its author meant.
    const bool wrap = s.wrap || (cell.content.kind == CellContent::Text && cell.content.text.contains(QLatin1Char('\n')));
    return FormatKey(int(s.align), numFormat, s.fillRgb, s.fontName, s.bold, s.fontSize, s.border, wrap);
}

inline bool isDefault(const FormatKey &k)
{
    return k == FormatKey(int(HAlign::General), QString(), -1, QString(), false, 0.0, false, false);
}

inline quint64 cellKey(int row, int col)
{
    return (quint64(row) << 16) | quint64(col);
}

inline Range checkedRange(Range r)
{
    if (r.row1 > r.row2)
        std::swap(r.row1, r.row2);
    if (r.col1 > r.col2)
        std::swap(r.col1, r.col2);
    if (r.row1 < 1 || r.row2 > kMaxRow || r.col1 < 1 || r.col2 > kMaxCol)
        throw SpreadsheetError(QStringLiteral("单元格区域超出工作表范围：(%1, %2) - (%3, %4)")
                                   .arg(r.row1).arg(r.col1).arg(r.row2).arg(r.col2));
    return r;
}

inline bool contains(const Range &r, int row, int col)
{
    return row >= r.row1 && row <= r.row2 && col >= r.col1 && col <= r.col2;
}

inline bool overlaps(const Range &a, const Range &b)
{
    return a.row1 <= b.row2 && b.row1 <= a.row2 && a.col1 <= b.col2 && b.col1 <= a.col2;
}

inline void checkSheetName(const QString &name)
{
    if (name.isEmpty())
        throw SpreadsheetError(QStringLiteral("工作表名称不能为空"));
    // Counted in characters, CJK included, as the spreadsheet counts them.
    if (name.toUcs4().size() > kMaxSheetNameLength)
        throw SpreadsheetError(QStringLiteral("工作表名称超过31个字符：") + name);
    for (const QChar ch : QStringLiteral("[]:*?/\\")) {
        if (name.contains(ch))
            throw SpreadsheetError(QStringLiteral("工作表名称含有不允许的字符 ") + ch + QStringLiteral("：") + name);
    }
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        throw SpreadsheetError(QStringLiteral("工作表名称不能以单引号开始或结束：") + name);
}

// One save (WorkbookWriter.cpp).
class Writer;

struct Workbook::Impl {
    QString sheetName;
    std::map<quint64, Cell> cells;   // ordered: rows, then columns
    std::vector<Range> merges;
    std::map<int, double> widths;
    std::map<int, double> heights;
    bool landscapeA4 = false;
    int fitWide = -1, fitHigh = 0;   // -1: not fitted
    int repeatFirst = 0, repeatLast = 0;
    int repeatColFirst = 0, repeatColLast = 0;
    int printScale = 0;              // percent; 0: not set
    bool printAcross = false;
    QString header, footer;
    int freezeRow = 0, freezeCol = 0;
    int cutCells = 0;                // texts cut to the cell's limit

    // the chart sheet
    struct FormulaCell {
        QString formula;
        CellContent value;
    };
    QString chartSheetName;
    std::map<quint64, CellContent> chartCells;
    std::map<quint64, FormulaCell> chartFormulas;
    std::map<int, double> chartWidths;
    std::map<quint64, QString> chartFormats;
    std::vector<Chart> charts;
    Range chartPrintArea{0, 0, 0, 0};   // row1 0: the whole sheet

    // A text longer than a cell may hold keeps its beginning and shows that it was cut.
    CellContent fitted(CellContent content)
    {
        if (content.kind == CellContent::Text && content.text.size() > kMaxCellChars) {
            int keep = kMaxCellChars - int(Workbook::cutMark().size());
            if (content.text.at(keep - 1).isHighSurrogate())
                --keep;
            content.text = content.text.left(keep) + Workbook::cutMark();
            ++cutCells;
        }
        return content;
    }

    template <typename F>
    void apply(const Range &range, F &&change)
    {
        const Range r = checkedRange(range);
        for (int row = r.row1; row <= r.row2; ++row)
            for (int col = r.col1; col <= r.col2; ++col)
                change(cells[cellKey(row, col)].style);
    }

    // Writes the whole workbook through the writer (WorkbookWriter.cpp).
    void write(Writer &w) const;
    void writeChartSheet(Writer &w) const;
};

} // namespace sheet
