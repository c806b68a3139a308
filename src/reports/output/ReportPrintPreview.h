#pragma once
// The print preview of a report grid: A4 landscape pages as ReportPrint.h paints them, printed from
// the preview's own print button.
#include "reports/output/ReportPrint.h"

#include <QPrintPreviewDialog>

#include <memory>

class QPrinter;

namespace reports {

namespace detail {
struct PrinterHolder {
    PrinterHolder();
    ~PrinterHolder();
    std::unique_ptr<QPrinter> ownedPrinter;
};
} // namespace detail

// Owns its printer and a copy of the grid, so the window may run again while the preview is open.
class ReportPrintPreview : private detail::PrinterHolder, public QPrintPreviewDialog {
public:
    ReportPrintPreview(const ui::GridData &grid, const PrintHeading &heading, QWidget *parent = nullptr);
    ~ReportPrintPreview() override;

    QPrinter *reportPrinter() const { return ownedPrinter.get(); }
    // Pages painted by the last paint request (the preview asks when it opens and on every change).
    int paintedPages() const { return m_paintedPages; }

private:
    ui::GridData m_grid;
    PrintHeading m_heading;
    int m_paintedPages = 0;
};

} // namespace reports
