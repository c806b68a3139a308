#include "reports/output/ReportPrintPreview.h"

#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QPrinter>

namespace reports {

detail::PrinterHolder::PrinterHolder() : ownedPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    ownedPrinter->setPageLayout(reportPageLayout());
}

detail::PrinterHolder::~PrinterHolder() = default;

ReportPrintPreview::ReportPrintPreview(const ui::GridData &grid, const PrintHeading &heading, QWidget *parent)
    : QPrintPreviewDialog(ownedPrinter.get(), parent), m_grid(grid), m_heading(heading)
{
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("打印预览 - ") + heading.title);
    connect(this, &QPrintPreviewDialog::paintRequested, this, ui::guarded([this](QPrinter *p) {
                // a PDF file chosen in the print dialog is written as every file is (temporary file,
                // renamed whole; a link replaced, not followed), not by the printer
                if (p->outputFormat() == QPrinter::PdfFormat && !p->outputFileName().isEmpty()) {
                    try {
                        writeReportPdf(m_grid, m_heading, p->outputFileName(), p->pageLayout());
                    } catch (const PrintError &e) {
                        ui::dialogs().message(e.message(), QStringLiteral("系统提示"), ui::Icon::Warning);
                    }
                    return;
                }
                m_paintedPages = paintReportPages(*p, m_grid, m_heading);
            }));
}

ReportPrintPreview::~ReportPrintPreview() = default;

} // namespace reports
