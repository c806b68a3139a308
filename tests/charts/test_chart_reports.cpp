// The 图表 button of each report window on the demo database: the chart window against the grid,
// the PNG it saves, and the native chart sheet of the export read back from the .xlsx.
#include "ScriptedDialogs.h"
#include "XlsxReadBack.h"

#include "db/Connection.h"
#include "db/Schema.h"
#include "demo/DemoData.h"
#include "login/LoginState.h"
#include "reports/ledger/LedgerWindow.h"
#include "reports/list/ProjectListWindow.h"
#include "reports/output/ReportChartSheet.h"
#include "reports/output/ReportChartWindow.h"
#include "reports/receivables/UnreceivedWindow.h"
#include "ui/FlexGrid.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Lets gtest print a QString in failure messages as quoted text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using reports::ChartPanel;
using reports::ReportChart;
using testing_support::ScriptedDialogs;

// The same day is given to the demo database and to every report window, so dates the reports
// compute line up with the demo data.
const QDate kToday(2024, 6, 15);

// Reads a grid cell as a number, dropping one trailing percent sign: " 12.5% " gives 12.5. Text
// that does not parse gives 0.
double number(const QString &text)
{
    QString t = text.trimmed();
    if (t.endsWith(QLatin1Char('%')))
        t.chop(1);
    return t.toDouble();
}

// ---------------------------------------------------------------- what each chart must show,
// worked out from the grid independently of the chart code

void expectUnreceived(const ui::GridData &g, const ReportChart &chart)
{
    // The six aged-amount columns of the grid, in the order of the chart's six stacked series, so
    // ages[i] is compared with series i.
    const QVector<int> ageCols{11, 12, 13, 15, 16, 17};
    QStringList names;
    QVector<QVector<double>> ages(6);
    QString current;
    int totals = -1;
    // A row reading 合计 in column 1 is the company totals. A row reading 小计 in column 2 closes a
    // project: its name is the column-1 text of the first row after the previous subtotal, and its
    // aged amounts are the subtotal's.
    for (int r = g.fixedRows(); r < g.rows(); ++r) {
        if (g.text(r, 1) == QStringLiteral("合计")) {
            totals = r;
        } else if (g.text(r, 2) == QStringLiteral("小计")) {
            names << current;
            current.clear();
            for (int i = 0; i < 6; ++i)
                ages[i] << number(g.text(r, ageCols.at(i)));
        } else if (current.isEmpty()) {
            current = g.text(r, 1);
        }
    }
    ASSERT_GT(names.size(), 1) << "the demo should have several projects with debts";
    ASSERT_GE(totals, 0);
    ASSERT_EQ(chart.panels.size(), 2);
    EXPECT_EQ(chart.panels.at(0).categories, names);
    double oldDebts = 0;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(chart.panels.at(0).series.at(i).values, ages.at(i)) << i;
        double sum = 0;
        for (double v : ages.at(i))
            sum += v;
        // the stacks add up to the company total of the same age
        EXPECT_NEAR(sum, number(g.text(totals, ageCols.at(i))), 0.005) << i;
        // The second panel has one series: the company totals, one value per age column in the
        // same order.
        EXPECT_DOUBLE_EQ(chart.panels.at(1).series.at(0).values.at(i), number(g.text(totals, ageCols.at(i))));
        // Indexes 3 to 5 are summed as the older debts the message below refers to.
        oldDebts += i >= 3 ? sum : 0;
    }
    EXPECT_GT(oldDebts, 0) << "the demo should carry debts older than a year";
}

void expectLedger(const ui::GridData &g, const ReportChart &chart)
{
    QStringList names;
    QVector<double> rates;
    int totals = -1;
    // Every row with text in column 1 other than 合计 is one project: its name comes from column 3
    // and its rate from column 4.
    for (int r = g.fixedRows(); r < g.rows(); ++r) {
        if (g.text(r, 1) == QStringLiteral("合计"))
            totals = r;
        else if (!g.text(r, 1).isEmpty())
            names << g.text(r, 3), rates << number(g.text(r, 4));
    }
    ASSERT_GT(names.size(), 1);
    ASSERT_GE(totals, 0);
    ASSERT_EQ(chart.panels.size(), 1);
    const ChartPanel &p = chart.panels.at(0);
    EXPECT_EQ(p.categories, names);
    ASSERT_EQ(p.series.size(), 2);
    EXPECT_EQ(p.series.at(0).values, rates);
    // The company rate is the totals row's column 6 over column 5, as a percentage: 30 over 120
    // gives 25. The second series draws it as a flat line, the same value under every category.
    const double company = number(g.text(totals, 6)) / number(g.text(totals, 5)) * 100;
    EXPECT_GT(company, 0);
    for (double v : p.series.at(1).values)
        EXPECT_NEAR(v, company, 1e-9);
}

void expectProjectList(const ui::GridData &g, const ReportChart &chart)
{
    QMap<QString, int> validity, states;
    int rows = 0;
    // Each project row is counted twice: once under its column-7 text for panel 0, and once under
    // the text inside the last parentheses of its name for panel 1, so "Alpha(open)" counts under
    // "open".
    for (int r = g.fixedRows(); r < g.rows(); ++r) {
        const QString name = g.text(r, 1);
        if (name.isEmpty() || name == QStringLiteral("合计"))
            continue;
        ++rows;
        ++validity[g.text(r, 7)];
        ++states[name.mid(name.lastIndexOf(QLatin1Char('(')) + 1).chopped(1)];
    }
    ASSERT_GT(rows, 1);
    ASSERT_EQ(chart.panels.size(), 2);
    for (int p = 0; p < 2; ++p) {
        const ChartPanel &panel = chart.panels.at(p);
        const QMap<QString, int> &tally = p == 0 ? validity : states;
        int sum = 0;
        for (int i = 0; i < panel.categories.size(); ++i) {
            // tally.value gives 0 for a category that no row produced, so a spare chart category
            // fails here.
            EXPECT_EQ(panel.series.at(0).values.at(i), tally.value(panel.categories.at(i))) << panel.categories.at(i).toStdString();
            sum += int(panel.series.at(0).values.at(i));
        }
        // Categories must split the rows without overlap or gaps: the counts of each panel add up
        // to the number of project rows.
        EXPECT_EQ(sum, rows) << "every row is counted once in panel " << p;
    }
}

// ---------------------------------------------------------------- the chart sheet read back

struct SheetRef {
    QString sheet;
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
};

// Letters as base 26 without a zero digit, uppercase only: "A" gives 1, "Z" 26, "AB" 1*26+2 = 28.
int columnNumber(const QString &letters)
{
    int n = 0;
    for (QChar ch : letters)
        n = n * 26 + (ch.unicode() - 'A' + 1);
    return n;
}

// The inverse of columnNumber: 28 gives 'B' from (28-1)%26 = 1, then c becomes 27/26 = 1, which
// gives 'A', so the result is "AB". A column of 0 or less gives an empty string.
QString columnLetters(int col)
{
    QString s;
    for (int c = col; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

// Accepts only absolute references with an optional leading '=' and quoted sheet name:
// "='Data'!$B$3:$B$9" gives sheet Data, columns 2 to 2, rows 3 to 9. Relative references, and
// sheet names containing ' or !, do not match.
bool parseRef(QString f, SheetRef *out)
{
    static const QRegularExpression re(
        QStringLiteral("^=?'?([^'!]+)'?!\\$([A-Z]+)\\$(\\d+)(?::\\$([A-Z]+)\\$(\\d+))?$"));
    const QRegularExpressionMatch m = re.match(f.trimmed());
    if (!m.hasMatch())
        return false;
    out->sheet = m.captured(1);
    out->col1 = columnNumber(m.captured(2));
    out->row1 = m.captured(3).toInt();
    out->col2 = m.captured(4).isEmpty() ? out->col1 : columnNumber(m.captured(4));
    out->row2 = m.captured(5).isEmpty() ? out->row1 : m.captured(5).toInt();
    return true;
}

// Evaluates what a chart reads, following the chart sheet's formulas down to the report sheet;
// every cell finally read must lie on the report sheet.
class ChartSheetReader {
public:
    ChartSheetReader(const QJsonObject &book, const QString &reportSheet) : m_book(book), m_report(reportSheet) {}

    // The read-back JSON keeps cells under sheets.cells[sheet][address]. A cell that is not there
    // gives an empty object, whose value is undefined.
    QJsonObject cell(const QString &sheet, int row, int col) const
    {
        return m_book[QStringLiteral("sheets")][QStringLiteral("cells")][sheet][columnLetters(col) + QString::number(row)]
            .toObject();
    }

    // Fixed texts (names that are no cell of the report) may stand on the chart sheet; figures may not.
    QJsonValue read(const QString &sheet, int row, int col, bool figure = true) const
    {
        // Formulas are followed until a stored value is reached. Only that final value counts, and
        // for a figure it must stand on the report sheet. Names (figure false) may be literals on
        // the chart sheet.
        const QJsonObject c = cell(sheet, row, col);
        if (c.contains(QStringLiteral("formula")))
            return evaluate(c[QStringLiteral("formula")].toString());
        if (figure) {
            EXPECT_EQ(sheet, m_report) << "a figure read from outside the report sheet";
        }
        return c[QStringLiteral("value")];
    }

    // Reads row by row, left to right within each row, so a one-column range gives its cells top
    // to bottom.
    QVector<QJsonValue> readRange(const QString &formula, bool figures = true) const
    {
        SheetRef r;
        EXPECT_TRUE(parseRef(formula, &r)) << formula.toStdString();
        QVector<QJsonValue> out;
        for (int row = r.row1; row <= r.row2; ++row)
            for (int col = r.col1; col <= r.col2; ++col)
                out << read(r.sheet, row, col, figures);
        return out;
    }

    // Understands the three kinds of formula the chart sheet is checked for: a single-cell
    // reference, COUNTIF over a range, and the guarded ratio IF(N(x)=0,0,y/x). Any other formula
    // is a test failure with an undefined value.
    QJsonValue evaluate(const QString &formula) const
    {
        SheetRef r;
        if (parseRef(formula, &r))
            return read(r.sheet, r.row1, r.col1);
        static const QRegularExpression countIf(QStringLiteral("^=COUNTIF\\(([^,]+),\"(.*)\"\\)$"));
        static const QRegularExpression ratio(QStringLiteral("^=IF\\(N\\(([^)]+)\\)=0,0,([^/]+)/([^)]+)\\)$"));
        QRegularExpressionMatch m = countIf.match(formula);
        if (m.hasMatch()) {
            const QString criterion = m.captured(2);
            int n = 0;
            for (const QJsonValue &v : readRange(m.captured(1))) {
                const QString t = v.toVariant().toString();
                // A criterion starting with '*' matches as a suffix, so "*open" counts texts
                // ending in "open". Any other criterion matches exactly; no other wildcard is
                // handled.
                n += (criterion.startsWith(QLatin1Char('*')) ? t.endsWith(criterion.mid(1)) : t == criterion) ? 1 : 0;
            }
            return n;
        }
        m = ratio.match(formula);
        if (m.hasMatch()) {
            // Like the IF, a zero or blank divisor gives 0. The check below makes sure the N()
            // argument and the divisor are the same expression.
            const double den = evaluate(m.captured(3)).toDouble(), num = evaluate(m.captured(2)).toDouble();
            EXPECT_EQ(m.captured(1), m.captured(3));
            return den == 0 ? 0.0 : num / den;
        }
        ADD_FAILURE() << "unexpected formula " << formula.toStdString();
        return {};
    }

private:
    QJsonObject m_book;
    QString m_report;
};

// ---------------------------------------------------------------- the three reports

struct ReportCase {
    // A name for SCOPED_TRACE and for the file names the tests write.
    const char *name;
    QString sheet;   // the report sheet's name
    // Builds a fresh window with today and its inputs fixed, so each test run sees the same data.
    std::function<std::unique_ptr<reports::ReportFrame>()> open;   // a window with its inputs set
    // Checks the window's chart against figures worked out from its grid.
    std::function<void(const ui::GridData &, const ReportChart &)> expect;
};

QList<ReportCase> reportCases()
{
    return {
        {"unreceived", QStringLiteral("项目未收款明细"),
         [] {
             auto w = std::make_unique<reports::UnreceivedWindow>();
             // The today provider, the date picker and the combo text are all pinned, so the
             // report covers the same period on every run.
             w->setTodayProvider([] { return kToday; });
             w->findChild<QDateEdit *>(QStringLiteral("DTPicker1"))->setDate(kToday);
             w->findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentText(QStringLiteral("06"));
             return std::unique_ptr<reports::ReportFrame>(std::move(w));
         },
         expectUnreceived},
        {"ledger", QStringLiteral("项目运营分析台账"),
         [] {
             auto w = std::make_unique<reports::LedgerWindow>();
             w->setTodayProvider([] { return kToday; });
             w->findChild<QDateEdit *>(QStringLiteral("DTPicker1"))->setDate(kToday);
             w->findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentText(QStringLiteral("01"));
             w->findChild<QComboBox *>(QStringLiteral("Combo2"))->setCurrentText(QStringLiteral("06"));
             return std::unique_ptr<reports::ReportFrame>(std::move(w));
         },
         expectLedger},
        {"list", QStringLiteral("项目运营信息表"),
         [] {
             // The list report needs only a fixed today; it has no date or combo inputs to set.
             auto w = std::make_unique<reports::ProjectListWindow>();
             w->setTodayProvider([] { return kToday; });
             return std::unique_ptr<reports::ReportFrame>(std::move(w));
         },
         expectProjectList},
    };
}

class ChartReports : public ::testing::Test {
protected:
    // One demo database per suite, dated kToday, in a temporary directory that every test of the
    // suite shares; TearDownTestSuite deletes the directory with the database.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        demo::DemoSpec spec = demo::DemoSpec::demo();
        spec.today = kToday;
        demo::createDemoDatabase(s_dir->filePath(QStringLiteral("demo.db")), spec);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        // Each test points the global connection string at the suite's database and opens the main
        // connection; on failure, the scripted dialogs hold the message.
        db::ConnectionString() = db::embeddedConnectionString(s_dir->filePath(QStringLiteral("demo.db")));
        ASSERT_TRUE(db::OpenMainConnection()) << dialogs.lastText().toStdString();
        // The global login state is reset to a known employee with special audit allowed, so no
        // earlier test leaves a different user behind.
        login::LoginState &s = login::loginState();
        s.clear();
        s.EmployeeNo = QStringLiteral("1001");
        s.EmployeeName = QStringLiteral("张伟");
        login::SpecialAuditAllowed() = true;
    }

    // Opens the report, ticks every project and runs it.
    std::unique_ptr<reports::ReportFrame> run(const ReportCase &c)
    {
        auto w = c.open();
        w->resize(1400, 800);
        w->show();
        // The chart button must be off until a run has filled the grid.
        EXPECT_FALSE(chartButton(*w)->isEnabled()) << "before any run";
        w->selectAll(true);
        // Command5 runs the report over every project ticked by selectAll.
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Command5")), Qt::LeftButton);
        // The run's own messages are dropped, so later checks see only the dialogs that they
        // cause.
        dialogs.clear();
        return w;
    }
    // ASSERT cannot be used in a function that returns a value, so a missing button is recorded as
    // a failure and null is returned.
    static QPushButton *chartButton(const reports::ReportFrame &w)
    {
        auto *b = w.findChild<QPushButton *>(QStringLiteral("cmdChart"));
        EXPECT_NE(b, nullptr);
        return b;
    }

    // Scripted dialogs: queued save names and answers are handed out in order, and every dialog
    // shown is recorded.
    ScriptedDialogs dialogs;
    static QTemporaryDir *s_dir;
};

QTemporaryDir *ChartReports::s_dir = nullptr;

} // namespace

TEST_F(ChartReports, ChartWindowShowsTheGridsFiguresAndSavesItsPicture)
{
    QTemporaryDir out;
    for (const ReportCase &c : reportCases()) {
        SCOPED_TRACE(c.name);
        auto w = run(c);
        const ui::GridData grid = w->grid()->gridData();
        ASSERT_GT(grid.rows(), grid.fixedRows() + 1);
        ASSERT_TRUE(chartButton(*w)->isEnabled());
        EXPECT_EQ(chartButton(*w)->text(), QStringLiteral("图表"));

        QTest::mouseClick(chartButton(*w), Qt::LeftButton);
        const auto windows = w->findChildren<reports::ReportChartWindow *>();
        ASSERT_EQ(windows.size(), 1);
        reports::ReportChartWindow *cw = windows.first();
        ASSERT_TRUE(cw->isVisible());
        c.expect(grid, cw->chart());
        // An ASSERT inside an expect helper returns only from that helper; this stops the case
        // once one has failed.
        ASSERT_FALSE(HasFatalFailure());

        // the views draw the chart's figures, and show one on hover
        const auto views = cw->findChildren<QChartView *>();
        ASSERT_EQ(views.size(), cw->chart().panels.size());
        for (int p = 0; p < views.size(); ++p) {
            const ChartPanel &panel = cw->chart().panels.at(p);
            // Panel p is drawn in the view named chartView_p, with a bar series first. Its bar
            // sets follow the panel's non-line series in order, so `set` advances only for bars.
            QChartView *view = cw->findChild<QChartView *>(QStringLiteral("chartView_%1").arg(p));
            ASSERT_NE(view, nullptr);
            auto *bars = qobject_cast<QAbstractBarSeries *>(view->chart()->series().first());
            ASSERT_NE(bars, nullptr);
            int set = 0;
            for (const reports::ChartSeries &s : panel.series) {
                if (s.line)
                    continue;
                QBarSet *b = bars->barSets().at(set++);
                EXPECT_EQ(b->label(), s.name);
                ASSERT_EQ(b->count(), s.values.size());
                for (int i = 0; i < b->count(); ++i)
                    EXPECT_DOUBLE_EQ(b->at(i), s.values.at(i));
            }
            // Hovering the first category of the first bar set must show the same text as
            // chartValueText, starting with the category label that the axis shows.
            emit bars->barSets().first()->hovered(true, 0);
            EXPECT_EQ(view->toolTip(), reports::chartValueText(panel, 0, 0));
            EXPECT_TRUE(view->toolTip().startsWith(reports::chartCategoryLabels(panel).first()));   // as the axis names it
        }

        // a picture for the eye, then the save button: written whole, or an error and no file
        cw->resize(1300, 560);
        QApplication::processEvents();
        // A picture under OPS_BINARY_DIR, for looking at only; the save checks below use their own
        // files.
        const QString shots = qEnvironmentVariable("OPS_BINARY_DIR") + QStringLiteral("/screenshots");
        QDir().mkpath(shots);
        EXPECT_TRUE(cw->writePicture(shots + QStringLiteral("/chart-%1.png").arg(QString::fromLatin1(c.name))));
        const QString png = out.filePath(QStringLiteral("%1.png").arg(QString::fromLatin1(c.name)));
        // The next save dialog is answered with this path; the file must then load as an image
        // wider than 600 pixels, and the dialog must have offered *.png.
        dialogs.saveNames << png;
        QTest::mouseClick(cw->findChild<QPushButton *>(QStringLiteral("cmdSavePicture")), Qt::LeftButton);
        QImage saved(png);
        ASSERT_FALSE(saved.isNull()) << dialogs.lastText().toStdString();
        EXPECT_GT(saved.width(), 600);
        EXPECT_TRUE(dialogs.lastSaveFilter.contains(QStringLiteral("*.png")));
        // saving over it again asks first; No leaves the picture as it was
        const QByteArray before = [&] { QFile f(png); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        dialogs.clear();
        dialogs.saveNames << png;
        dialogs.answers << false;
        QTest::mouseClick(cw->findChild<QPushButton *>(QStringLiteral("cmdSavePicture")), Qt::LeftButton);
        ASSERT_EQ(dialogs.shown.size(), 2) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(dialogs.shown.at(1).kind, testing_support::Shown::Question);
        EXPECT_TRUE(dialogs.shown.at(1).text.contains(QFileInfo(png).fileName()));
        EXPECT_EQ([&] { QFile f(png); f.open(QIODevice::ReadOnly); return f.readAll(); }(), before);
        // A path in a folder that does not exist: no file appears, the message starts with 图片保存失败,
        // and no .tmp file is left in the output folder.
        const QString blocked = out.filePath(QStringLiteral("no-such-folder/%1.png").arg(QString::fromLatin1(c.name)));
        dialogs.saveNames << blocked;
        dialogs.clear();
        QTest::mouseClick(cw->findChild<QPushButton *>(QStringLiteral("cmdSavePicture")), Qt::LeftButton);
        EXPECT_FALSE(QFileInfo::exists(blocked));
        EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("图片保存失败"))) << dialogs.lastText().toStdString();
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).filter(QStringLiteral(".tmp")).isEmpty());

        // back to the header rows: the button is off and opens nothing
        w->grid()->setRows(w->grid()->fixedRows());
        EXPECT_FALSE(chartButton(*w)->isEnabled());
        w->chartClicked();
        EXPECT_EQ(w->findChildren<reports::ReportChartWindow *>().size(), 1);
    }
}

TEST_F(ChartReports, ExportAddsAChartSheetWhoseSeriesReadTheReportSheet)
{
    QTemporaryDir out;
    for (const ReportCase &c : reportCases()) {
        SCOPED_TRACE(c.name);
        auto w = run(c);
        QTest::mouseClick(chartButton(*w), Qt::LeftButton);
        const ReportChart chart = w->findChild<reports::ReportChartWindow *>()->chart();

        const QString file = out.filePath(QStringLiteral("%1.xlsx").arg(QString::fromLatin1(c.name)));
        dialogs.saveNames << file;
        // Command7 exports the report. The workbook is then read back to JSON by the Python script
        // and must hold the report sheet followed by the chart sheet, with one chart for each
        // panel.
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Command7")), Qt::LeftButton);
        ASSERT_TRUE(QFileInfo::exists(file)) << dialogs.lastText().toStdString();

        const QJsonObject book = testing_support::readWorkbook(
            file, qEnvironmentVariable("OPS_SOURCE_DIR") + QStringLiteral("/tests/charts/read_chart.py"));
        ASSERT_FALSE(book.isEmpty());
        EXPECT_EQ(book[QStringLiteral("sheets")][QStringLiteral("order")].toArray().toVariantList(),
                  (QVariantList{c.sheet, reports::chartSheetName()}));
        const QJsonArray charts = book[QStringLiteral("charts")].toArray();
        ASSERT_EQ(charts.size(), chart.panels.size());
        const ChartSheetReader reader(book, c.sheet);
        int direct = 0;
        for (int p = 0; p < chart.panels.size(); ++p) {
            const ChartPanel &panel = chart.panels.at(p);
            const QJsonObject ch = charts.at(p).toObject();
            EXPECT_TRUE(ch[QStringLiteral("title")].toString().contains(panel.title));
            // A stacked panel must be exported as a stacked bar chart, and any other panel as a
            // clustered one.
            EXPECT_EQ(ch[QStringLiteral("kinds")].toArray().first().toString(),
                      panel.stacked ? QStringLiteral("barChart:stacked") : QStringLiteral("barChart:clustered"));
            const QJsonArray series = ch[QStringLiteral("series")].toArray();
            // a line (the company rate) is no second set of bars: it is named in the title
            QVector<int> bars;
            for (int j = 0; j < panel.series.size(); ++j) {
                if (!panel.series.at(j).line)
                    bars << j;
                else
                    EXPECT_TRUE(ch[QStringLiteral("title")].toString().contains(panel.series.at(j).name));
            }
            ASSERT_EQ(series.size(), bars.size());
            // an axis in percent has no "（%）" in its title
            if (panel.percent) {
                EXPECT_FALSE(ch[QStringLiteral("title")].toString().contains(QStringLiteral("（%）")));
            }
            for (int k = 0; k < bars.size(); ++k) {
                const int j = bars.at(k);
                SCOPED_TRACE(panel.series.at(j).name.toStdString());
                const QJsonObject s = series.at(k).toObject();
                EXPECT_EQ(s[QStringLiteral("name")].toString(), panel.series.at(j).name);
                SheetRef values;
                ASSERT_TRUE(parseRef(s[QStringLiteral("values")].toString(), &values));
                // Counts the series whose values name the report sheet itself rather than cells of
                // the chart sheet.
                direct += values.sheet == c.sheet ? 1 : 0;
                const QVector<QJsonValue> read = reader.readRange(s[QStringLiteral("values")].toString());
                ASSERT_EQ(read.size(), panel.categories.size());
                for (int i = 0; i < read.size(); ++i) {
                    // A percent panel holds percentages while the sheet holds fractions: a rate of
                    // 25 is expected as 0.25.
                    const double expected = panel.series.at(j).values.at(i) / (panel.percent ? 100.0 : 1.0);
                    // an empty report cell reads as no value, which the chart draws as 0
                    EXPECT_NEAR(read.at(i).toDouble(0), expected, 1e-9) << "value " << i;
                }
                // what a viewer that does not recalculate draws: the stored values, equal to the cells; a
                // blank rate is no figure, stored as a gap
                const QJsonArray cache = s[QStringLiteral("cache")].toArray();
                ASSERT_EQ(cache.size(), read.size());
                for (int i = 0; i < read.size(); ++i) {
                    // A value the series marks as missing must be stored as null, not as 0.
                    if (panel.series.at(j).isMissing(i)) {
                        EXPECT_TRUE(cache.at(i).isNull()) << "stored value " << i;
                    } else {
                        EXPECT_NEAR(cache.at(i).toDouble(-1), read.at(i).toDouble(0), 1e-9) << "stored value " << i;
                    }
                }
                // Category names are read with figures false, because a name may be a literal on
                // the chart sheet.
                const QVector<QJsonValue> names = reader.readRange(s[QStringLiteral("categories")].toString(), false);
                ASSERT_EQ(names.size(), panel.categories.size());
                for (int i = 0; i < names.size(); ++i)
                    EXPECT_EQ(names.at(i).toVariant().toString(), panel.categories.at(i));
            }
        }
        // the ledger's rates lie one under the other: that series names the report sheet's cells itself
        if (QByteArray(c.name) == "ledger") {
            EXPECT_EQ(direct, 1);
        }

        // the chart sheet's table: every formula stored with its value, figures formatted as what they are
        const QString expectedFormat = QByteArray(c.name) == "ledger"       ? QStringLiteral("0.00%")
                                       : QByteArray(c.name) == "unreceived" ? QStringLiteral("#,##0.00")
                                                                            : QStringLiteral("0");
        const QJsonObject table = book[QStringLiteral("sheets")][QStringLiteral("cells")][reports::chartSheetName()].toObject();
        int figures = 0;
        for (auto it = table.begin(); it != table.end(); ++it) {
            const QJsonObject cell = it.value().toObject();
            // Only formula cells outside column A are figures; the names in column A are skipped.
            if (!cell.contains(QStringLiteral("formula")) || it.key().startsWith(QLatin1Char('A')))
                continue;   // names
            SCOPED_TRACE(it.key().toStdString());
            ++figures;
            // Each figure is evaluated back to the report sheet, and its stored value must equal
            // that result.
            const QJsonValue source = reader.evaluate(cell[QStringLiteral("formula")].toString());
            // a blank report cell (a rate with nothing billed) gives no value, not 0
            if (!source.isDouble()) {
                EXPECT_TRUE(cell[QStringLiteral("value")].isNull() || cell[QStringLiteral("value")].toString().isEmpty())
                    << cell[QStringLiteral("value")].toDouble();
            } else {
                EXPECT_NEAR(cell[QStringLiteral("value")].toDouble(-1), source.toDouble(0), 1e-9);
            }
            EXPECT_EQ(cell[QStringLiteral("format")].toString(), expectedFormat);
        }
        // A chart sheet without any figure formula would pass the loop vacuously, so at least one
        // is required.
        EXPECT_GT(figures, 0);
    }
}
