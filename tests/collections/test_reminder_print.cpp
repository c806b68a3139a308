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

QString pdfText(const QString &file, int first, int last)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(first), QStringLiteral("-l"),
                                          QString::number(last), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file,
                                          QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
}

reports::ReminderNotice notice(int lines, const QString &customer = QStringLiteral("甲公司"))
{
    reports::ReminderNotice n;
    n.entry.projectCode = QStringLiteral("P1");
    n.entry.projectName = QStringLiteral("东园");
    n.entry.customer = customer;
    n.contracts = {QStringLiteral("HT-A1")};
    for (int i = 0; i < lines; ++i) {
        const QDate m = QDate(2021, 1, 1).addMonths(i);
        n.lines.append({m.toString(QStringLiteral("yyyyMM")), QStringLiteral("HT-A1"), QStringLiteral("物业费"), 10000 + i});
        n.entry.cents += 10000 + i;
    }
    n.entry.monthsOwed = lines;
    n.entry.firstMonth = n.lines.first().month;
    n.entry.lastMonth = n.lines.last().month;
    return n;
}

} // namespace

TEST(NoticePages, LongNoticesRunOverPagesNumberedWithinTheNotice)
{
    const reports::NoticeCapacity cap = reports::noticeCapacity();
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
        for (int i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages.at(i).lineCount, c.perPage.at(i)) << c.lines;
            EXPECT_EQ(pages.at(i).firstLine, next);
            EXPECT_EQ(pages.at(i).page, i + 1);
            EXPECT_EQ(pages.at(i).pages, int(pages.size()));
            EXPECT_EQ(pages.at(i).closing, i == pages.size() - 1);
            next += pages.at(i).lineCount;
        }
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
    const QVector<reports::ReminderNotice> notices{notice(3), notice(cap.firstPage + 2, QStringLiteral("乙公司"))};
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
    EXPECT_TRUE(first.contains(QStringLiteral("2021-03")));
    // 100.00 + 100.01 + 100.02
    EXPECT_TRUE(first.contains(QStringLiteral("合计：300.03元（人民币叁佰元零叁分）"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("3个月"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("2024年7月11日")));   // issue date + 10 days
    EXPECT_TRUE(first.contains(QStringLiteral("东园物业服务中心")));   // the contact line names the project
    EXPECT_TRUE(first.contains(QStringLiteral("第1页/共1页")));
    const QString second = pdfText(path, 2, 2);
    EXPECT_TRUE(second.contains(QStringLiteral("乙公司")));
    EXPECT_TRUE(second.contains(QStringLiteral("第1页/共2页")));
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
    EXPECT_THROW(reports::writeNoticesPdf([](const std::function<void(const reports::ReminderNotice &)> &take) { take(notice(1)); },
                                          issue, dir.filePath(QStringLiteral("no/such/folder/x.pdf"))),
                 reports::PrintError);
}

// The notices' PDF goes through the same door as every other file.
TEST(NoticePdf, FollowsTheOutputFileRules)
{
    const reports::NoticeIssue issue{reports::CutOff{2024, QStringLiteral("06")}, QDate(2024, 7, 1), {}};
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
