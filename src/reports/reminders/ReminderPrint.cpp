/*
 * Lays out and paints reminder notices on A4 portrait pages, either onto a given paged device or
 * into a PDF file. For each notice, NoticePainter measures the head to find how many table rows
 * fit, planNoticePages splits the lines into pages and places the closing part, and
 * NoticePainter::page paints each page in millimetres scaled to the device. paintNotices runs this
 * over a list; writeNoticesPdf runs it for notices pushed by a producer and begins painting only
 * when the first page arrives. The text helpers build the month, total, date, request and
 * settled-month strings.
 */
#include "reports/reminders/ReminderPrint.h"

#include "reports/output/ReportPrint.h"
#include "reports/reminders/ChineseAmount.h"

#include "db/Values.h"
#include "spreadsheet/OutputFile.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

namespace reports {

namespace {

// Measures in millimetres inside the margins (180 × 267 on A4 portrait).
constexpr double kMarginMm = 15;
constexpr double kRowMm = 7;
constexpr double kFirstTableTopMm = 54;   // below the title and the particulars
constexpr double kOtherTableTopMm = 30;   // below the title and the customer of a continuation page
constexpr double kPageNumberMm = 8;       // the page number's band at the foot
constexpr double kClosingMm = 55;
// The body is 297 − 2 × 15 = 267 mm tall, so the table may run down to 267 − 8 = 259 mm above the
// page-number band.
constexpr double kBodyHeightMm = 297 - 2 * kMarginMm;

QFont noticeFont(double pointSize, bool bold = false)
{
    // The family is chosen once, as the first installed of the three; when none is installed, the
    // first name is still used.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString &f : {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                                 QStringLiteral("WenQuanYi Micro Hei")})
            if (families.contains(f))
                return f;
        return QStringLiteral("微软雅黑");
    }();
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

int rowsIn(double mm)
{
    // Takes the floor of mm / 7; the 1e-9 keeps an exact multiple such as 49 mm at 7 rows despite
    // floating error.
    return int(mm / kRowMm + 1e-9);
}

// The contract numbers as lines of at most `room` wide, broken only between two numbers; more than
// `maxLines` lines end with " 等 N 份".
QStringList contractLines(const QStringList &contracts, const QFontMetricsF &fm, double room, int maxLines)
{
    // Packs the first `shown` numbers; the last shown one carries " 等 N 份", where N is the full
    // count.
    const auto pack = [&](int shown) {
        QStringList lines;
        QString line;
        for (int i = 0; i < shown; ++i) {
            QString piece = contracts.at(i);
            if (i + 1 < shown)
                piece += QStringLiteral("、");
            else if (shown < contracts.size())
                piece += QStringLiteral(" 等 %1 份").arg(contracts.size());
            // A break only comes before a whole piece, so a single number wider than `room` still
            // sits whole on its own line.
            if (!line.isEmpty() && fm.horizontalAdvance(line + piece) > room) {
                lines << line;
                line.clear();
            }
            line += piece;
        }
        if (!line.isEmpty())
            lines << line;
        return lines;
    };
    int shown = int(contracts.size());
    QStringList lines = pack(shown);
    // Numbers are dropped one at a time until the lines fit. With one number shown there is a
    // single line, so the loop ends; an empty list gives no lines.
    while (lines.size() > maxLines && shown > 1)
        lines = pack(--shown);
    return lines;
}

// Paints one notice's pages in millimetres on a device of any resolution. Every text of the head is
// wrapped to the page's width and pushes what follows down; the table starts below it.
class NoticePainter {
public:
    NoticePainter(QPainter *p, const QPaintDevice &device) : m_p(p), m_device(device)
    {
        // Device pixels span the 180 mm inside the margins; at the PDF's 600 dpi that is about
        // 23.6 px per mm.
        m_pxPerMm = device.width() / (210 - 2 * kMarginMm);
    }

    // The lines a page of this notice holds, measured as it will be painted.
    NoticeCapacity capacity(const ReminderNotice &n, const NoticeIssue &issue)
    {
        const double foot = kBodyHeightMm - kPageNumberMm;
        NoticeCapacity c;
        NoticePage first, other;
        other.page = 2;
        // The head is measured without painting. With the fixed tops, 259 − 54 = 205 mm gives 29
        // rows, less the header, so 28 lines; continuation pages get 259 − 30 = 229 mm, so 31
        // lines. Each is at least 1.
        c.firstPage = qMax(1, rowsIn(foot - head(n, first, issue, false)) - 1);   // less the header row
        c.otherPages = qMax(1, rowsIn(foot - head(n, other, issue, false)) - 1);
        // With no note this is rowsIn(62 − ε) = 8 rows, capped at a continuation page's capacity.
        c.closingLines = qMin(c.otherPages, rowsIn(kClosingMm + note(n, 0, false) + kRowMm - 1e-6));
        return c;
    }

    void page(const ReminderNotice &n, const NoticePage &page, const NoticeIssue &issue)
    {
        const double width = kWidthMm;
        double y = head(n, page, issue, true);

        // the table of lines
        const double cols[] = {0, 40, 130, width};
        const QStringList heads{QStringLiteral("账单年月"), QStringLiteral("收费项目"), QStringLiteral("金额（元）")};
        // A continuation page that carries only the closing part gets no empty table header.
        if (page.lineCount > 0 || page.page == 1) {
            m_p->fillRect(rect(QRectF(0, y, width, kRowMm)), QColor(0xC0, 0xC0, 0xFF));
            for (int c = 0; c < 3; ++c)
                cell(QRectF(cols[c], y, cols[c + 1] - cols[c], kRowMm), heads.at(c), true, Qt::AlignCenter);
            y += kRowMm;
            for (int i = page.firstLine; i < page.firstLine + page.lineCount; ++i) {
                const NoticeLine &l = n.lines.at(i);
                cell(QRectF(cols[0], y, cols[1] - cols[0], kRowMm), noticeMonthText(l.month), false, Qt::AlignCenter);
                cell(QRectF(cols[1], y, cols[2] - cols[1], kRowMm), l.itemName, false, Qt::AlignLeft | Qt::AlignVCenter);
                cell(QRectF(cols[2], y, cols[3] - cols[2], kRowMm), db::format2(double(l.cents) / 100.0), false,
                     Qt::AlignRight | Qt::AlignVCenter);
                y += kRowMm;
            }
        }

        if (page.closing) {
            y += note(n, y, true);
            y += 4;
            text(QRectF(0, y, width, 8), noticeTotalText(n), noticeFont(11, true), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap);
            y += 10;
            text(QRectF(0, y, width, 16), noticeRequestText(n, issue), noticeFont(11),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
            y += 17;
            text(QRectF(0, y, width, 8), issue.settings.contactLineFor(n.entry.projectName), noticeFont(10),
                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap);
            y += 10;
            text(QRectF(0, y, width, 7), issue.settings.companyName, noticeFont(11), Qt::AlignRight | Qt::AlignVCenter);
            text(QRectF(0, y + 7, width, 7), QStringLiteral("开具日期：") + noticeDateText(issue.issueDate), noticeFont(11),
                 Qt::AlignRight | Qt::AlignVCenter);
        }
        text(QRectF(0, kBodyHeightMm - kPageNumberMm + 2, width, kPageNumberMm - 2), pageNumberText(page.page, page.pages),
             noticeFont(9), Qt::AlignCenter);
    }

private:
    static constexpr double kWidthMm = 210 - 2 * kMarginMm;

    double px(double mm) const { return mm * m_pxPerMm; }
    QRectF rect(const QRectF &mm) const { return QRectF(px(mm.x()), px(mm.y()), px(mm.width()), px(mm.height())); }

    // The title, the company, the customer, the project and the contract numbers; returns where the
    // table starts. Paints only when asked.
    double head(const ReminderNotice &n, const NoticePage &page, const NoticeIssue &issue, bool paint)
    {
        const double width = kWidthMm;
        if (paint)
            text(QRectF(0, 0, width, 12), QStringLiteral("催 缴 通 知 单"), noticeFont(18, true), Qt::AlignCenter);
        double y = 12;
        y += wrapped(QRectF(0, y, width, 7), issue.settings.companyName, noticeFont(11), Qt::AlignHCenter, paint);
        // The title takes 12 mm and the company at least 7 mm, so the customer starts at 22 mm or
        // lower when a long company name wraps.
        y = qMax(y, 19.0) + 3;
        const QString customer = n.entry.customer.trimmed().isEmpty() ? QStringLiteral("（未登记客户名称）") : n.entry.customer;
        if (page.page != 1) {
            y += wrapped(QRectF(0, y, width, 7), QStringLiteral("客户：") + customer + QStringLiteral("（续）"), noticeFont(11),
                         Qt::AlignLeft, paint);
            return qMax(kOtherTableTopMm, y + 1);
        }
        y += wrapped(QRectF(0, y, width, 7), QStringLiteral("客户：") + customer, noticeFont(11), Qt::AlignLeft, paint);
        y += wrapped(QRectF(0, y, width, 7), QStringLiteral("项目：") + n.entry.projectName, noticeFont(11), Qt::AlignLeft, paint);
        // the contract numbers over at most two lines, each number whole on its line
        const QFontMetricsF fm(noticeFont(10), &m_device);
        // The room is given in device pixels because the metrics are measured on the device.
        const QStringList lines = contractLines(n.contracts, fm, px(width - 20), 2);
        if (paint)
            text(QRectF(0, y, 20, 7), QStringLiteral("合同编号："), noticeFont(10), Qt::AlignLeft | Qt::AlignTop);
        for (const QString &line : lines) {
            if (paint)
                text(QRectF(20, y, width - 20, 7), line, noticeFont(10), Qt::AlignLeft | Qt::AlignTop);
            y += 7;
        }
        return qMax(kFirstTableTopMm, y + 4);
    }

    // A note under the table when months it lists add up to nothing or less; returns its height.
    double note(const ReminderNotice &n, double y, bool paint)
    {
        const QString t = noticeSettledMonthsText(n);
        if (t.isEmpty())
            return 0;
        // A 1 mm gap, plus the wrapped text, which is at least 6 mm tall.
        return 1 + wrapped(QRectF(0, y + 1, kWidthMm, 6), t, noticeFont(9), Qt::AlignLeft, paint);
    }

    // Text wrapped to the rectangle's width, at least its height tall; returns the height taken.
    double wrapped(const QRectF &mm, const QString &t, const QFont &font, int align, bool paint)
    {
        const int flags = align | Qt::AlignTop | Qt::TextWordWrap;
        const QFontMetricsF fm(font, &m_device);
        // The text is measured in a box 1e4 mm tall and converted back to mm. Text that fits is
        // centred vertically in the given height; text that does not is top-aligned in the height
        // it needs.
        const double h = qMax(mm.height(), fm.boundingRect(rect(QRectF(mm.x(), mm.y(), mm.width(), 1e4)), flags, t).height() / m_pxPerMm);
        if (paint) {
            m_p->setFont(font);
            m_p->drawText(rect(QRectF(mm.x(), mm.y(), mm.width(), h)),
                          h > mm.height() + 0.01 ? flags : (align | Qt::AlignVCenter | Qt::TextWordWrap), t);
        }
        return h;
    }

    void text(const QRectF &mm, const QString &t, const QFont &font, int flags = Qt::AlignLeft | Qt::AlignVCenter)
    {
        m_p->setFont(font);
        m_p->drawText(rect(mm), flags, t);
    }

    void cell(const QRectF &mm, const QString &t, bool bold, int flags)
    {
        m_p->drawRect(rect(mm));
        text(QRectF(mm.x() + 1.5, mm.y(), mm.width() - 3, mm.height()), t, noticeFont(10, bold), flags);
    }

    QPainter *m_p;
    const QPaintDevice &m_device;
    double m_pxPerMm = 1;
};

} // namespace

QPageLayout reminderPageLayout()
{
    // The margins match kMarginMm, which NoticePainter's pixel scale assumes.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                       QPageLayout::Millimeter);
}

NoticeCapacity noticeCapacity()
{
    const double foot = kBodyHeightMm - kPageNumberMm;
    NoticeCapacity c;
    // These are the same figures as NoticePainter::capacity with the fixed table tops and no note:
    // 28, 31 and 8.
    c.firstPage = rowsIn(foot - kFirstTableTopMm) - 1;   // less the header row
    c.otherPages = rowsIn(foot - kOtherTableTopMm) - 1;
    c.closingLines = rowsIn(kClosingMm + kRowMm - 1e-6);
    return c;
}

QVector<NoticePage> planNoticePages(const QVector<int> &lineCounts, const NoticeCapacity &capacity)
{
    QVector<NoticePage> out;
    for (int n = 0; n < lineCounts.size(); ++n) {
        const int first = int(out.size());
        int done = 0;
        const int lines = lineCounts.at(n);
        // Pages keep coming until one carries the closing part. With capacities 28/31/8, 20 lines
        // fit on one page; 25 lines leave 3 rows, fewer than 8, so a second page with 0 lines
        // carries the closing; 0 lines still give one page.
        for (int page = 1;; ++page) {
            const int room = page == 1 ? capacity.firstPage : capacity.otherPages;
            NoticePage p;
            p.notice = n;
            p.firstLine = done;
            p.lineCount = qMin(room, lines - done);
            p.page = page;
            done += p.lineCount;
            // the closing part goes under the last lines when they leave room for it
            p.closing = done == lines && room - p.lineCount >= capacity.closingLines;
            out << p;
            if (p.closing)
                break;
        }
        // Once the notice's page count is known, it is written back onto each of its pages.
        for (int i = first; i < out.size(); ++i)
            out[i].pages = int(out.size()) - first;
    }
    return out;
}

QString noticeMonthText(const QString &key)
{
    if (key.size() != 6)
        return key;
    // "202403" becomes "2024年3月", since toInt drops the leading zero.
    return QStringLiteral("%1年%2月").arg(key.left(4)).arg(key.mid(4).toInt());
}

QString noticeSettledMonthsText(const ReminderNotice &n)
{
    if (n.settledMonths.isEmpty())
        return QString();
    QStringList months;
    for (const QString &m : n.settledMonths)
        months << noticeMonthText(m);
    return QStringLiteral("注：表中 %1 各项金额合计不大于零（含冲抵或退款），不计入欠缴月数。")
        .arg(months.join(QStringLiteral("、")));
}

QString noticeTotalText(const ReminderNotice &n)
{
    const std::optional<QString> capitals = chineseCapitalAmount(n.entry.amount());
    // The amount in Chinese capitals is added only when chineseCapitalAmount returns one.
    return QStringLiteral("合计：") + db::format2(n.entry.amount()) + QStringLiteral(" 元") +
           (capitals ? QStringLiteral("（人民币") + *capitals + QStringLiteral("）") : QString());
}

QString noticeDateText(const QDate &d)
{
    return QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
}

QString noticeRequestText(const ReminderNotice &n, const NoticeIssue &issue)
{
    return QStringLiteral("截至 %1，您共欠缴物业费 %2 个月（%3 至 %4）。请于 %5 前缴清。")
        .arg(noticeMonthText(issue.cut.key()))
        .arg(n.entry.monthsOwed)
        .arg(noticeMonthText(n.entry.firstMonth), noticeMonthText(n.entry.lastMonth), noticeDateText(issue.deadline()));
}

int paintNotices(QPagedPaintDevice &device, const QVector<ReminderNotice> &notices, const NoticeIssue &issue)
{
    // An empty list returns 0 without beginning the painter.
    if (notices.isEmpty())
        return 0;
    QPainter p;
    if (!p.begin(&device))
        throw PrintError(QStringLiteral("无法开始打印"));
    NoticePainter painter(&p, device);
    int painted = 0;
    for (const ReminderNotice &n : notices)
        for (const NoticePage &page : planNoticePages({int(n.lines.size())}, painter.capacity(n, issue))) {
            // A new page is requested before every page except the first; on failure the painter
            // is ended before the throw.
            if (painted > 0 && !device.newPage()) {
                p.end();
                throw PrintError(QStringLiteral("无法添加新页"));
            }
            painter.page(n, page, issue);
            ++painted;
        }
    p.end();
    return painted;
}

QString writeNoticesPdf(const std::function<void(const std::function<void(const ReminderNotice &)> &)> &produce,
                        const NoticeIssue &issue, const QString &path, int *pages)
{
    const QString target = output::absolutePath(path);
    const auto fail = [&target](const QString &why) { return PrintError(output::OutputFailure{target, why}.message()); };
    int painted = 0;
    try {
        output::writeOutputFile(target, [&](QIODevice &device, const QString &) {
            QPdfWriter pdf(&device);
            pdf.setCreator(QStringLiteral("项目运营管理"));
            pdf.setTitle(QStringLiteral("催缴通知单"));
            // The resolution is set before the layout and before the painter begins, so
            // NoticePainter's pixel scale comes from this 600 dpi page.
            pdf.setResolution(600);
            if (!pdf.setPageLayout(reminderPageLayout()))
                throw fail(QStringLiteral("无法设置页面"));
            QPainter p;
            bool begun = false;
            NoticePainter painter(&p, pdf);
            produce([&](const ReminderNotice &n) {
                for (const NoticePage &page : planNoticePages({int(n.lines.size())}, painter.capacity(n, issue))) {
                    // The painter begins at the first page, so a producer that hands over nothing
                    // leads to the "没有需要催缴的客户" failure below.
                    if (!begun) {
                        if (!p.begin(&pdf))
                            throw fail(QStringLiteral("无法开始打印"));
                        begun = true;
                    } else if (!pdf.newPage()) {
                        throw fail(QStringLiteral("无法添加新页"));
                    }
                    painter.page(n, page, issue);
                    ++painted;
                }
            });
            if (!begun)
                throw fail(QStringLiteral("没有需要催缴的客户"));
            p.end();
        });
    } catch (const output::OutputFailure &e) {
        // An output failure is rethrown as a PrintError carrying the same message.
        throw PrintError(e.message());
    }
    // The page count is written only when the file has been written without an exception.
    if (pages)
        *pages = painted;
    return target;
}

} // namespace reports
