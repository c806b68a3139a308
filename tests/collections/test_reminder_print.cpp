// The notices on paper: pages of long notices, the texts a notice carries, the PDF of a batch.
#include "CollectionsFixture.h"
#include "OutputRules.h"

#include "reports/output/ReportPrint.h"
#include "reports/reminders/ReminderPrint.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using reports::NoticePage;

namespace {

// Runs pdftotext on pages first to last and sends UTF-8 text to standard output ("-" as the output
// file). It then removes every whitespace character, so a check matches the printed words however
// pdftotext breaks or spaces them; for example, "合计： 300.03元" is compared as "合计：300.03元". If the
// process does not finish within 60 s, the EXPECT records a failure and whatever output was read
// is still returned.
QString pdfText(const QString &file, int first, int last)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(first), QStringLiteral("-l"),
                                          QString::number(last), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file,
                                          QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
}

// The words of a page as pdftotext -bbox places them: text and right edge in points.
struct PdfWord {
    // The word's text as pdftotext decoded it, with the XML tags already removed by the regex.
    QString text;
    // The word's right edge in PDF points, read from the bbox output's xMax attribute.
    double xMax = 0;
};

// With -bbox, pdftotext writes HTML with one <word> element per word. Only xMax (capture 1) and
// the text (capture 2) are kept; xMin, yMin and yMax must match but are discarded.
QVector<PdfWord> pdfWords(const QString &file, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file,
                                          QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    // The pattern requires the attributes in the order xMin, yMin, xMax, yMax, separated by single
    // spaces. A word element laid out any other way does not match and is skipped.
    static const QRegularExpression word(QStringLiteral("<word xMin=\"[0-9.]+\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" "
                                                        "yMax=\"[0-9.]+\">([^<]*)</word>"));
    QVector<PdfWord> out;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.append({m.captured(2), m.captured(1).toDouble()});
    }
    return out;
}

// The page's text lines as pdftotext reads them.
QStringList pdfLines(const QString &file, int page)
{
    // Unlike pdfText, this keeps the line breaks, so a test can tell whether a string sits whole
    // within one printed line.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                                          QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
}

// Feeds exactly one notice through the producer callback that writeNoticesPdf takes, and returns
// what writeNoticesPdf returns (the written path, as the batch test checks).
QString writeOne(const QString &path, const reports::ReminderNotice &n, const reports::NoticeIssue &issue)
{
    return reports::writeNoticesPdf([&](const std::function<void(const reports::ReminderNotice &)> &take) { take(n); }, issue,
                                    path);
}

// Builds a notice with one line per month from 2021-01, where line i is 10000 + i cents. So
// notice(3) has 100.00, 100.01 and 100.02, totalling 300.03. The line count must be at least 1,
// because first() and last() are read below.
reports::ReminderNotice notice(int lines, const QString &customer = QStringLiteral("甲公司"))
{
    reports::ReminderNotice n;
    n.entry.projectCode = QStringLiteral("P1");
    n.entry.projectName = QStringLiteral("东园");
    n.entry.customer = customer;
    n.contracts = {QStringLiteral("HT-A1")};
    for (int i = 0; i < lines; ++i) {
        const QDate m = QDate(2021, 1, 1).addMonths(i);
        // Fields in order: billing month as yyyyMM, contract, item name, cents.
        n.lines.append({m.toString(QStringLiteral("yyyyMM")), QStringLiteral("HT-A1"), QStringLiteral("物业费"), 10000 + i});
        n.entry.cents += 10000 + i;
    }
    // The counts and the month range follow the lines, as a register entry's would.
    n.entry.monthsOwed = lines;
    n.entry.firstMonth = n.lines.first().month;
    n.entry.lastMonth = n.lines.last().month;
    return n;
}

// The last line's month in the form the notice prints, so a test can check that the final table
// line was printed.
QString noticeLastMonth(const reports::ReminderNotice &n)
{
    return reports::noticeMonthText(n.lines.last().month);
}

} // namespace

// cap.firstPage is the number of lines the first page holds, cap.closingLines is the room the
// closing part takes, and cap.otherPages is the number of lines each later page holds. With
// roomWithClosing lines, lines and closing share one page. One line more keeps all the lines on
// page 1 but pushes the closing onto a page 2 with zero lines.
TEST(NoticePages, LongNoticesRunOverPagesNumberedWithinTheNotice)
{
    const reports::NoticeCapacity cap = reports::noticeCapacity();
    // This makes roomWithClosing at least 1, so the second case is a real notice.
    ASSERT_GT(cap.firstPage, cap.closingLines);
    struct Case {
        int lines;
        QVector<int> perPage;   // lines on each page of the notice; the closing part on the last
    };
    const int roomWithClosing = cap.firstPage - cap.closingLines;
    const Case cases[] = {
        {1, {1}},
        {roomWithClosing, {roomWithClosing}},
        {roomWithClosing + 1, {roomWithClosing + 1, 0}},               // the closing part alone on page 2
        {cap.firstPage, {cap.firstPage, 0}},
        {cap.firstPage + 1, {cap.firstPage, 1}},
        {cap.firstPage + cap.otherPages + 5, {cap.firstPage, cap.otherPages, 5}},
    };
    for (const Case &c : cases) {
        const QVector<NoticePage> pages = reports::planNoticePages({c.lines});
        ASSERT_EQ(pages.size(), c.perPage.size()) << c.lines;
        int next = 0;
        // For each page: firstLine continues where the previous page ended, pages are numbered
        // from 1 within the notice, every page carries the notice's page count, and only the last
        // page carries the closing.
        for (int i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages.at(i).lineCount, c.perPage.at(i)) << c.lines;
            EXPECT_EQ(pages.at(i).firstLine, next);
            EXPECT_EQ(pages.at(i).page, i + 1);
            EXPECT_EQ(pages.at(i).pages, int(pages.size()));
            EXPECT_EQ(pages.at(i).closing, i == pages.size() - 1);
            next += pages.at(i).lineCount;
        }
        // The pages cover every line exactly once.
        EXPECT_EQ(next, c.lines);
    }
    // two notices: each numbered from 1
    const QVector<NoticePage> two = reports::planNoticePages({cap.firstPage + 1, 2});
    ASSERT_EQ(two.size(), 3);
    EXPECT_EQ(two.at(2).notice, 1);
    EXPECT_EQ(two.at(2).page, 1);
    EXPECT_EQ(two.at(2).pages, 1);
}

TEST(NoticePdf, ABatchCarriesEveryNoticeWithItsTotalsAndPageNumbers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notices.pdf"));
    const reports::NoticeCapacity cap = reports::noticeCapacity();
    // notice(3) fits on one page. firstPage + 2 lines needs two, so the batch has 3 pages.
    const QVector<reports::ReminderNotice> notices{notice(3), notice(cap.firstPage + 2, QStringLiteral("乙公司"))};
    // The issue holds the cut-off, the issue date and default settings; two of those settings are
    // set below.
    reports::NoticeIssue issue{reports::CutOff{2024, QStringLiteral("06")}, QDate(2024, 7, 1), {}};
    issue.settings.companyName = QStringLiteral("测试物业有限公司");
    issue.settings.paymentDays = 10;
    int pages = 0;
    const QString written = reports::writeNoticesPdf(
        [&](const std::function<void(const reports::ReminderNotice &)> &take) {
            for (const reports::ReminderNotice &n : notices)
                take(n);
        },
        issue, path, &pages);
    EXPECT_EQ(written, path);
    EXPECT_EQ(pages, 3);
    const QString first = pdfText(path, 1, 1);
    EXPECT_TRUE(first.contains(QStringLiteral("催缴通知单"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("测试物业有限公司")));
    EXPECT_TRUE(first.contains(QStringLiteral("甲公司")));
    EXPECT_TRUE(first.contains(QStringLiteral("2021年3月"))) << first.toStdString();   // dates in one form
    EXPECT_TRUE(first.contains(QStringLiteral("截至2024年6月，"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("2021-0")));
    EXPECT_FALSE(first.contains(QStringLiteral("年06月")));
    // 100.00 + 100.01 + 100.02
    EXPECT_TRUE(first.contains(QStringLiteral("合计：300.03元（人民币叁佰元零叁分）"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("3个月"))) << first.toStdString();
    // The due date is the issue date plus paymentDays: 2024-07-01 + 10 = 2024-07-11.
    EXPECT_TRUE(first.contains(QStringLiteral("2024年7月11日")));   // issue date + 10 days
    EXPECT_TRUE(first.contains(QStringLiteral("东园物业服务中心")));   // the contact line names the project
    EXPECT_TRUE(first.contains(QStringLiteral("第1页/共1页")));
    const QString second = pdfText(path, 2, 2);
    EXPECT_TRUE(second.contains(QStringLiteral("乙公司")));
    EXPECT_TRUE(second.contains(QStringLiteral("第1页/共2页")));
    // Only the notice's last page carries the total, so page 2 of the two-page notice has none and
    // page 3 does.
    EXPECT_FALSE(second.contains(QStringLiteral("合计：")));
    const QString third = pdfText(path, 3, 3);
    EXPECT_TRUE(third.contains(QStringLiteral("乙公司（续）")));
    EXPECT_TRUE(third.contains(QStringLiteral("第2页/共2页")));
    EXPECT_TRUE(third.contains(QStringLiteral("合计：")));
}

TEST(NoticePdf, AFailedWriteLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notices.pdf"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const reports::NoticeIssue issue{reports::CutOff{2024, QStringLiteral("06")}, QDate(2024, 7, 1), {}};
    // an empty batch is refused and the file stays
    EXPECT_THROW(reports::writeNoticesPdf([](const std::function<void(const reports::ReminderNotice &)> &) {}, issue, path),
                 reports::PrintError);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    // A path in a folder that does not exist also fails with PrintError instead of producing a
    // file.
    EXPECT_THROW(reports::writeNoticesPdf([](const std::function<void(const reports::ReminderNotice &)> &take) { take(notice(1)); },
                                          issue, dir.filePath(QStringLiteral("no/such/folder/x.pdf"))),
                 reports::PrintError);
}

// The notices' PDF goes through the same door as every other file.
TEST(NoticePdf, FollowsTheOutputFileRules)
{
    const reports::NoticeIssue issue{reports::CutOff{2024, QStringLiteral("06")}, QDate(2024, 7, 1), {}};
    // The writer maps success to WriteOutcome{true, {}} and a PrintError to {false, message}. Any
    // other exception propagates out of checkOutputRules.
    testing_support::checkOutputRules(
        [&issue](const QString &path) {
            try {
                reports::writeNoticesPdf(
                    [](const std::function<void(const reports::ReminderNotice &)> &take) { take(notice(2)); }, issue, path);
                return testing_support::WriteOutcome{true, {}};
            } catch (const reports::PrintError &e) {
                return testing_support::WriteOutcome{false, e.message()};
            }
        },
        QStringLiteral(".pdf"));
}

TEST(NoticePdf, TheHeadWrapsWithinThePageAndKeepsEachContractNumberWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    // The payer name, the project name and seven contract numbers are each long enough that the
    // head has to wrap.
    const QString payer = QStringLiteral("青岚湾花园、翠湖天地及东园三个项目业主委员会委托的物业服务联合体（牵头单位）");
    reports::ReminderNotice n = notice(3, payer);
    n.entry.projectName = QStringLiteral("东园二期商业街区及地下停车场与配套幼儿园和社区服务中心联合管理处");
    n.contracts = {QStringLiteral("HT-2021-000001"), QStringLiteral("HT-2021-000002"), QStringLiteral("HT-2022-000017"),
                   QStringLiteral("T3-LONGCONTRACT-2022-000003"), QStringLiteral("T3-LONGCONTRACT-2022-000004"),
                   QStringLiteral("T3-LONGCONTRACT-2022-000005"), QStringLiteral("T3-LONGCONTRACT-2022-000006")};
    reports::NoticeIssue issue{reports::CutOff{2024, QStringLiteral("06")}, QDate(2024, 7, 1), {}};
    issue.settings.companyName = QStringLiteral("测试物业有限公司");
    writeOne(path, n, issue);

    // A4 is 595.3 points wide, the right margin 15 mm (42.5 points)
    const QVector<PdfWord> words = pdfWords(path, 1);
    ASSERT_FALSE(words.isEmpty());
    for (const PdfWord &w : words)
        EXPECT_LE(w.xMax, 595.3 - 42.5 + 0.5) << w.text.toStdString();
    const QString text = pdfText(path, 1, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("客户：") + payer)) << text.toStdString();
    EXPECT_TRUE(text.contains(n.entry.projectName)) << text.toStdString();
    // a number is never split over two lines; what does not fit in two lines is counted
    const QStringList lines = pdfLines(path, 1);
    int whole = 0;
    // pdfText removes whitespace, so a number printed in two pieces across a line break would
    // reappear joined in text. A number missing from every single line but present in text was
    // therefore split; one missing from both was left out and is counted in the "等N份" note.
    for (const QString &contract : n.contracts) {
        bool onOneLine = false;
        for (const QString &l : lines)
            onOneLine = onOneLine || l.contains(contract);
        if (onOneLine) {
            ++whole;
            continue;
        }
        // not on one line: left out (counted), never split over two
        EXPECT_FALSE(text.contains(contract)) << contract.toStdString() << " is split: " << lines.join('|').toStdString();
    }
    EXPECT_GE(whole, 4);
    EXPECT_TRUE(text.contains(QStringLiteral("HT-2021-000001"))) << text.toStdString();
    // The note gives the total number of contracts (7 here), not the number left out.
    if (whole < n.contracts.size()) {
        EXPECT_TRUE(text.contains(QStringLiteral("等%1份").arg(n.contracts.size()))) << text.toStdString();
    }
    // the table starts below the wrapped head: its first line is on the page
    EXPECT_TRUE(text.contains(QStringLiteral("2021年1月物业费100.00"))) << text.toStdString();
}

TEST(NoticePdf, AMonthThatIsListedButNotOwedIsExplainedUnderTheTable)
{
    QTemporaryDir dir;
    reports::ReminderNotice n = notice(3);
    // A credit line of −50.00 for 202104. The total drops by the same amount, and entry.lastMonth
    // stays 202103 because notice() set it before this line was added.
    n.lines.append({QStringLiteral("202104"), QStringLiteral("HT-A1"), QStringLiteral("物业费"), -5000});
    n.entry.cents -= 5000;
    n.settledMonths = {QStringLiteral("202104")};
    const reports::NoticeIssue issue{reports::CutOff{2024, QStringLiteral("06")}, QDate(2024, 7, 1), {}};
    const QString path = dir.filePath(QStringLiteral("note.pdf"));
    writeOne(path, n, issue);
    const QString text = pdfText(path, 1, 1);
    // monthsOwed is still 3, as notice(3) set it, because the listed month with no debt is not
    // counted.
    EXPECT_TRUE(text.contains(QStringLiteral("共欠缴物业费3个月"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("注：表中2021年4月各项金额合计不大于零"))) << text.toStdString();
    // without such a month, no note
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    writeOne(plain, notice(3), issue);
    EXPECT_FALSE(pdfText(plain, 1, 1).contains(QStringLiteral("注：")));
}

TEST(NoticePages, ALongHeadLeavesTheTableLessRoomAndTheLinesStillFit)
{
    // a notice whose head takes several lines runs over to a second page sooner, never off the page
    QTemporaryDir dir;
    const reports::NoticeCapacity cap = reports::noticeCapacity();
    // roomWithClosing lines fit on one page with the normal head, as the planning test shows. A
    // 150-character customer name lengthens the head, and the writer moves the closing onto a
    // second page.
    reports::ReminderNotice n = notice(cap.firstPage - cap.closingLines, QString(150, QChar(0x6C49)));
    const reports::NoticeIssue issue{reports::CutOff{2024, QStringLiteral("06")}, QDate(2024, 7, 1), {}};
    const QString path = dir.filePath(QStringLiteral("full.pdf"));
    int pages = 0;
    reports::writeNoticesPdf([&](const std::function<void(const reports::ReminderNotice &)> &take) { take(n); }, issue, path, &pages);
    EXPECT_EQ(pages, 2);
    const QString all = pdfText(path, 1, 2);
    EXPECT_TRUE(all.contains(QStringLiteral("合计："))) << all.toStdString();
    // The last month appears, so no table line was pushed off the page.
    EXPECT_TRUE(all.contains(noticeLastMonth(n))) << all.toStdString();
}
