#pragma once
// A report's chart, read from the figures a grid holds (no statement is run): plain data that the
// chart window draws and the export turns into native spreadsheet charts. Each report builds its own
// (XxxChart.* in its folder) from the pieces below.
// Each value remembers where it came from in the grid, so that a spreadsheet chart can refer to
// the cell that holds it.
#include "ui/GridData.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

namespace reports {

struct GridCell {
    int row = -1, col = -1;
    bool operator==(const GridCell &o) const { return row == o.row && col == o.col; }
};

// How a series' values are obtained from the grid.
struct ChartSeries {
    enum class Source {
        Cells,   // value i is the number in cells[i]
        Ratio,   // every value is 100 × numerator ÷ denominator (0 when the denominator is 0)
        Count,   // value i counts the rows countFirstRow..countLastRow whose countColumn matches criteria[i]
    };
    QString name;
    QVector<double> values;   // one per category
    Source source = Source::Cells;
    QVector<GridCell> cells;
    GridCell numerator, denominator;
    int countColumn = -1, countFirstRow = -1, countLastRow = -1;
    // A criterion is the cell text itself, or "*" + a text the cell must end with.
    QStringList criteria;
    quint32 rgb = 0;          // 0xRRGGBB
    bool line = false;        // drawn as a line over the bars
    // True where the grid's cell is blank (a rate with nothing billed): there is no figure, and the
    // chart leaves the value out instead of drawing it as 0. Empty when every value is a figure.
    QVector<bool> missing;
    bool isMissing(int i) const { return i >= 0 && i < missing.size() && missing.at(i); }
};

struct ChartPanel {
    QString title;
    QString valueTitle;               // the value axis
    bool stacked = false;
    bool percent = false;             // values are percentages
    QStringList categories;
    QVector<GridCell> categoryCells;  // the cell naming each category; empty when the names are fixed
    QVector<ChartSeries> series;
    // Many categories: the bars lie across, one line per category with its whole name, and the
    // chart grows downwards (the window scrolls it) instead of squeezing the names.
    bool horizontal = false;
};

// From this many categories on, a panel's bars lie across (ChartPanel::horizontal).
constexpr int kHorizontalChartFrom = 16;

// The extent of what a panel draws: the lowest and highest value, or for stacked bars the lowest
// sum of the negative parts and the highest sum of the positive parts of a category; 0 is always
// inside. Missing values count for nothing.
struct ChartRange {
    double low = 0, high = 0;
};
ChartRange chartValueRange(const ChartPanel &panel);

// The names on the category axis, one per category and all different (an axis drops repeats). Bars
// across show the whole category text; upright bars the name without its "(state)" suffix, which
// their tooltip shows.
QStringList chartCategoryLabels(const ChartPanel &panel);

struct ReportChart {
    QString title;
    QVector<ChartPanel> panels;
    bool isEmpty() const;
};

// The text shown when the pointer rests on a value: category, series and figure.
QString chartValueText(const ChartPanel &panel, int series, int category);

// A series named and coloured, its values to be added from cells.
ChartSeries chartCellSeries(const QString &name, quint32 rgb);
// Adds the number in the grid's cell (row, col) as the series' next value; a blank cell is missing
// (no figure) when blankIsMissing.
void addChartCell(ChartSeries &s, const ui::GridData &grid, int row, int col, bool blankIsMissing = false);
// Long lists of categories lie across so that every name shows whole.
void chooseChartOrientation(ChartPanel &panel);
// Value i counts the rows first..last whose column col matches criteria[i] (see ChartSeries::criteria).
ChartSeries chartCountSeries(const QString &name, const ui::GridData &grid, int col, int first, int last,
                             const QStringList &criteria, quint32 rgb);
// "青岚湾花园(在管)" -> "在管"
QString chartProjectState(const QString &projectText);

} // namespace reports
