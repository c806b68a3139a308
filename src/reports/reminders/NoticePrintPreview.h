#pragma once
// The print preview of a batch of notices (A4 portrait); its own print button prints them.
#include "reports/reminders/ReminderPrint.h"

#include <QPrintPreviewDialog>

#include <memory>

class QPrinter;

namespace reports {

namespace detail {
struct NoticePrinterHolder {
    NoticePrinterHolder();
    ~NoticePrinterHolder();
    std::unique_ptr<QPrinter> noticePrinter;
};
} // namespace detail

// Owns its printer and the notices, so the window may run again while the preview is open.
class NoticePrintPreview : private detail::NoticePrinterHolder, public QPrintPreviewDialog {
public:
    NoticePrintPreview(const QVector<ReminderNotice> &notices, const NoticeIssue &issue, QWidget *parent = nullptr);
    ~NoticePrintPreview() override;

    QPrinter *printer() const { return noticePrinter.get(); }
    int paintedPages() const { return m_paintedPages; }

private:
    QVector<ReminderNotice> m_notices;
    NoticeIssue m_issue;
    int m_paintedPages = 0;
};

} // namespace reports
