// The collections windows as users reach them: through the main window's menu, on the demo database.
#include "e2e_collections.h"

#include "ClientDriver.h"
#include "ScriptedDialogs.h"
#include "XlsxReadBack.h"

#include "db/Dialect.h"
#include "db/Values.h"
#include "mainwin/MainWindow.h"
#include "reports/arrears/ArrearsEngine.h"
#include "reports/receivables/UnreceivedEngine.h"
#include "reports/reminders/NoticePrintPreview.h"
#include "reports/reminders/ReminderEngine.h"
#include "reports/reminders/ReminderSettings.h"
#include "reports/reminders/RemindersWindow.h"
#include "ui/FlexGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace e2e;

namespace e2e_collections {

namespace {

void closeSub(QWidget *w)
{
    // Command1 closes the subwindow. Flushing deferred deletes removes it before the next step
    // opens another.
    click(child<QPushButton>(w, "Command1"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The receivable window's 催缴通知: the reminders of its run, each total equal to the customer's 未收物业费.
void handOver(testing_support::ScriptedDialogs &dialogs, const QString &user, QWidget *reminders)
{
    // The main window is reached through the top level of the reminders window.
    auto *mw = qobject_cast<mainwin::MainWindow *>(reminders->window());
    ASSERT_NE(mw, nullptr);
    mw->runMenuItem(QStringLiteral("项目应收未收款明细表"));
    QWidget *unrec = mw->mdiArea()->activeSubWindow()->widget();
    ASSERT_EQ(unrec->objectName(), QStringLiteral("frm项目未收款明细表"));
    auto *hand = child<QPushButton>(unrec, "催缴通知");
    ASSERT_NE(hand, nullptr);
    // The hand-over button starts disabled and only a run enables it.
    EXPECT_FALSE(hand->isEnabled()) << "催缴通知 before a run";
    // Check1 is ticked and Command5 runs the report; the messages from that run are cleared.
    clickCheckBox(child<QCheckBox>(unrec, "Check1"));
    click(child<QPushButton>(unrec, "Command5"));
    dialogs.clear();
    ASSERT_TRUE(hand->isEnabled());
    click(hand);
    QWidget *taken = mw->mdiArea()->activeSubWindow()->widget();
    ASSERT_EQ(taken->objectName(), QStringLiteral("frm催缴通知单"));
    // The hand-over opens a new reminders window rather than reusing the one passed in.
    EXPECT_NE(taken, reminders);
    screenshot(taken, user + QStringLiteral("-frm催缴通知单-handover"));
    dialogs.clear();

    const ui::GridData &u = child<ui::FlexGrid>(unrec, "MSFlexGrid1")->gridData();
    QHash<QString, QString> figure;   // project code + customer -> 物业费
    // Data rows start after kUnreceivedHeaderRows, and rows with an empty project code are
    // skipped. Keys go through serverTextKey on both grids so they compare alike.
    for (int r = reports::kUnreceivedHeaderRows; r < u.rows(); ++r)
        if (!u.text(r, reports::UnrecCol::ProjectCode).isEmpty())
            figure.insert(db::serverTextKey(u.text(r, reports::UnrecCol::ProjectCode)) + QLatin1Char('|') +
                              db::serverTextKey(u.text(r, reports::UnrecCol::Customer)),
                          u.text(r, reports::UnrecCol::PropertyFee));
    const ui::GridData &g = child<ui::FlexGrid>(taken, "MSFlexGrid1")->gridData();
    EXPECT_GT(g.rows(), 1) << "the hand-over found nobody to remind";
    // Row 0 is the register header. Each reminder must match a receivable row by code and
    // customer, carry that row's property fee text exactly, and have at least kDefaultMinMonths
    // months.
    for (int r = 1; r < g.rows(); ++r) {
        const QString key = db::serverTextKey(g.text(r, reports::RegisterCol::Code)) + QLatin1Char('|') +
                            db::serverTextKey(g.text(r, reports::RegisterCol::Customer));
        ASSERT_TRUE(figure.contains(key)) << key.toStdString();
        EXPECT_EQ(g.text(r, reports::RegisterCol::Amount), figure.value(key)) << key.toStdString();
        EXPECT_GE(g.text(r, reports::RegisterCol::Months).toInt(), reports::ReminderFilter::kDefaultMinMonths);
    }
    closeSub(taken);
    closeSub(unrec);
}

} // namespace

void remindersPath(testing_support::ScriptedDialogs &dialogs, const QString &user, const QString &exportDir, QWidget *w)
{
    auto *grid = child<ui::FlexGrid>(w, "MSFlexGrid1");
    auto *tree = child<QTreeWidget>(w, "TreeView1");
    ASSERT_TRUE(grid && tree);
    for (const char *b : {"cmdNoticePreview", "cmdNoticePdf", "cmdRegisterCsv"})
        EXPECT_FALSE(child<QPushButton>(w, b)->isEnabled()) << b;
    int projects = 0;
    // Counts items that have a parent, the second-level entries. With none, the run below must ask
    // for a project to be ticked and the path ends there.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        projects += (*it)->parent() ? 1 : 0;
    clickCheckBox(child<QCheckBox>(w, "Check1"));

    // a filter that is no amount is refused before anything runs
    auto *amount = child<QLineEdit>(w, "txtMinAmount");
    // A non-numeric amount gives exactly one refusal dialog before anything runs.
    retype(amount, QStringLiteral("abc"));
    click(child<QPushButton>(w, "Command5"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.first().text.contains(QStringLiteral("欠费金额无效")));
    dialogs.clear();
    retype(amount, QStringLiteral("0.01"));
    // Sets an amount of 0.01 and one month, the lowest values used here, for the run that follows.
    child<QSpinBox>(w, "txtMinMonths")->setValue(1);
    click(child<QPushButton>(w, "Command5"));
    if (projects == 0) {
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("请至少勾选一个管理处！")});
        dialogs.clear();
        return;
    }
    // Exactly one message is expected, the completion notice.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.first().text.contains(QStringLiteral("完成"))) << dialogs.lastText().toStdString();
    dialogs.clear();
    ASSERT_GT(grid->rows(), 1) << "nobody owes anything on the demo data";
    screenshot(w, user + QStringLiteral("-frm催缴通知单-run"));

    // the notices in a print preview, printed from there
    click(child<QPushButton>(w, "cmdNoticePreview"));
    auto *preview = w->findChild<reports::NoticePrintPreview *>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(waitFor([preview] { return preview->isVisible() && preview->paintedPages() >= 1; }));
    // At least one painted page per notice, that is, the grid's rows minus its header row.
    EXPECT_GE(preview->paintedPages(), grid->rows() - 1);
    preview->resize(760, 1000);   // a readable page in the picture
    screenshot(preview, user + QStringLiteral("-frm催缴通知单-preview"));
    QPointer<QWidget> gone = preview;
    // Rejecting the preview must also delete it; this is checked once deferred deletes are
    // flushed.
    preview->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());

    // one PDF for the batch: the name typed without its extension gets it
    dialogs.saveNames << exportDir + QStringLiteral("/notices");
    click(child<QPushButton>(w, "cmdNoticePdf"));
    const QString pdf = exportDir + QStringLiteral("/notices.pdf");
    ASSERT_EQ(dialogs.shown.size(), 2) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.shown.at(1).text.contains(QStringLiteral("导出成功"))) << dialogs.shown.at(1).text.toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    f.close();
    QFile::remove(pdf);
    dialogs.clear();

    // the register as CSV and as a workbook, one row per notice
    dialogs.saveNames << exportDir + QStringLiteral("/register.csv");
    click(child<QPushButton>(w, "cmdRegisterCsv"));
    QFile csv(exportDir + QStringLiteral("/register.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    csv.close();
    // The CSV starts with the UTF-8 byte order mark. The rest, split on CRLF, gives a header line
    // plus one line per notice, matching the grid's header row plus its data rows.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.first(), QStringLiteral("管理处代号,项目名称,客户名称,欠费月数,欠费金额,最早欠费年月,最近欠费年月"));
    EXPECT_EQ(lines.size(), grid->rows());
    QFile::remove(csv.fileName());
    dialogs.clear();
    dialogs.saveNames << exportDir + QStringLiteral("/register.xlsx");
    // Command7 writes the workbook. A1 must hold the first header and C2 the first notice's
    // customer.
    click(child<QPushButton>(w, "Command7"));
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("导出成功"))) << dialogs.lastText().toStdString();
    const QJsonObject cells = testing_support::readWorkbook(exportDir + QStringLiteral("/register.xlsx"))[QStringLiteral("cells")].toObject();
    EXPECT_EQ(cells[QStringLiteral("A1")][QStringLiteral("value")].toString(), QStringLiteral("管理处代号"));
    EXPECT_EQ(cells[QStringLiteral("C2")][QStringLiteral("value")].toString(), grid->textMatrix(1, reports::RegisterCol::Customer));
    QFile::remove(exportDir + QStringLiteral("/register.xlsx"));
    dialogs.clear();

    // the settings: an empty company name is refused, a new one is kept
    const bool &refused = whenModal(QStringLiteral("frm催缴通知设置"), [&dialogs](QWidget *d) {
        retype(child<QLineEdit>(d, "txtCompany"), QString());
        click(child<QPushButton>(d, "cmdOK"));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("请输入公司名称！")});
        click(child<QPushButton>(d, "cmdCancel"));
    });
    click(child<QPushButton>(w, "cmdSettings"));
    EXPECT_TRUE(refused);
    dialogs.clear();
    // The second answer saves a new name and 20 payment days. Both must show in the stored
    // settings and in the window's run issue.
    const bool &saved = whenModal(QStringLiteral("frm催缴通知设置"), [&user](QWidget *d) {
        screenshot(d, user + QStringLiteral("-frm催缴通知设置"));
        retype(child<QLineEdit>(d, "txtCompany"), QStringLiteral("青岚湾物业服务有限公司"));
        child<QSpinBox>(d, "txtPaymentDays")->setValue(20);
        click(child<QPushButton>(d, "cmdOK"));
        EXPECT_FALSE(d->isVisible());
    });
    click(child<QPushButton>(w, "cmdSettings"));
    EXPECT_TRUE(saved);
    EXPECT_EQ(reports::readReminderSettings().companyName, QStringLiteral("青岚湾物业服务有限公司"));
    EXPECT_EQ(dynamic_cast<reports::RemindersWindow *>(w)->runIssue().settings.paymentDays, 20);
    // The default settings are written back so later tests start from them.
    EXPECT_TRUE(reports::writeReminderSettings(reports::ReminderSettings{}));
    // No message may appear during the saves.
    EXPECT_TRUE(dialogs.shown.isEmpty());

    handOver(dialogs, user, w);
    dialogs.clear();
}

void arrearsChecks(testing_support::ScriptedDialogs &dialogs, QWidget *w)
{
    auto *grid = child<ui::FlexGrid>(w, "MSFlexGrid1");
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(child<QLabel>(w, "lblNote")->text().contains(QStringLiteral("未收物业费")));
    // A width of 0 keeps the code column hidden.
    EXPECT_EQ(grid->colWidth(reports::ArrearsCol::Code), 0);
    // With only fixed rows there is no total row or month column to check.
    if (grid->rows() <= grid->fixedRows())
        return;
    EXPECT_EQ(grid->textMatrix(grid->rows() - 1, reports::ArrearsCol::Project), QStringLiteral("合计"));
    // One column per default month from FirstMonth on, plus a last column headed 增减.
    EXPECT_EQ(grid->cols(), reports::ArrearsCol::FirstMonth + reports::kArrearsDefaultMonths + 1);
    EXPECT_EQ(grid->textMatrix(0, grid->cols() - 1), QStringLiteral("增减"));
    dialogs.clear();
}

} // namespace e2e_collections
