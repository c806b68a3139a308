// The trend and reminders windows on the trap fixture, driven through their controls.
#include "CollectionsFixture.h"
#include "CsvBytes.h"

#include "ScriptedDialogs.h"
#include "XlsxReadBack.h"

#include "db/ConnectionString.h"
#include "reports/arrears/ArrearsWindow.h"
#include "reports/receivables/UnreceivedWindow.h"
#include "reports/reminders/ReminderSettings.h"
#include "reports/reminders/ReminderSettingsDialog.h"
#include "reports/reminders/RemindersWindow.h"
#include "ui/FlexGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringEncoder>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <algorithm>

using namespace collections_tests;

namespace {

// Looks up a child widget by object name. A missing one records a failure naming it and yields
// nullptr, so tests that cannot go on without it assert on the result.
template <class T>
T *child(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromUtf8(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void click(QWidget &w, const char *name)
{
    QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton);
}

// The date picker sets the cut-off's year and the combo sets its month; the picked date itself is
// fixed at 20 May. So setCutOff(u, 2024, "06") gives the cut-off 202406 seen when the run is
// handed over.
void setCutOff(QWidget &w, int year, const char *month)
{
    child<QDateEdit>(w, "DTPicker1")->setDate(QDate(year, 5, 20));
    child<QComboBox>(w, "Combo1")->setCurrentText(QString::fromLatin1(month));
}

// Reads every column of grid row r as text; row 0 is the heading, so data starts at row 1.
QStringList gridRow(const ui::FlexGrid *g, int r)
{
    QStringList out;
    for (int c = 0; c < g->cols(); ++c)
        out << g->textMatrix(r, c);
    return out;
}

// Settings live in a temporary place and dialogs are scripted. Message boxes and save dialogs take
// their names and answers from queued lists and record what was shown, instead of waiting for a
// user.
struct Windows : ::testing::Test {
    testing_support::TempSettings settings;
    TestDb db;
    testing_support::ScriptedDialogs dialogs;
    QTemporaryDir out;
    void SetUp() override
    {
        addTrapData(db);
        unreceived_tests::logIn();
    }
};

// The reminders window 催缴通知 opened (a window of its own).
reports::RemindersWindow *handedOverTo()
{
    // Scans all top-level widgets and keeps the last RemindersWindow found, or nullptr when none
    // is open.
    reports::RemindersWindow *r = nullptr;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *rw = qobject_cast<reports::RemindersWindow *>(t))
            r = rw;
    return r;
}

} // namespace

TEST_F(Windows, TrendWindowRunsHidesTheCodeAndExportsIt)
{
    reports::ArrearsWindow w;
    // The provider fixes the date the window uses as today.
    w.setTodayProvider([] { return QDate(2024, 7, 2); });
    setCutOff(w, 2024, "06");
    child<QSpinBox>(w, "spnMonths")->setValue(7);
    // Check1 is 全选; ticking it selects every project.
    child<QCheckBox>(w, "Check1")->setChecked(true);
    click(w, "Command5");
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("项目欠费趋势统计完成！")});
    auto *g = child<ui::FlexGrid>(w, "MSFlexGrid1");
    // Header, 东园, 西园 and 合计 make four rows.
    ASSERT_EQ(g->rows(), 4);
    // The code column is hidden by a zero width, so the row is compared from column 1 on.
    EXPECT_EQ(g->colWidth(reports::ArrearsCol::Code), 0);
    EXPECT_EQ(gridRow(g, 1).mid(1), QStringList({QStringLiteral("东园"), QStringLiteral("200.00"), QStringLiteral("320.00"),
                                                  QStringLiteral("250.00"), QStringLiteral("175.00"), QStringLiteral("295.00"),
                                                  QStringLiteral("185.00"), QStringLiteral("205.00"), QStringLiteral("5.00")}));
    // the export carries the code the window hides
    dialogs.clear();
    // The scripted save dialog returns this name. The workbook then holds the code in A5 and the
    // month range in the heading at A3.
    dialogs.saveNames << out.filePath(QStringLiteral("trend.xlsx"));
    click(w, "Command7");
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("项目欠费趋势表导出成功"))) << dialogs.lastText().toStdString();
    const QJsonObject cells = testing_support::readWorkbook(out.filePath(QStringLiteral("trend.xlsx")))[QStringLiteral("cells")].toObject();
    EXPECT_EQ(cells[QStringLiteral("A5")][QStringLiteral("value")].toString(), QStringLiteral("P1"));
    EXPECT_EQ(cells[QStringLiteral("A3")][QStringLiteral("value")].toString(), QStringLiteral(" 月份：2023-12 至 2024-06（7 个月）"));
    // The printed heading repeats the first two columns, code and name, on each page.
    EXPECT_EQ(w.runPrintHeading().repeatCols, 2);
    // CSV with the code the window hides, and the 合计 row with an empty code
    dialogs.clear();
    // The name has no extension, and the window writes trend.csv.
    dialogs.saveNames << out.filePath(QStringLiteral("trend"));
    click(w, "cmdCsv");
    QFile csv(out.filePath(QStringLiteral("trend.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    // mid(3) skips the three-byte UTF-8 byte order mark before the CRLF lines are split.
    const QStringList lines = QString::fromUtf8(csv.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(0), QStringLiteral("管理处代号,项目名称,2023-12,2024-01,2024-02,2024-03,2024-04,2024-05,2024-06,增减"));
    EXPECT_EQ(lines.at(3), QStringLiteral(",合计,200.00,320.00,250.00,175.00,335.00,236.00,338.00,138.00"));
}

// The explanation above the tree leaves 管理处列表, 全选 and the tree free: nothing lies over the box,
// a click on it ticks it, and the explanation is shown whole.
TEST_F(Windows, TrendWindowsNoteLeavesSelectAllFreeToClick)
{
    reports::ArrearsWindow w;
    w.resize(1024, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto *note = child<QLabel>(w, "lblNote");
    auto *box = child<QCheckBox>(w, "Check1");
    ASSERT_TRUE(note && box);
    // Maps a child's rectangle into window coordinates so widgets in different containers can be
    // compared.
    const auto rectIn = [&w](const QWidget *c) { return QRect(c->mapTo(&w, QPoint(0, 0)), c->size()); };
    // The note must overlap none of these controls.
    for (const char *name : {"Check1", "Label2_1", "TreeView1", "spnMonths", "DTPicker1", "Combo1"}) {
        SCOPED_TRACE(name);
        QWidget *other = child<QWidget>(w, name);
        ASSERT_NE(other, nullptr);
        EXPECT_FALSE(rectIn(note).intersects(rectIn(other)));
    }
    // heightForWidth gives the height the wrapped text needs at the label's width; a larger value
    // means the text is cut.
    EXPECT_LE(note->heightForWidth(note->width()), note->height()) << "the note is cut";
    EXPECT_GE(rectIn(note).left(), 0);
    EXPECT_LE(rectIn(note).right(), child<QWidget>(w, "Picture1")->geometry().right());

    QStyleOptionButton opt;
    opt.initFrom(box);
    // The centre of the check indicator, in the box's own coordinates, where a user would click.
    const QPoint onBox = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box).center();
    // Two clicks must reach the box itself, first ticking it and then unticking it; any widget
    // lying over it would take the click instead.
    for (const bool ticked : {true, false}) {
        QWidget *hit = w.childAt(box->mapTo(&w, onBox));
        ASSERT_EQ(hit, box) << "what takes the click: " << (hit ? hit->objectName().toStdString() : std::string("nothing"));
        QTest::mouseClick(hit, Qt::LeftButton, {}, onBox);
        EXPECT_EQ(box->isChecked(), ticked);
    }
}

TEST_F(Windows, RemindersWindowRunsFiltersAndWritesTheRegister)
{
    reports::RemindersWindow w;
    w.setTodayProvider([] { return QDate(2024, 7, 2); });
    setCutOff(w, 2024, "06");
    child<QCheckBox>(w, "Check1")->setChecked(true);
    // The notice PDF button stays disabled until a run finds customers.
    EXPECT_FALSE(child<QPushButton>(w, "cmdNoticePdf")->isEnabled());
    click(w, "Command5");   // three months or more: 乙公司 of 东园
    auto *g = child<ui::FlexGrid>(w, "MSFlexGrid1");
    // Header plus the one qualifying customer.
    ASSERT_EQ(g->rows(), 2);
    EXPECT_EQ(gridRow(g, 1), QStringList({QStringLiteral("P1"), QStringLiteral("东园"), QStringLiteral("乙公司"), QStringLiteral("6"),
                                          QStringLiteral("120.00"), QStringLiteral("2024-01"), QStringLiteral("2024-06")}));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("催缴通知单统计完成！共 1 份，欠费合计 120.00 元。")});
    EXPECT_TRUE(child<QPushButton>(w, "cmdNoticePdf")->isEnabled());
    dialogs.clear();
    // One month with at least 100.00 leaves two customers, 120.00 and 100.00, so three rows with
    // the header.
    child<QSpinBox>(w, "txtMinMonths")->setValue(1);
    child<QLineEdit>(w, "txtMinAmount")->setText(QStringLiteral("100"));
    click(w, "Command5");
    EXPECT_EQ(g->rows(), 3);
    dialogs.clear();
    // A zero limit is refused with exactly one message, and the previous result stays in the grid.
    child<QLineEdit>(w, "txtMinAmount")->setText(QStringLiteral("0"));
    click(w, "Command5");
    EXPECT_EQ(g->rows(), 3) << "a refused filter keeps the grid";
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("欠费金额无效")));
    dialogs.clear();
    // Thirty months finds nobody, and the notice PDF button is disabled again.
    child<QSpinBox>(w, "txtMinMonths")->setValue(30);
    child<QLineEdit>(w, "txtMinAmount")->setText(QStringLiteral("0.01"));
    click(w, "Command5");
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("没有符合条件的欠费客户。")});
    EXPECT_FALSE(child<QPushButton>(w, "cmdNoticePdf")->isEnabled());
}

TEST_F(Windows, RemindersPdfAsksBeforeReplacingAndNamesTheFile)
{
    reports::RemindersWindow w;
    setCutOff(w, 2024, "06");
    child<QCheckBox>(w, "Check1")->setChecked(true);
    child<QSpinBox>(w, "txtMinMonths")->setValue(1);
    click(w, "Command5");
    dialogs.clear();
    // An existing file with the content "old" makes the window ask before replacing it.
    const QString pdf = out.filePath(QStringLiteral("n.pdf"));
    {
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    dialogs.saveNames << pdf;
    // The scripted answer false keeps the file; the second dialog shown is that question.
    dialogs.answers << false;   // keep the old file
    click(w, "cmdNoticePdf");
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    f.close();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown.at(1).kind, testing_support::Shown::Question);
    dialogs.clear();
    dialogs.saveNames << pdf;
    // Answering yes replaces the file with a PDF of five notices on five pages, starting with
    // %PDF-.
    dialogs.answers << true;
    click(w, "cmdNoticePdf");
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("共 5 份，5 页"))) << dialogs.lastText().toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
}

TEST_F(Windows, ReceivablesHandTheirRunToTheReminders)
{
    reports::UnreceivedWindow u;
    setCutOff(u, 2024, "06");
    // tick only 西园
    QTreeWidgetItem *p2 = u.nodeByKey(QStringLiteral("GP2"));
    ASSERT_NE(p2, nullptr);
    p2->setCheckState(0, Qt::Checked);
    // The handover button stays disabled until the grid holds a run.
    EXPECT_FALSE(child<QPushButton>(u, "催缴通知")->isEnabled());
    click(u, "Command5");
    // the pickers move on; the run the grid holds is what is handed over
    setCutOff(u, 2024, "03");
    dialogs.clear();
    click(u, "催缴通知");
    reports::RemindersWindow *r = handedOverTo();
    ASSERT_NE(r, nullptr);
    // The handed-over cut-off is June 2024 from the grid's run, not March from the pickers.
    EXPECT_EQ(r->cutOff().key(), QStringLiteral("202406"));
    EXPECT_EQ(r->CheckedProjectList(), QStringList{QStringLiteral("P2")});
    auto *g = child<ui::FlexGrid>(*r, "MSFlexGrid1");
    // the default filter of three months: nobody in 西园
    EXPECT_EQ(g->rows(), 1);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("没有符合条件的欠费客户。")});
    // Delivers pending deferred deletions after closing, so the window opened by the handover is
    // disposed of before the test ends.
    r->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The projects handed over are ticked, and the roots and 全选 say so: all of them, or some.
TEST_F(Windows, TheRemindersTreeShowsTheHandedOverTicksOnItsRootsAndSelectAll)
{
    // Runs once with 全选 ticked and once with only 西园.
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all ? "every project" : "one project");
        reports::UnreceivedWindow u;
        setCutOff(u, 2024, "06");
        if (all) {
            QTest::mouseClick(child<QCheckBox>(u, "Check1"), Qt::LeftButton);
        } else {
            QTreeWidgetItem *p2 = u.nodeByKey(QStringLiteral("GP2"));
            ASSERT_NE(p2, nullptr);
            p2->setCheckState(0, Qt::Checked);
        }
        click(u, "Command5");
        dialogs.clear();
        click(u, "催缴通知");
        reports::RemindersWindow *r = handedOverTo();
        ASSERT_NE(r, nullptr);
        QStringList projects;
        int rootsWithProjects = 0;
        // Nodes are numbered from 1 to nodeCount; only roots that hold projects are checked.
        for (int i = 1; i <= r->nodeCount(); ++i) {
            QTreeWidgetItem *n = r->node(i);
            if (n->parent())
                continue;
            if (n->childCount() == 0)
                continue;
            ++rootsWithProjects;
            int ticked = 0;
            for (int c = 0; c < n->childCount(); ++c)
                ticked += n->child(c)->checkState(0) == Qt::Checked ? 1 : 0;
            // A root is Checked when all its projects are ticked, PartiallyChecked when some are,
            // and Unchecked when none are; one of two ticked gives PartiallyChecked.
            const Qt::CheckState expected = ticked == n->childCount() ? Qt::Checked : ticked ? Qt::PartiallyChecked : Qt::Unchecked;
            EXPECT_EQ(n->checkState(0), expected) << n->text(0).toStdString();
            if (all) {
                EXPECT_EQ(n->checkState(0), Qt::Checked) << n->text(0).toStdString();
            }
        }
        EXPECT_GT(rootsWithProjects, 0);
        // 全选 is ticked only when every project was handed over, and only then is more than one
        // project checked.
        EXPECT_EQ(child<QCheckBox>(*r, "Check1")->isChecked(), all);
        EXPECT_EQ(r->CheckedProjectList().size() > 1, all);
        r->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Windows, SettingsDialogKeepsItsValuesAndRefusesAnEmptyName)
{
    // Before any save, the stored settings give the default payment days.
    EXPECT_EQ(reports::readReminderSettings().paymentDays, reports::ReminderSettings::kDefaultPaymentDays);
    {
        reports::ReminderSettingsDialog d;
        EXPECT_EQ(child<QLineEdit>(d, "txtCompany")->text(), reports::ReminderSettings::defaultCompanyName());
        // A name of only spaces counts as empty: the dialog shows a message and does not accept.
        child<QLineEdit>(d, "txtCompany")->setText(QStringLiteral("  "));
        d.save();
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("请输入公司名称！")});
        EXPECT_NE(d.result(), QDialog::Accepted);
        child<QLineEdit>(d, "txtCompany")->setText(QStringLiteral("新公司"));
        // contactLineFor replaces {项目} with the project name. Commas and backslashes must survive
        // being written to the settings file and read back.
        child<QLineEdit>(d, "txtContact")->setText(QStringLiteral("电话 {项目} 8888, \\ok"));
        child<QSpinBox>(d, "txtPaymentDays")->setValue(30);
        d.save();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    const reports::ReminderSettings s = reports::readReminderSettings();
    EXPECT_EQ(s.companyName, QStringLiteral("新公司"));
    EXPECT_EQ(s.contactLine, QStringLiteral("电话 {项目} 8888, \\ok"));   // commas and backslashes survive
    EXPECT_EQ(s.contactLineFor(QStringLiteral("东园")), QStringLiteral("电话 东园 8888, \\ok"));
    EXPECT_EQ(s.paymentDays, 30);
    {
        reports::ReminderSettingsDialog d;
        // cmdDefaults puts the default values back into the dialog's fields.
        QTest::mouseClick(child<QPushButton>(d, "cmdDefaults"), Qt::LeftButton);
        EXPECT_EQ(d.values().paymentDays, reports::ReminderSettings::kDefaultPaymentDays);
    }
}

TEST_F(Windows, EachCsvExportIsOneByteOrderMarkThenCrLfLines)
{
    // Both windows are run first so each has a grid to export.
    reports::ArrearsWindow trend;
    trend.setTodayProvider([] { return QDate(2024, 7, 2); });
    setCutOff(trend, 2024, "06");
    child<QCheckBox>(trend, "Check1")->setChecked(true);
    click(trend, "Command5");
    reports::RemindersWindow reminders;
    setCutOff(reminders, 2024, "06");
    child<QCheckBox>(reminders, "Check1")->setChecked(true);
    child<QSpinBox>(reminders, "txtMinMonths")->setValue(1);
    click(reminders, "Command5");
    struct Case {
        QWidget *window;
        const char *button, *file, *header;
    };
    // Each export goes through the scripted save dialog. The file must hold one byte order mark,
    // then CRLF lines beginning with the given heading.
    const Case cases[] = {
        {&trend, "cmdCsv", "trend.csv", "管理处代号,项目名称,"},
        {&reminders, "cmdRegisterCsv", "register.csv", "管理处代号,项目名称,客户名称,欠费月数,"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        dialogs.clear();
        dialogs.saveNames << out.filePath(QString::fromUtf8(c.file));
        click(*c.window, c.button);
        QFile csv(out.filePath(QString::fromUtf8(c.file)));
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        testing_support::expectCsvBytes(csv.readAll(), QString::fromUtf8(c.header));
        EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("导出成功！"))) << dialogs.lastText().toStdString();
    }
}

TEST_F(Windows, TheRegistersButtonRowKeepsNoPlaceForItsHiddenChartButton)
{
    reports::RemindersWindow w;
    w.resize(1600, 1000);
    w.show();
    QApplication::processEvents();
    // cmdChart sits in the register's button row but is hidden.
    ASSERT_TRUE(child<QPushButton>(w, "cmdChart")->isHidden());
    QList<QPushButton *> row;
    for (QPushButton *b : child<QWidget>(w, "Picture3")->findChildren<QPushButton *>())
        if (b->isVisible() && b->objectName() != QStringLiteral("Command1"))   // 退出 keeps to the right
            row << b;
    std::sort(row.begin(), row.end(), [](const QPushButton *a, const QPushButton *b) { return a->x() < b->x(); });
    ASSERT_GE(row.size(), 3);
    // The gap between the first two visible buttons is the spacing every later pair must match. A
    // hidden button that still kept its place would leave a wider gap.
    const int gap = row.at(1)->x() - row.at(0)->geometry().right();
    for (int i = 1; i < row.size(); ++i) {
        EXPECT_EQ(row.at(i)->y(), row.at(0)->y()) << row.at(i)->objectName().toStdString();
        EXPECT_EQ(row.at(i)->x() - row.at(i - 1)->geometry().right(), gap) << row.at(i)->objectName().toStdString();
    }
}

TEST_F(Windows, SettingsInEveryEncodingAreReadAndTheRestOfTheFileKeepsItsBytes)
{
    // A connection section followed by the notices section. The connection values hold commas,
    // semicolons and non-Latin text that must come through untouched.
    const QString connection = QStringLiteral("[DBConfig]\r\nSvr=服务器,1433\r\nUID=运营\r\nPWD=密码;含分号\r\n\r\n");
    const QString notices = QStringLiteral("[催缴通知]\r\nCompanyName=翠湖物业服务有限公司\r\nPaymentDays=20\r\n");
    struct Case {
        const char *name;
        QByteArray mark;
        const char *encoding;
    };
    // Each encoding is written with its own byte order mark, except GBK, which gets none.
    const Case cases[] = {
        {"UTF-16 little-endian", QByteArray("\xFF\xFE"), "UTF-16LE"},
        {"UTF-16 big-endian", QByteArray("\xFE\xFF"), "UTF-16BE"},
        {"GBK", QByteArray(), "GBK"},
        {"UTF-8 with its mark", QByteArray("\xEF\xBB\xBF"), "UTF-8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringEncoder encoder(c.encoding);
        // head is the mark plus the connection section, the part that must come back byte for byte
        // after the dialog saves.
        const QByteArray head = c.mark + QByteArray(encoder.encode(connection));
        const QString path = db::settingsFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(head + QByteArray(encoder.encode(notices)));
        }
        // The dialog must read the company name and payment days whatever the file's encoding.
        reports::ReminderSettingsDialog d;
        EXPECT_EQ(child<QLineEdit>(d, "txtCompany")->text(), QStringLiteral("翠湖物业服务有限公司"));
        EXPECT_EQ(child<QSpinBox>(d, "txtPaymentDays")->value(), 20);
        child<QLineEdit>(d, "txtCompany")->setText(QStringLiteral("青岚湾物业管理有限公司"));
        d.save();
        EXPECT_EQ(d.result(), QDialog::Accepted) << dialogs.messages().join(QLatin1Char('|')).toStdString();

        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        // the connection section as it was, byte for byte, in the file's own encoding
        EXPECT_TRUE(written.startsWith(head)) << written.left(80).toHex().toStdString();
        EXPECT_EQ(reports::readReminderSettings().companyName, QStringLiteral("青岚湾物业管理有限公司"));
        // The connection password, which contains a semicolon, still reads back after the save.
        EXPECT_EQ(db::readDbSettings().pwd, QStringLiteral("密码;含分号"));
        // The saved file must give no read permission to group or others.
        EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    }
}
