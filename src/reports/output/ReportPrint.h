#pragma once
// A report grid on printed pages (A4 landscape), without widgets: the print preview and the PDF of
// the command-line tool paint the same pages.
//
// Every page carries the report title, the run's period or cut-off and the date, the grid's fixed
// header rows and "第 x 页 / 共 y 页". A grid wider than the page is scaled down to the page width as
// long as its text stays readable (kMinPrintFontPoints); a wider one keeps that size and is split
// into column bands, each band repeating the grid's first columns (the names). Pages go across the
// bands first, then down the rows, so a row's continuation is on the next page.
#include "ui/GridData.h"

#include <QDate>
#include <QPageLayout>
#include <QString>
#include <QVector>

#include <stdexcept>

class QPagedPaintDevice;
class QPainter;

namespace reports {

struct PrintHeading {
    QString title;        // the report title, e.g. "项 目 运 营 分 析 台 账"
    QString period;       // the run's period or cut-off; empty when the report has none
    QDate date;           // the date printed as "制表日期：yyyy-MM-dd"
    int repeatCols = 1;   // the first columns repeated on every column band (serial number and names)
};

// Font sizes in points: the grid's own, and the smallest it is scaled down to.
constexpr double kPrintGridFontPoints = 9;
constexpr double kMinPrintFontPoints = 6;

// A4 landscape with 10 mm margins.
QPageLayout reportPageLayout();

// How a grid falls onto pages.
struct PrintPlan {
    double scale = 1;                 // grid size on paper / grid size at its design size, at most 1
    QVector<QVector<int>> bands;      // the visible columns of each column band, repeated ones first
    QVector<QPair<int, int>> rows;    // the first and last data row of each row block
    // Each grid row's height in points at the design size: its own, or more where a text has to wrap
    // to stay readable within its cell.
    QVector<double> rowHeights;
    double rowHeight(const ui::GridData &g, int r) const;
    int pageCount() const { return int(bands.size() * rows.size()); }
    // The band and row block of page `page` (0-based): across the bands first.
    int bandOf(int page) const { return page % int(bands.size()); }
    int rowBlockOf(int page) const { return page / int(bands.size()); }
};

// The height the heading and the page number take from every page, in points.
double printHeadingPoints();

// Plans the pages of `grid` for a printable area of the given size in points (1/72 inch).
// `headingPoints` is the room the heading and the page number take from the height.
PrintPlan planPrintPages(const ui::GridData &grid, const QSizeF &areaPoints, double headingPoints, int repeatCols);

// Paints every page of the grid on the device (already set to reportPageLayout()).
// Returns the number of pages painted.
int paintReportPages(QPagedPaintDevice &device, const ui::GridData &grid, const PrintHeading &heading);

// Writes the pages as a PDF file, whole or not at all; returns the file written.
// Throws PrintError when it cannot.
QString writeReportPdf(const ui::GridData &grid, const PrintHeading &heading, const QString &path);
// The same on the pages the user set up in the print dialog.
QString writeReportPdf(const ui::GridData &grid, const PrintHeading &heading, const QString &path, const QPageLayout &layout);

class PrintError : public std::runtime_error {
public:
    explicit PrintError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The printed page number text, "第 x 页 / 共 y 页".
QString pageNumberText(int page, int pages);

} // namespace reports
