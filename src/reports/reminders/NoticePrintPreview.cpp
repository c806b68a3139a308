#include "reports/reminders/NoticePrintPreview.h"

#include "ui/Application.h"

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
                m_paintedPages = paintNotices(*p, m_notices, m_issue);
            }));
}

NoticePrintPreview::~NoticePrintPreview() = default;

} // namespace reports
