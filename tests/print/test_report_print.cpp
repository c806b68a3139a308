// Printed pages of the report grids: how a grid falls onto pages, the PDF read back with
// poppler-utils, the print preview of the windows and ops-report --out .pdf.
#include "OutputRules.h"
#include "ReportTool.h"
#include "ScriptedDialogs.h"
#include "TestDb.h"
#include "../reports/ReportFixtures.h"

#include "reports/frame/GridLayout.h"
#include "reports/ledger/LedgerEngine.h"
#include "reports/ledger/LedgerWindow.h"
#include "reports/receivables/UnreceivedWindow.h"
#include "reports/list/ProjectListWindow.h"
#include "reports/output/ReportPrint.h"
#include "reports/ledger/LedgerExport.h"
#include "reports/list/ProjectListExport.h"
#include "reports/receivables/UnreceivedExport.h"
#include "reports/output/ReportPrintPreview.h"
#include "reports/receivables/UnreceivedEngine.h"
#include "ui/FlexGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QTest>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <set>

#include <gtest/gtest.h>

using namespace report_tests;

namespace {

// Returns the size of the report page layout's paint rectangle in points. The tests plan pages on
// that area in the same unit that pointsOf gives column widths in.
QSizeF printArea()
{
    return reports::reportPageLayout().paintRect(QPageLayout::Point).size();
}

// A grid with a fixed serial column, a name column, `figures` figure columns of `width` twips, a hidden
// last column, and `rows` data rows under one header row.
ui::GridData makeGrid(int figures, int width, int rows)
{
    // The grid starts with only its header row and has figures + 3 columns: serial, name, the
    // figure columns and a hidden last one. For example, figures = 5 gives columns 0 to 7, with 7
    // hidden.
    ui::GridData g(1, figures + 3);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.setText(0, 0, QStringLiteral("序"));
    // Widths are in twips, and pointsOf divides them by 20. This 500-twip serial column is 25 pt
    // and the 2800-twip name column is 140 pt.
    g.setColWidth(0, 500);
    g.setText(0, 1, QStringLiteral("项目名称"));
    g.setColWidth(1, 2800);
    for (int c = 2; c < figures + 2; ++c) {
        g.setText(0, c, QStringLiteral("数%1").arg(c));
        g.setColWidth(c, width);
    }
    // A width of 0 hides the column, and the plan test expects it on no band.
    g.setColWidth(figures + 2, 0);
    for (int i = 0; i < rows; ++i) {
        // addRow returns the new row's index. Below one header row, the first data row is 1, so
        // its serial reads "1".
        const int r = g.addRow();
        g.setText(r, 0, QString::number(r));
        // The number is zero-padded to three digits, so row 7 reads "项目007" and no row name is a
        // prefix of another.
        g.setText(r, 1, QStringLiteral("项目%1").arg(r, 3, 10, QLatin1Char('0')));
        for (int c = 2; c < figures + 2; ++c)
            g.setText(r, c, QStringLiteral("%1.00").arg(r * 100 + c));
    }
    return g;
}

// Converts twips to points at 20 twips per point, so 1300 twips is 65 pt.
double pointsOf(const ui::GridData &g, int c) { return g.colWidth(c) / 20.0; }

QString noBlanks(QString s)
{
    // Strips every whitespace character, line breaks included, because pdftotext lays text out
    // with its own spacing. Both sides of each comparison are stripped the same way.
    return s.remove(QRegularExpression(QStringLiteral("\\s")));
}

int pdfPages(const QString &file)
{
    QProcess p;
    // pdfinfo prints a "Pages: N" line. Without that line the function returns -1, which fails the
    // callers' page-count asserts.
    p.start(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(p.waitForFinished(60000));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text of one page (1-based) as pdftotext extracts it, without blanks and line breaks.
QString pdfPageText(const QString &file, int page)
{
    QProcess p;
    // -f and -l limit the extraction to the one page, and "-" sends the text to standard output
    // instead of a file.
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
             QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    // On a failing exit code, poppler's error output is shown in the failure message.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return noBlanks(QString::fromUtf8(p.readAllStandardOutput()));
}

} // namespace

TEST(PrintPlan, ScalesToThePageWidthThenSplitsWithTheNameColumnsRepeated)
{
    const QSizeF area = printArea();
    // The lowest scale allowed is the ratio of the minimum print font to the grid font. The plan
    // may shrink the grid to it but never below.
    const double minScale = reports::kMinPrintFontPoints / reports::kPrintGridFontPoints;
    // Design widths, counting the 3300 twips of the serial and name columns: 5 × 1000 gives 8300
    // twips (415 pt), 15 × 1200 gives 21300 twips (1065 pt), and 30 × 1300 gives 42300 twips (2115
    // pt). So the cases run from fitting, to shrinking within the width, to splitting.
    const struct {
        const char *name;
        int figures, width, rows;
        bool scaled;   // narrower than its design size
        bool split;    // more than one column band
    } cases[] = {
        {"fits as it is", 5, 1000, 10, false, false},
        {"scaled down to the width", 15, 1200, 10, true, false},
        {"split into bands", 30, 1300, 10, true, true},
        {"many rows, fits", 4, 1000, 200, false, false},
        {"many rows, split", 40, 1400, 120, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ui::GridData g = makeGrid(c.figures, c.width, c.rows);
        const double heading = reports::printHeadingPoints();
        // The 2 is the count of leading columns repeated on every band. The loop below expects
        // columns 0 and 1 at the head of each band.
        const reports::PrintPlan plan = reports::planPrintPages(g, area, heading, 2);
        EXPECT_EQ(plan.scale < 1, c.scaled);
        EXPECT_EQ(plan.bands.size() > 1, c.split);
        // The 1e-9 tolerance allows for floating-point error when the scale lands exactly on the
        // minimum.
        EXPECT_GE(plan.scale, minScale - 1e-9);
        EXPECT_LE(plan.scale, 1.0);

        // every visible column on exactly one band, the name columns on every band, the hidden one on none
        std::multiset<int> seen;
        for (const QVector<int> &band : plan.bands) {
            // The repeated columns count toward each band's width, so a band's scaled total, with
            // serial and name included, must fit the page width.
            double width = 0;
            for (int col : band)
                width += pointsOf(g, col) * plan.scale;
            EXPECT_LE(width, area.width() + 1e-6);
            // Two repeated columns plus at least one figure column. A band holding only the name
            // columns would print nothing new.
            ASSERT_GE(band.size(), 3);
            EXPECT_EQ(band.at(0), 0);
            EXPECT_EQ(band.at(1), 1);
            for (int i = 2; i < band.size(); ++i)
                seen.insert(band.at(i));
        }
        // The multiset catches a figure column that is placed twice as well as one left out.
        for (int col = 2; col < g.cols() - 1; ++col)
            EXPECT_EQ(seen.count(col), 1u) << "column " << col;
        EXPECT_EQ(seen.count(g.cols() - 1), 0u);

        // the data rows in order, each once, every block within the page's height
        int next = g.fixedRows();
        for (const auto &block : plan.rows) {
            EXPECT_EQ(block.first, next);
            EXPECT_GE(block.second, block.first);
            double height = 0;
            // Each row is counted at 15 pt times the scale, with the header rows counted again on
            // every block. At scale 1 with one header row, a 30-row block needs 31 × 15 = 465 pt
            // below the heading.
            for (int r = 0; r < g.fixedRows(); ++r)
                height += 15 * plan.scale;
            for (int r = block.first; r <= block.second; ++r)
                height += 15 * plan.scale;
            EXPECT_LE(height, area.height() - heading + 1e-6);
            next = block.second + 1;
        }
        // The last block must end on the grid's last row.
        EXPECT_EQ(next, g.rows());
        // Every band is printed for every row block, so 3 bands and 4 blocks make 12 pages.
        EXPECT_EQ(plan.pageCount(), plan.bands.size() * plan.rows.size());
    }
}

TEST(PrintPdf, EveryPageCarriesHeadingHeaderRowsAndItsNumber)
{
    // the receivables grid: two header rows with merged titles, wide enough to be split
    ui::GridData g = reports::unreceivedHeaderGrid(reports::fontTextWidth(reports::reportFont()));
    // The last header row holds the column titles that each page is checked for.
    const int headerRows = g.fixedRows();
    // The customer names are zero-padded to three digits. That way the check for the next block's
    // first customer cannot match a longer name that starts with it.
    for (int i = 0; i < 90; ++i) {
        const int r = g.addRow();
        g.setText(r, reports::UnrecCol::Serial, QString::number(r));
        g.setText(r, reports::UnrecCol::Project, QStringLiteral("青岚湾花园(在管)"));
        g.setText(r, reports::UnrecCol::Customer, QStringLiteral("客户%1").arg(i, 3, 10, QLatin1Char('0')));
        // The figure columns are filled as one contiguous run of the column enum, from PropertyFee
        // through YearTotal.
        for (int c = reports::UnrecCol::PropertyFee; c <= reports::UnrecCol::YearTotal; ++c)
            g.setText(r, c, QStringLiteral("%1.50").arg(i * 10 + c));
    }
    const reports::PrintHeading heading =
        reports::unreceivedPrintHeading({2024, QStringLiteral("06")}, QDate(2024, 6, 30));

    QTemporaryDir dir;
    // writeReportPdf returns the path it wrote, which should be exactly the path it was given.
    const QString file = reports::writeReportPdf(g, heading, dir.filePath(QStringLiteral("应收.pdf")));
    EXPECT_EQ(file, dir.filePath(QStringLiteral("应收.pdf")));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() == 1);   // no temporary left

    const int pages = pdfPages(file);
    // More than two pages guarantees at least one page break across the bands and one down the
    // rows.
    ASSERT_GT(pages, 2);
    // the same plan the painter used: across the bands first, then down
    const reports::PrintPlan plan = reports::planPrintPages(g, printArea(), reports::printHeadingPoints(), heading.repeatCols);
    // pdfinfo's page count must equal bands × row blocks from the recomputed plan, so the per-page
    // checks below look at the right band and block.
    ASSERT_EQ(pages, plan.pageCount());
    ASSERT_GT(plan.bands.size(), 1);

    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const QString text = pdfPageText(file, page);
        EXPECT_TRUE(text.contains(noBlanks(heading.title)));
        EXPECT_TRUE(text.contains(QStringLiteral("截止年月：2024年06月")));
        EXPECT_TRUE(text.contains(QStringLiteral("制表日期：2024-06-30")));
        // The page-number text is built for this page out of the total, whitespace stripped as
        // pdftotext's output is.
        EXPECT_TRUE(text.contains(noBlanks(reports::pageNumberText(page, pages))));
        // the header row texts of this page's columns (the repeated names included)
        for (int col : plan.bands.at(plan.bandOf(page - 1))) {
            if (col == reports::UnrecCol::Serial)
                continue;   // its narrow column breaks "序号" over two lines
            EXPECT_TRUE(text.contains(noBlanks(g.text(headerRows - 1, col)))) << g.text(headerRows - 1, col).toStdString();
        }
        // the rows of its block, and not the next block's first row
        const auto block = plan.rows.at(plan.rowBlockOf(page - 1));
        // The block's first and last customers prove the whole block is on this page. The next
        // block's first customer must be absent, which proves the break falls exactly where the
        // plan puts it.
        EXPECT_TRUE(text.contains(g.text(block.first, reports::UnrecCol::Customer)));
        EXPECT_TRUE(text.contains(g.text(block.second, reports::UnrecCol::Customer)));
        // The last block of rows has no following row to check.
        if (block.second + 1 < g.rows()) {
            EXPECT_FALSE(text.contains(g.text(block.second + 1, reports::UnrecCol::Customer)));
        }
    }
}

TEST(PrintPdf, AFileThatCannotBeWrittenThrowsAndLeavesNothing)
{
    QTemporaryDir dir;
    // The folder does not exist, so the PDF cannot be created there.
    const QString missingFolder = dir.filePath(QStringLiteral("无此目录/a.pdf"));
    EXPECT_THROW(reports::writeReportPdf(makeGrid(3, 1000, 3), {QStringLiteral("表"), {}, QDate(2024, 1, 1), 1}, missingFolder),
                 reports::PrintError);
    // Hidden files are listed too, so a leftover dot-named temporary would also be caught.
    // NoDotAndDotDot keeps "." and ".." out of the count.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// Projects A1, A2 of department D1 with operations rows; employee 1001 of D1 for the tool.
struct PrintFixture : ::testing::Test {
    testing_support::TestDb db;
    QTemporaryDir dir;

    // Both projects belong to department D1 with the status "在管". The list run later shows their
    // operations names with that status, as in "甲一花园(在管)".
    void SetUp() override
    {
        testing_support::addToolLogin(db);
        addProject(db, QStringLiteral("A1"), QStringLiteral("甲一"), QStringLiteral("D1"), QStringLiteral("在管"));
        addProject(db, QStringLiteral("A2"), QStringLiteral("甲二"), QStringLiteral("D1"), QStringLiteral("在管"));
        OpsRow o;
        o.project = QStringLiteral("A1");
        o.projectName = QStringLiteral("甲一花园");
        // The same OpsRow is reused, so the two operations rows differ only in project code and
        // name.
        addOperations(db, o);
        o.project = QStringLiteral("A2");
        o.projectName = QStringLiteral("甲二大厦");
        addOperations(db, o);
    }
};

TEST_F(PrintFixture, TheToolWritesThePagesTheWindowPreviews)
{
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    // A fixed --today makes the date line on every page predictable.
    const testing_support::ToolRun run = testing_support::runReportTool(
        {QStringLiteral("--db"), db.path(), QStringLiteral("--user"), QStringLiteral("1001"), QStringLiteral("--report"),
         QStringLiteral("list"), QStringLiteral("--today"), QStringLiteral("2024-03-15"), QStringLiteral("--out"), pdf});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const int pages = pdfPages(pdf);
    ASSERT_GE(pages, 1);
    // The project-name header and the first project's name must appear on every page, which holds
    // only if the name columns repeat on each band.
    for (int page = 1; page <= pages; ++page) {
        const QString text = pdfPageText(pdf, page);
        EXPECT_TRUE(text.contains(QStringLiteral("在管项目一览表")));
        EXPECT_TRUE(text.contains(QStringLiteral("制表日期：2024-03-15")));
        EXPECT_TRUE(text.contains(QStringLiteral("项目名称")));
        EXPECT_TRUE(text.contains(QStringLiteral("甲一花园(在管)")));
        EXPECT_TRUE(text.contains(noBlanks(reports::pageNumberText(page, pages))));
    }

    logIn(QStringLiteral("D1"), false);
    testing_support::ScriptedDialogs dialogs;
    reports::ProjectListWindow w;
    // The window gets the same fixed date the tool was given, so its pages can match the tool's
    // PDF.
    w.setTodayProvider([] { return QDate(2024, 3, 15); });
    w.show();
    auto *print = w.findChild<QPushButton *>(QStringLiteral("cmdPrint"));
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->text(), QStringLiteral("打印"));
    EXPECT_FALSE(print->isEnabled());   // nothing to print before a run
    w.findChild<QCheckBox *>(QStringLiteral("Check1"))->setChecked(true);
    // A run fills the grid, which turns the print button on.
    w.runClicked();
    ASSERT_TRUE(print->isEnabled());
    EXPECT_EQ(w.runPrintHeading().title, w.spec().title);

    print->click();
    // The preview is looked up as a child of the window once the click has opened it.
    // processEvents then lets it show and paint.
    auto *preview = w.findChild<reports::ReportPrintPreview *>();
    ASSERT_NE(preview, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->reportPrinter()->pageLayout().orientation(), QPageLayout::Landscape);
    // The preview must paint as many pages as the tool wrote, so the window and the tool page the
    // report alike.
    EXPECT_EQ(preview->paintedPages(), pages);
    // Screenshots are taken only when the environment variable names a folder. Nothing else
    // depends on them.
    const QString shots = qEnvironmentVariable("OPS_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        preview->resize(1200, 850);
        QApplication::processEvents();
        preview->grab().save(shots + QStringLiteral("/print-preview-list.png"));
    }
    // "print to file" in the print dialog: the PDF goes through the door every file goes through,
    // so a link in its place is replaced, never followed into the file it points at
    testing_support::checkOutputRules(
        [&](const QString &path) {
            // Dialog messages are counted before the write. A write that adds no message counts as
            // success, and otherwise the newest message is the reported reason.
            const int before = int(dialogs.messages().size());
            QPrinter toFile(QPrinter::HighResolution);
            toFile.setOutputFormat(QPrinter::PdfFormat);
            toFile.setOutputFileName(path);
            // Emitting paintRequested with a PDF printer runs the same painting the preview does,
            // but into the file.
            emit preview->paintRequested(&toFile);
            const QStringList said = dialogs.messages();
            return testing_support::WriteOutcome{said.size() == before, said.size() > before ? said.last() : QString()};
        },
        QStringLiteral(".pdf"));
    // The close is processed before the test ends and the window is destroyed.
    preview->close();
    QApplication::processEvents();
}

TEST_F(PrintFixture, RowButtonsStayApartFromEachOtherAndFromTheCloseButton)
{
    logIn(QStringLiteral("D1"), false);
    testing_support::ScriptedDialogs dialogs;
    reports::ProjectListWindow w;
    w.show();
    // another button of the row, as a report adds its own
    QPushButton *extra = w.addRowButton(QStringLiteral("cmdExtra"), QStringLiteral("图表"));
    // These names are in the order the buttons are expected to read, with Command1 last.
    const QStringList names{QStringLiteral("Command5"), QStringLiteral("Command7"), QStringLiteral("cmdPrint"),
                            QStringLiteral("cmdExtra"), QStringLiteral("Command1")};
    for (int width : {500, 800, 1030, 1600}) {
        w.resize(width, 700);
        QApplication::processEvents();
        QList<QPushButton *> buttons;
        for (const QString &n : names)
            buttons << w.findChild<QPushButton *>(n);
        // Each pair of buttons is compared once (i < j). A missing button stops the width's checks
        // before a null is used.
        for (int i = 0; i < buttons.size(); ++i) {
            ASSERT_NE(buttons.at(i), nullptr) << names.at(i).toStdString();
            for (int j = i + 1; j < buttons.size(); ++j)
                EXPECT_FALSE(buttons.at(i)->geometry().intersects(buttons.at(j)->geometry()))
                    << width << " px: " << names.at(i).toStdString() << " over " << names.at(j).toStdString();
        }
        // in reading order as they were added, 退出 last (a narrow window wraps them onto more rows)
        for (int i = 0; i + 1 < buttons.size(); ++i)
            EXPECT_TRUE(buttons.at(i)->y() < buttons.at(i + 1)->y() ||
                        (buttons.at(i)->y() == buttons.at(i + 1)->y() && buttons.at(i)->x() < buttons.at(i + 1)->x()))
                << width << " px: " << names.at(i).toStdString();
    }
    // The check runs after the last resize to 1600 px. At that width the added button still shares
    // Command7's row.
    EXPECT_EQ(extra->y(), w.findChild<QPushButton *>(QStringLiteral("Command7"))->y());
}

TEST_F(PrintFixture, AClickedListRowCopiesWithItsHeaderRow)
{
    logIn(QStringLiteral("D1"), false);
    testing_support::ScriptedDialogs dialogs;
    reports::ProjectListWindow w;
    w.setTodayProvider([] { return QDate(2024, 3, 15); });
    w.show();
    w.findChild<QCheckBox *>(QStringLiteral("Check1"))->setChecked(true);
    w.runClicked();
    ui::FlexGrid *grid = w.grid();
    const ui::GridData &g = grid->gridData();
    ASSERT_EQ(g.rows(), 4);   // header, A1, A2, totals
    QApplication::processEvents();

    // The click lands on column 3 of grid row 2, which is project A2 below the header.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(2, 3).center());
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    // Exactly two lines means the copy holds the header row and the clicked row, with no trailing
    // newline.
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    QStringList header, row;
    // Columns of width 0 are hidden and left out of both copied lines. The lines are joined with
    // tabs in column order.
    for (int c = 0; c < g.cols(); ++c)
        if (g.colWidth(c) != 0) {
            header << g.text(0, c);
            row << g.text(2, c);
        }
    EXPECT_EQ(lines.at(0), header.join(QLatin1Char('\t')));
    EXPECT_EQ(lines.at(1), row.join(QLatin1Char('\t')));
    // Row 2's serial is "2", followed by its operations name with its status.
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("2\t甲二大厦(在管)\t")));
}

TEST_F(PrintFixture, EachWindowPrintsItsOwnTitleAndPeriod)
{
    logIn(QStringLiteral("D1"), false);
    testing_support::ScriptedDialogs dialogs;
    const QDate today(2024, 6, 30);
    reports::ProjectListWindow list;
    reports::LedgerWindow ledger;
    reports::UnreceivedWindow unreceived;
    const struct {
        const char *name;
        const reports::ReportFrame &window;
        reports::PrintHeading heading;
        QString period;
    } cases[] = {
        {"list", list, reports::projectListPrintHeading(today), QString()},
        {"ledger", ledger, reports::ledgerPrintHeading({2024, QStringLiteral("01"), QStringLiteral("06")}, today),
         QStringLiteral("台账年月：2024年01月至06月")},
        {"unreceived", unreceived, reports::unreceivedPrintHeading({2024, QStringLiteral("06")}, today),
         QStringLiteral("截止年月：2024年06月")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each window's printed title must be its own spec title, so the printed heading follows
        // the window it came from.
        EXPECT_EQ(c.heading.title, c.window.spec().title);
        // The list has no period line, so its period is empty.
        EXPECT_EQ(c.heading.period, c.period);
        EXPECT_EQ(c.heading.date, today);
        // the serial number and the name columns repeat on every band
        EXPECT_GE(c.heading.repeatCols, 2);
    }
    // The ledger repeats every column up to and including Name. This fits its sheet repeating
    // "$A:$D", four columns.
    EXPECT_EQ(cases[1].heading.repeatCols, reports::LedgerCol::Name + 1);
}
