#pragma once
// The payment reminders on paper, without widgets: one notice per customer on A4 portrait, a notice
// with more lines than a page holds running over further pages numbered "第 x 页 / 共 y 页" within
// the notice. The print preview, the printer and the PDF of the batch paint the same pages.
//
// A notice: the title 催缴通知单 and the company's name; customer, project and contract numbers; the
// unpaid lines (billing month, charge item, amount) in billing-month order; the total in figures and
// in capitals; the months owed; the payment deadline (issue date + the payment days); the project's
// contact line; the issue date.
#include "reports/receivables/UnreceivedEngine.h"
#include "reports/reminders/ReminderEngine.h"
#include "reports/reminders/ReminderSettings.h"

#include <QDate>
#include <QPageLayout>
#include <QVector>

#include <functional>

class QPagedPaintDevice;

namespace reports {

// A4 portrait with 15 mm margins.
QPageLayout reminderPageLayout();

// What a batch prints besides its notices.
struct NoticeIssue {
    CutOff cut;
    QDate issueDate;
    ReminderSettings settings;
    QDate deadline() const { return issueDate.addDays(settings.paymentDays); }
};

// One printed page: which notice, which of its lines, whether the closing part (totals, deadline,
// contact, date) is on it, and its number within the notice.
struct NoticePage {
    int notice = 0;
    int firstLine = 0, lineCount = 0;
    bool closing = false;
    int page = 1, pages = 1;
};

// Lines a page holds: the first page of a notice (below its particulars), a continuation page, and the
// room the closing part takes from the page that carries it, in lines.
struct NoticeCapacity {
    int firstPage = 28;
    int otherPages = 31;
    int closingLines = 8;
};
NoticeCapacity noticeCapacity();

// The pages of notices with the given line counts.
QVector<NoticePage> planNoticePages(const QVector<int> &lineCounts, const NoticeCapacity &capacity = noticeCapacity());

// Texts of a notice as printed.
QString noticeMonthText(const QString &key);              // "2024年6月", as the dates are written
QString noticeSettledMonthsText(const ReminderNotice &n); // the note on months listed but not owed, or empty
QString noticeTotalText(const ReminderNotice &n);         // "合计：1234.50 元（人民币壹仟贰佰…）"
QString noticeRequestText(const ReminderNotice &n, const NoticeIssue &issue);   // months owed and the deadline
QString noticeDateText(const QDate &d);                   // "2024年6月30日"

// Paints the notices on the device (set to reminderPageLayout()); returns the pages painted.
int paintNotices(QPagedPaintDevice &device, const QVector<ReminderNotice> &notices, const NoticeIssue &issue);

// Writes the notices handed over by `produce` (one call of its argument per notice, see forEachNotice)
// as one PDF, whole or not at all; returns the file written and sets *pages. Throws PrintError.
QString writeNoticesPdf(const std::function<void(const std::function<void(const ReminderNotice &)> &)> &produce,
                        const NoticeIssue &issue, const QString &path, int *pages = nullptr);

} // namespace reports
