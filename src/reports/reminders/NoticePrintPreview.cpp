/*
 * Shows a print preview of reminder notices on a high-resolution printer set to the reminder page
 * layout. The printer comes from detail::NoticePrinterHolder, whose constructor runs before the
 * dialog's and so gives the dialog a ready pointer. When the print dialog targets a PDF file,
 * writeNoticesPdf writes the notices and any PrintError becomes a warning; otherwise paintNotices
 * paints them and the page count is kept.
 */
#include "reports/reminders/NoticePrintPreview.h"

#include "reports/output/ReportPrint.h"
#include "reports/reminders/ReminderPrint.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QPrinter>

namespace reports {

detail::NoticePrinterHolder::NoticePrinterHolder() : noticePrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    noticePrinter->setPageLayout(reminderPageLayout());
}

detail::NoticePrinterHolder::~NoticePrinterHolder() = default;

NoticePrintPreview::NoticePrintPreview(const QVector<ReminderNotice> &notices, const NoticeIssue &issue, QWidget *parent)
    : QPrintPreviewDialog(noticePrinter.get(), parent), m_notices(notices), m_issue(issue)
{
    setObjectName(QStringLiteral("NoticePreview"));
    setWindowTitle(QStringLiteral("打印预览 - 催缴通知单"));
    connect(this, &QPrintPreviewDialog::paintRequested, this, ui::guarded([this](QPrinter *p) {
                // a PDF file chosen in the print dialog goes through the door every file goes through
                if (p->outputFormat() == QPrinter::PdfFormat && !p->outputFileName().isEmpty()) {
                    try {
                        writeNoticesPdf(
                            [this](const std::function<void(const ReminderNotice &)> &take) {
                                for (const ReminderNotice &n : m_notices)
                                    take(n);
                            },
                            m_issue, p->outputFileName());
                    } catch (const PrintError &e) {
                        ui::dialogs().message(e.message(), QStringLiteral("系统提示"), ui::Icon::Warning);
                    }
                    // A PDF written this way paints nothing on the printer and leaves
                    // m_paintedPages unchanged.
                    return;
                }
                m_paintedPages = paintNotices(*p, m_notices, m_issue);
            }));
}

NoticePrintPreview::~NoticePrintPreview() = default;

} // namespace reports
