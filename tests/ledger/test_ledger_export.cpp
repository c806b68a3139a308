/*
 * Drives a ledger window through one run over three projects and one export, then reads the saved
 * workbook back as JSON and checks it cell by cell. The run covers January to March 2024, and the
 * clock is fixed at 2024-07-15. The fixture logs in employee 1001 with the special-audit right and
 * seeds billings, receipts and one claim, so every expected figure below can be traced to those
 * rows. `Sheet` wraps the read-back JSON so each assertion can name a cell such as "E5", and `at`
 * builds those names. The save dialog is scripted: the test queues a ".xls" name and expects the
 * file to appear with ".xlsx".
 */
#include "XlsxReadBack.h"
#include "LedgerFixture.h"
#include "ScriptedDialogs.h"

#include "login/LoginState.h"
#include "reports/ledger/LedgerWindow.h"
#include "ui/FlexGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace ledger_tests;
using reports::LedgerWindow;
using testing_support::ScriptedDialogs;

namespace {

// What openpyxl reads from the file: cells (value, type, format, align, fill, font, border),
// merges and custom widths.
QJsonObject readBack(const QString &file)
{
    return testing_support::readWorkbook(file);
}

// Every accessor goes through "cells". A cell missing from the workbook therefore gives an empty
// object, a null value and empty strings rather than an error, which the emptiness checks below
// rely on.
struct Sheet {
    QJsonObject json;
    QJsonObject cell(const QString &name) const { return json.value(QStringLiteral("cells")).toObject().value(name).toObject(); }
    QJsonValue value(const QString &name) const { return cell(name).value(QStringLiteral("value")); }
    // Reads one string attribute of a cell, such as "align", "fill" or "format". A missing or
    // non-string attribute gives an empty string.
    QString text(const QString &name, const char *key) const { return cell(name).value(QLatin1String(key)).toString(); }
    // Lists the cell's border side styles in the reader's order. Bordered cells are compared
    // against four "thin" entries.
    QStringList border(const QString &name) const
    {
        QStringList out;
        for (const QJsonValue &v : cell(name).value(QStringLiteral("border")).toArray())
            out << v.toString();
        return out;
    }
};

// For example, `at('E', 5)` gives "E5". It covers single-letter columns only, which is enough for
// A to P.
QString at(char col, int row) { return QString(QLatin1Char(col)) + QString::number(row); }

// The fifteen exported columns. Column P is checked separately to be empty.
const QString kColumns = QStringLiteral("ABCDEFGHIJKLMNO");
const QStringList kThin{"thin", "thin", "thin", "thin"};
// Cells covered by, but not anchoring, the merges A2:C2, A3:C3 and M3:O3. A1:O1 lies in row 1,
// which the font loop never visits.
const QStringList kHiddenByMerge{"B2", "C2", "B3", "C3", "N3", "O3"};

} // namespace

// Three projects: one with figures, one without contracts, one with unpaid fees only; both with
// contracts belong to department D1, whose cost is 300.
struct LedgerExportTest : ::testing::Test {
    LedgerDb f;
    ScriptedDialogs dialogs;
    // Holds the exported file for the length of one test.
    QTemporaryDir dir;

    void SetUp() override
    {
        login::LoginState &s = login::loginState();
        s.clear();
        s.EmployeeNo = QStringLiteral("1001");
        login::SpecialAuditAllowed() = true;

        f.fillChargeItemSets();
        f.project(QStringLiteral("P1"), QStringLiteral("D1"));
        f.project(QStringLiteral("P2"), QStringLiteral("D1"));
        f.project(QStringLiteral("P3"), QStringLiteral("D1"));
        // The arguments are project, project name, category, manager and contract name. The
        // category "01 住宅" is expected in B5 as plain "住宅", without its code.
        f.operations(QStringLiteral("P1"), QStringLiteral("甲苑"), QStringLiteral("01 住宅"), QStringLiteral("李四"),
                     QStringLiteral("大合同甲"));
        f.operations(QStringLiteral("P2"), QStringLiteral("乙苑"), QStringLiteral("01 住宅"), QStringLiteral("王五"),
                     QStringLiteral("大合同乙"));
        // The extra status "撤管" is what makes D7 read "丙广场(撤管)" instead of "(在管)".
        f.operations(QStringLiteral("P3"), QStringLiteral("丙广场"), QStringLiteral("02 商业"), QStringLiteral("赵六"),
                     QStringLiteral("大合同丙"), QStringLiteral("撤管"));
        f.contract(QStringLiteral("C1"), QStringLiteral("P1"));
        // C3 is marked "已中止", yet its 500 still counts as billed in F7.
        f.contract(QStringLiteral("C3"), QStringLiteral("P3"), QStringLiteral("已中止"));
        // The 850.50 was paid on 2024-02-10 and the 149.50 below is unpaid, so the period's billed
        // total is 1000 and the received total is 850.5.
        f.billing(QStringLiteral("C1"), QStringLiteral("202402"), 850.50, QStringLiteral("物业费"), QStringLiteral("2024-02-10"));
        f.billing(QStringLiteral("C1"), QStringLiteral("202402"), 149.50, QStringLiteral("物业费"));
        // Billed for 202405, outside the 01 to 03 run, so it must not reach F5 or the rate in E5.
        f.billing(QStringLiteral("C1"), QStringLiteral("202405"), 7777, QStringLiteral("物业费"), QStringLiteral("2024-05-10"));
        f.receipt(QStringLiteral("P1"), QStringLiteral("2024-03-01"), QStringLiteral("水费"), 12.5);
        f.billing(QStringLiteral("C3"), QStringLiteral("202401"), 500, QStringLiteral("物业费"));
        Claim c;
        c.handedIn = QStringLiteral("2024-01-20");
        // The claim of 300, handed in within the period, is the cost shown in N5 and N7 for the D1
        // projects.
        f.claim(c, {300});
    }
};

TEST_F(LedgerExportTest, ThreeProjectsExportToSheetRowsOneToEight)
{
    LedgerWindow w;
    // The fixed day feeds both the default save name suffix "20240715" and the "制表日期" cell M3.
    w.setTodayProvider([] { return QDate(2024, 7, 15); });
    auto *year = w.findChild<QDateEdit *>(QStringLiteral("DTPicker1"));
    auto *from = w.findChild<QComboBox *>(QStringLiteral("Combo1"));
    auto *to = w.findChild<QComboBox *>(QStringLiteral("Combo2"));
    year->setDate(QDate(2024, 1, 1));
    from->setCurrentText(QStringLiteral("01"));
    to->setCurrentText(QStringLiteral("03"));
    w.nodeByKey(QStringLiteral("Z"))->setCheckState(0, Qt::Checked);
    w.nodeByKey(QStringLiteral("C"))->setCheckState(0, Qt::Checked);
    w.findChild<QPushButton *>(QStringLiteral("Command5"))->click();
    // Five rows means the header, P1, P2, P3 and the totals row.
    ASSERT_EQ(w.grid()->rows(), 5);

    // a period changed after the run changes nothing: the sheet is the run's, period line included
    to->setCurrentText(QStringLiteral("06"));
    dialogs.clear();
    // The scripted save name ends in ".xls". The export is expected at the same path with ".xlsx",
    // checked at the next file name.
    dialogs.saveNames.enqueue(dir.filePath(QStringLiteral("台账.xls")));
    w.findChild<QPushButton *>(QStringLiteral("Command7"))->click();
    EXPECT_EQ(dialogs.lastSaveDefault, QStringLiteral("项目运营分析台账_20240715"));
    const QString file = dir.filePath(QStringLiteral("台账.xlsx"));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("运营台账分析表导出成功！\n文件：") + file});
    ASSERT_TRUE(QFileInfo::exists(file));

    const Sheet s{readBack(file)};
    EXPECT_EQ(s.json.value(QStringLiteral("sheets")).toArray().first().toString(), QStringLiteral("项目运营分析台账"));
    QStringList merges;
    for (const QJsonValue &m : s.json.value(QStringLiteral("merges")).toArray())
        merges << m.toString();
    // The merges are compared as an ordered list, so the workbook must list them in this order.
    EXPECT_EQ(merges, (QStringList{"A1:O1", "A2:C2", "A3:C3", "M3:O3"}));

    // rows 1 to 3: title, unit, period and date
    EXPECT_EQ(s.value("A1").toString(), QStringLiteral("项 目 运 营 分 析 台 账"));
    EXPECT_EQ(s.text("A1", "align"), QStringLiteral("center"));
    EXPECT_TRUE(s.cell("A1").value(QStringLiteral("font")).toObject().value(QStringLiteral("bold")).toBool());
    EXPECT_EQ(s.value("A2").toString(), QStringLiteral(" 制表单位：青岚湾物业"));
    EXPECT_EQ(s.value("A3").toString(), QStringLiteral(" 台账年月：2024年01月至03月"));
    EXPECT_EQ(s.value("M3").toString(), QStringLiteral("制表日期：2024-07-15 "));
    EXPECT_EQ(s.text("M3", "align"), QStringLiteral("right"));

    // row 4: headers with their line breaks, filled; widths from the grid's twips
    EXPECT_EQ(s.value("A4").toString(), QStringLiteral("序"));
    EXPECT_EQ(s.value("E4").toString(), QStringLiteral("物业费\n收缴率(年)"));
    EXPECT_EQ(s.value("O4").toString(), QStringLiteral("大合同名称"));
    EXPECT_TRUE(s.cell("P4").isEmpty());
    const QJsonObject widths = s.json.value(QStringLiteral("widths")).toObject();
    // Grid widths in twips, converted to spreadsheet character widths as twips / 110 + 5/7, with a
    // tolerance of 1/7. For example, 500 twips gives about 4.55 + 0.71 = 5.26.
    const int twips[] = {500, 1200, 1200, 2800, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 3000};
    for (int c = 0; c < 15; ++c) {
        const QString col(kColumns.at(c));
        EXPECT_EQ(s.text(col + QStringLiteral("4"), "align"), QStringLiteral("center")) << c;
        EXPECT_EQ(s.text(col + QStringLiteral("4"), "fill"), QStringLiteral("FFC0C0FF")) << c;
        EXPECT_NEAR(widths.value(col).toDouble(), twips[c] / 110.0 + 5 / 7.0, 1 / 7.0) << c;
    }

    // rows 5 to 7: P1, P2 (no contract), P3; text columns as shown, figures as numbers "#0.00"
    EXPECT_EQ(s.value("A5").toDouble(), 1.0);
    EXPECT_EQ(s.value("B5").toString(), QStringLiteral("住宅"));
    EXPECT_EQ(s.value("C5").toString(), QStringLiteral("李四"));
    EXPECT_EQ(s.value("D5").toString(), QStringLiteral("甲苑(在管)"));
    // 850.5 received over 1000 billed gives the fraction 0.8505. It is stored as a number with a
    // percent format, not as text. The 7777 of 202405 is left out, or the rate would be far lower.
    EXPECT_NEAR(s.value("E5").toDouble(), 0.8505, 1e-9);   // "85.05%" as the spreadsheet takes it
    EXPECT_EQ(s.text("E5", "format"), QStringLiteral("0.00%"));
    // A negative value means the cell must hold no value while still carrying the "#0.00" format
    // and right alignment. F8 is 1000 + 500 and G8 is 850.5, since only P1 received anything.
    const struct {
        const char *cell;
        double value;   // < 0: empty
    } figures[] = {{"F5", 1000}, {"G5", 850.5}, {"H5", 12.5}, {"I5", 0},   {"N5", 300}, {"F6", -1}, {"H6", -1},
                   {"N6", -1},   {"F7", 500},   {"G7", -1},   {"H7", 0},    {"N7", 300}, {"F8", 1500}, {"G8", 850.5},
                   {"H8", 12.5}, {"M8", 0},     {"N8", -1}};
    for (const auto &fig : figures) {
        const QString name = QString::fromLatin1(fig.cell);
        EXPECT_EQ(s.text(name, "format"), QStringLiteral("#0.00")) << fig.cell;
        EXPECT_EQ(s.text(name, "align"), QStringLiteral("right")) << fig.cell;
        // An empty figure must be a truly null cell. A filled one must be stored with numeric type
        // "n", not as text.
        if (fig.value < 0)
            EXPECT_TRUE(s.value(name).isNull()) << fig.cell;
        else
            EXPECT_EQ(s.cell(name).value(QStringLiteral("type")).toString(), QStringLiteral("n")) << fig.cell;
        if (fig.value >= 0) {
            EXPECT_DOUBLE_EQ(s.value(name).toDouble(), fig.value) << fig.cell;
        }
    }
    EXPECT_EQ(s.value("O5").toString(), QStringLiteral("大合同甲"));
    EXPECT_EQ(s.value("D6").toString(), QStringLiteral("乙苑(在管)"));
    // P2 has no contract, so its rate is empty. P3 was billed but received nothing, so its rate is
    // a real 0%.
    EXPECT_TRUE(s.value("E6").isNull());
    EXPECT_EQ(s.value("D7").toString(), QStringLiteral("丙广场(撤管)"));
    EXPECT_EQ(s.value("E7").toDouble(), 0.0);
    EXPECT_EQ(s.text("E7", "format"), QStringLiteral("0.00%"));

    // row 8: the totals, filled; no number, rate, cost or contract names
    EXPECT_EQ(s.value("B8").toString(), QStringLiteral("合计"));
    for (const char *empty : {"A8", "E8", "N8", "O8"})
        EXPECT_TRUE(s.value(QString::fromLatin1(empty)).isNull()) << empty;

    // fills, fonts and borders over rows 4 to 8 and nothing below
    for (int c = 0; c < 15; ++c) {
        const char col = char(kColumns.at(c).toLatin1());
        EXPECT_EQ(s.text(at(col, 8), "fill"), QStringLiteral("FFC0C0FF")) << c;
        EXPECT_TRUE(s.cell(at(col, 6)).value(QStringLiteral("fill")).isNull()) << c;
        for (int r = 4; r <= 8; ++r)
            EXPECT_EQ(s.border(at(col, r)), kThin) << col << r;
        for (int r = 2; r <= 9; ++r) {
            // the reader gives cells hidden by a merge a default font of its own
            if (kHiddenByMerge.contains(at(col, r)))
                continue;
            const QJsonObject font = s.cell(at(col, r)).value(QStringLiteral("font")).toObject();
            EXPECT_EQ(font.value(QStringLiteral("name")).toString(), QStringLiteral("微软雅黑")) << col << r;
            EXPECT_EQ(font.value(QStringLiteral("size")).toDouble(), 9.0) << col << r;
        }
        EXPECT_NE(s.border(at(col, 9)), kThin) << c;
        EXPECT_NE(s.border(at(col, 3)), kThin) << c;
        EXPECT_TRUE(s.value(at(col, 9)).isNull()) << c;
    }
}
