/*
 * Exercises the operations entry window against a scratch database that SetUp seeds with two
 * projects, the logged-in operator in the first project's department, and the code tables behind
 * the six lists. Building the window loads the operator's project, fills the lists and loads that
 * project's contracts into the seventh list; with no contracts it stays in new mode. Tests type
 * into fields found by object name, queue a Yes for the save question through ScriptedDialogs and
 * click the save button. They then read back the shown messages and the stored rows. The checks
 * run before anything is written, and a failed status update also undoes the contract row's write.
 */
#include "operations/OperationsEntryWindow.h"

#include "db/DbError.h"
#include "login/LoginState.h"
#include "operations/ContractValidity.h"
#include "AnotherUsersLock.h"
#include "ScriptedDialogs.h"
#include "ui/Messages.h"
#include "PrintQt.h"
#include "TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

using operations::OperationsEntryWindow;
using testing_support::ScriptedDialogs;
using testing_support::Shown;
using testing_support::TestDb;

namespace {

// The messages compared exactly or as prefixes. The failure text is followed by the error code and
// the database's text.
const QString kSaved = QStringLiteral("项目经营数据已保存！");
const QString kFailed = QStringLiteral("项目经营数据保存失败，请重新保存！\n错误代码：");
// Shown when the stored row changed after the window loaded it.
const QString kShownAsStored =
    QStringLiteral("保存失败：该记录已被其他用户修改或删除，窗口现显示其当前内容，请核对后重新保存！");

class OperationsEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The login state is global. Clearing it first drops any employee or post data left by
        // another test.
        login::LoginState &s = login::loginState();
        s.clear();
        s.EmployeeNo = QStringLiteral("E001");
        s.EmployeeName = QStringLiteral("张三");
        s.DeptCode = QStringLiteral("D01");
        s.DeptName = QStringLiteral("一部");
        s.PostName = QStringLiteral("主管");
        // P01 belongs to D01, the operator's department, so the window opens on it. P02 belongs to
        // another department and is never shown.
        db.exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH, GYD_Name, 对应部门代号, 运营状态) "
                               "Values ('P01', '阳光花园', 'D01', '在管'), ('P02', '别处', 'D02', '在管')"));
        // codes 1, 2, 10 listed by length then code; entry 1 contains the code 2 in its name
        db.exec(QStringLiteral("Insert Into 运营_项目分类设置 (分类编号, 分类名称) "
                               "Values ('10', '写字楼'), ('2', '商业'), ('1', '住宅2区')"));
        db.exec(QStringLiteral("Insert Into 运营_业主方性质设置 (性质编号, 业主性质) Values ('1', '国有'), ('2', '私营')"));
        db.exec(QStringLiteral("Insert Into 运营_服务性质设置 (性质编号, 服务名称) Values ('1', '全委')"));
        db.exec(QStringLiteral("Insert Into 运营_园区性质设置 (园区编号, 园区性质) Values ('1', '住宅园区')"));
        db.exec(QStringLiteral("Insert Into 运营_区域设置 (区域编号, 区域名称) Values ('1', '华东')"));
    }

    // A stored contract of project P01 with the given classification, owner kind and validity, and
    // every other list column on an entry of its list.
    qint64 addContract(const QString &name, const QVariant &projectClass,
                       const QVariant &ownerKind = QStringLiteral("1 国有"), const QVariant &validity = QVariant())
    {
        // Every list column holds "code name" text that matches an entry, so a loaded contract
        // selects entries without prompts. The numbers show how values are formatted, for example
        // an area of 1234.5 shown as 1234.5000.
        db.exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 管理处名称, 大合同名称, 管理处分类, 运营状态, "
                               "业主性质, 服务性质, 园区性质, 所属区域, 项目经理, 项目地址, 业主姓名, 建筑面积, 已租面积, "
                               "可租面积, 空置面积, 合同开始日期, 合同截止日期, 合同有效期, 物业费单价字符, 合同金额, 客户数量) "
                               "Values ('P01', '阳光花园', ?, ?, '在管', ?, '1 全委', '1 住宅园区', '1 华东', '李经理', "
                               "'人民路1号', '王业主', 1234.5, 800, 900, 100, '2024-01-01', '2026-12-31', ?, '2.5', 88000, 30)"),
                {name, projectClass, ownerKind, validity});
        // Max(ID) is the row just inserted, since each test starts with an empty table and inserts
        // one after another.
        return db::scalar(db::MainConnection(), QStringLiteral("Select Max(ID) From 运营_项目信息表")).toLongLong();
    }

    static int rowCount()
    {
        return db::scalar(db::MainConnection(), QStringLiteral("Select Count(*) From 运营_项目信息表")).toInt();
    }
    // The project's status in the project table, which a save updates together with the contract
    // row.
    static QString projectStatus()
    {
        return db::scalar(db::MainConnection(),
                          QStringLiteral("Select 运营状态 From 设置管理处 Where GYD_DH = 'P01'")).toString();
    }

    TestDb db;
    ScriptedDialogs dialogs;
};

QLineEdit *field(QWidget &w, int index)
{
    // This uses EXPECT instead of ASSERT because gtest allows ASSERT only in functions that return
    // void. A missing field is recorded as a failure and null is returned.
    QLineEdit *e = w.findChild<QLineEdit *>(QStringLiteral("Text1_%1").arg(index));
    EXPECT_NE(e, nullptr) << index;
    return e;
}
QComboBox *list(QWidget &w, int number)
{
    // Combo1 to Combo6 are the code lists and Combo7 holds the contracts. The result is null when
    // no combo has that number.
    return w.findChild<QComboBox *>(QStringLiteral("Combo%1").arg(number));
}
QPushButton *button(QWidget &w, const char *name)
{
    return w.findChild<QPushButton *>(QString::fromLatin1(name));
}
QDateEdit *picker(QWidget &w, int number)
{
    return w.findChild<QDateEdit *>(QStringLiteral("DTPicker%1").arg(number));
}
QStringList items(QComboBox *c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

// Every field a save requires, with 12户 customers and no profit.
void fillRequired(QWidget &w, const QString &contractName)
{
    field(w, 1)->setText(QStringLiteral("李经理"));
    field(w, 2)->setText(QStringLiteral("人民路1号"));
    field(w, 3)->setText(QStringLiteral("王业主"));
    // More than four decimals: the value is stored and shown rounded to four places, as 1234.5679.
    field(w, 4)->setText(QStringLiteral("1234.56789"));
    field(w, 5)->setText(QStringLiteral("800"));
    // A thousands separator, and blanks around a number, still count as a number.
    field(w, 6)->setText(QStringLiteral("1,000"));
    field(w, 7)->setText(QStringLiteral(" 200 "));
    // Stored exactly as typed, blanks included.
    field(w, 9)->setText(QStringLiteral(" 2.5,3.0 "));
    // Rounded to two places on save, giving 50000.13.
    field(w, 10)->setText(QStringLiteral("50000.126"));
    // A unit after the digits: the count stored is 12.
    field(w, 11)->setText(QStringLiteral("12户"));
    // A blank profit is stored as Null.
    field(w, 12)->clear();
    field(w, 13)->setText(contractName);
}

void save(ScriptedDialogs &d, QWidget &w)
{
    // Yes is queued before the click because the save asks a question first and takes one answer.
    // A check that fails before the question leaves the answer queued.
    d.answers.enqueue(true);
    button(w, "Command2")->click();
}

} // namespace

TEST_F(OperationsEntry, OperatorWithoutProjectIsRefusedBeforeTheQuestion)
{
    // A department with no project: the name field stays empty and the window opens in new mode
    // with no contracts.
    login::loginState().DeptCode = QStringLiteral("D99");
    OperationsEntryWindow w;
    EXPECT_EQ(w.objectName(), QStringLiteral("frm运营信息录入"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("项目运营信息录入"));
    EXPECT_TRUE(field(w, 0)->text().isEmpty());
    EXPECT_TRUE(w.currentProjectCode().isEmpty());
    EXPECT_EQ(button(w, "Command4")->text(), QStringLiteral("取消新增"));
    EXPECT_EQ(list(w, 7)->count(), 0);

    fillRequired(w, QStringLiteral("一期"));
    save(dialogs, w);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, Shown::Message);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("操作员无对应管理项目，不能保存运营数据！"));
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("系统提示"));
    EXPECT_EQ(dialogs.answers.size(), 1); // never asked
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(OperationsEntry, LoadFillsProjectListsAndStatusBar)
{
    OperationsEntryWindow w;
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("阳光花园"));
    EXPECT_TRUE(field(w, 0)->isReadOnly());
    EXPECT_TRUE(field(w, 8)->isReadOnly());
    EXPECT_FALSE(field(w, 1)->isReadOnly());
    // Read-only fields get a grey base colour.
    EXPECT_EQ(field(w, 0)->palette().color(QPalette::Base), QColor(224, 224, 224));
    EXPECT_EQ(w.currentProjectCode(), QStringLiteral("P01"));
    EXPECT_EQ(items(list(w, 1)),
              (QStringList{QStringLiteral("1 住宅2区"), QStringLiteral("2 商业"), QStringLiteral("10 写字楼")}));
    // The first entry is selected when no contract has been loaded.
    EXPECT_EQ(list(w, 1)->currentIndex(), 0);
    EXPECT_EQ(items(list(w, 2)), (QStringList{QStringLiteral("在管"), QStringLiteral("撤管")}));
    EXPECT_EQ(list(w, 2)->currentText(), QStringLiteral("在管"));
    EXPECT_EQ(items(list(w, 3)), (QStringList{QStringLiteral("1 国有"), QStringLiteral("2 私营")}));
    EXPECT_EQ(list(w, 6)->currentText(), QStringLiteral("1 华东"));
    // The start date defaults to today.
    EXPECT_EQ(picker(w, 1)->date(), QDate::currentDate());
    EXPECT_EQ(picker(w, 2)->displayFormat(), QStringLiteral("yyyy-MM-dd"));
    auto *status = w.findChild<QWidget *>(QStringLiteral("StatusBar1"));
    ASSERT_NE(status, nullptr);
    auto *name = status->findChild<QLabel *>(QStringLiteral("Panel2"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("张三"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(OperationsEntry, ProjectStatusNullShowsRunningUnknownLeavesListUnselected)
{
    const struct {
        QVariant stored;
        int index;
    } cases[] = {{QVariant(), 0}, {QStringLiteral("撤管"), 1}, {QStringLiteral("暂停"), -1}, {QStringLiteral(""), -1}};
    for (const auto &c : cases) {
        db.exec(QStringLiteral("Update 设置管理处 Set 运营状态 = ? Where GYD_DH = 'P01'"), {c.stored});
        OperationsEntryWindow w;
        EXPECT_EQ(list(w, 2)->currentIndex(), c.index) << c.stored.toString().toStdString();
    }
}

TEST_F(OperationsEntry, ProjectWithoutContractsStaysNewAndFirstSaveCreatesAndListsIt)
{
    OperationsEntryWindow w;
    QPushButton *toggle = button(w, "Command4");
    EXPECT_EQ(toggle->text(), QStringLiteral("取消新增"));
    toggle->click(); // leaving new mode is refused without contracts
    EXPECT_EQ(toggle->text(), QStringLiteral("取消新增"));
    EXPECT_FALSE(list(w, 7)->isEnabled());
    EXPECT_EQ(list(w, 7)->count(), 0);

    // The name has blanks around it; after the save it is listed trimmed.
    fillRequired(w, QStringLiteral("  一期合同 "));
    list(w, 2)->setCurrentIndex(1); // 撤管
    save(dialogs, w);
    ASSERT_EQ(dialogs.lastText(), kSaved) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("您确定要保存项目【阳光花园】的运营数据吗？"));
    EXPECT_EQ(dialogs.shown[0].icon, ui::Icon::Question);

    ASSERT_EQ(rowCount(), 1);
    EXPECT_EQ(projectStatus(), QStringLiteral("撤管"));
    EXPECT_EQ(items(list(w, 7)), QStringList{QStringLiteral("一期合同")});
    EXPECT_EQ(list(w, 7)->currentIndex(), 0);
    EXPECT_TRUE(list(w, 7)->isEnabled());
    // After a first save the window leaves new mode and shows the saved contract.
    EXPECT_EQ(toggle->text(), QStringLiteral("新增大合同"));
    EXPECT_EQ(field(w, 4)->text(), QStringLiteral("1234.5679")); // shown again from the stored row
}

TEST_F(OperationsEntry, SavedValuesFollowTheirColumnRules)
{
    OperationsEntryWindow w;
    fillRequired(w, QStringLiteral("一期合同"));
    list(w, 1)->setCurrentIndex(1);
    picker(w, 1)->setDate(QDate(2024, 1, 1));
    // An end date two years away gives the not-yet-due validity text, which is stored and coloured
    // green.
    picker(w, 2)->setDate(QDate::currentDate().addYears(2));
    save(dialogs, w);
    ASSERT_EQ(dialogs.lastText(), kSaved) << dialogs.messages().join(QLatin1Char('|')).toStdString();

    db::Query q(QStringLiteral("Select * From 运营_项目信息表"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("管理处代号"), QStringLiteral("P01"));
    EXPECT_EQ(q.text("管理处名称"), QStringLiteral("阳光花园"));
    EXPECT_EQ(q.text("大合同名称"), QStringLiteral("一期合同"));
    // The entry is stored as its full "code name" text.
    EXPECT_EQ(q.text("管理处分类"), QStringLiteral("2 商业"));
    EXPECT_EQ(q.text("运营状态"), QStringLiteral("在管"));
    EXPECT_EQ(q.text("所属区域"), QStringLiteral("1 华东"));
    EXPECT_DOUBLE_EQ(q.value("客户数量").toDouble(), 12.0); // 12户
    EXPECT_TRUE(q.isNull("利润结余"));                     // blank profit
    EXPECT_DOUBLE_EQ(q.value("建筑面积").toDouble(), 1234.5679);
    EXPECT_DOUBLE_EQ(q.value("可租面积").toDouble(), 1000.0);
    EXPECT_DOUBLE_EQ(q.value("空置面积").toDouble(), 200.0);
    EXPECT_DOUBLE_EQ(q.value("合同金额").toDouble(), 50000.13);
    EXPECT_EQ(q.text("物业费单价字符"), QStringLiteral(" 2.5,3.0 ")); // untrimmed
    EXPECT_EQ(q.text("合同开始日期"), QStringLiteral("2024-01-01"));
    EXPECT_EQ(q.text("合同有效期"), QStringLiteral("未到期"));
    EXPECT_EQ(q.text("CzyDH"), QStringLiteral("E001"));
    EXPECT_EQ(db::toDateTime(q.value("updatedate")).date(), QDate::currentDate());
    EXPECT_EQ(field(w, 8)->palette().color(QPalette::Base), QColor(128, 255, 128));
}

TEST_F(OperationsEntry, FailedSaveInNewModeThenSecondSaveAddsOneRow)
{
    OperationsEntryWindow w;
    fillRequired(w, QStringLiteral("一期合同"));
    // A trigger aborts every insert, so the save fails in the database. The message is the failure
    // prefix followed by the database's text, with no title.
    db.exec(QStringLiteral("Create Trigger refuse_contract Before Insert On 运营_项目信息表 "
                           "Begin Select Raise(Abort, 'contract refused'); End"));
    save(dialogs, w);
    EXPECT_TRUE(dialogs.lastText().startsWith(kFailed)) << dialogs.lastText().toStdString();
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("contract refused")));
    EXPECT_TRUE(dialogs.shown.last().title.isEmpty());
    EXPECT_EQ(rowCount(), 0);

    // Dropping the trigger and saving again adds exactly one row. The failed save kept the window
    // in new mode and stored nothing.
    db.exec(QStringLiteral("Drop Trigger refuse_contract"));
    save(dialogs, w);
    EXPECT_EQ(dialogs.lastText(), kSaved);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(items(list(w, 7)), QStringList{QStringLiteral("一期合同")});
}

TEST_F(OperationsEntry, NonNumberIsRefusedNamingTheFieldAndNothingIsWritten)
{
    // One stored contract, so the window loads it and a save updates that row instead of inserting
    // one.
    addContract(QStringLiteral("一期"), QStringLiteral("1 住宅2区"));
    const struct {
        int index;
        QString label;
    } fields[] = {{4, QStringLiteral("建筑面积")}, {5, QStringLiteral("已租面积")},
                  {6, QStringLiteral("可租面积")}, {7, QStringLiteral("空置面积")},
                  {10, QStringLiteral("酬金(合同金额)")}, {12, QStringLiteral("利润/结余")}};
    // Letters, Chinese numerals, two decimal points and nan are all refused.
    const QString typed[] = {QStringLiteral("12a"), QStringLiteral("一千"), QStringLiteral("1.2.3"),
                             QStringLiteral("nan")};
    OperationsEntryWindow w;
    w.show();
    ASSERT_EQ(field(w, 4)->text(), QStringLiteral("1234.5000"));
    for (const auto &f : fields) {
        for (const QString &t : typed) {
            SCOPED_TRACE(QString(f.label + QLatin1Char(' ') + t).toStdString());
            // Each round changes the manager and the status, so any write would show in the checks
            // after the loop.
            fillRequired(w, QStringLiteral("一期"));
            field(w, 1)->setText(QStringLiteral("新经理"));
            list(w, 2)->setCurrentIndex(1);
            field(w, f.index)->setText(t);
            // Cleared so that shown[0] is the question and shown[1] the refusal.
            dialogs.clear();
            save(dialogs, w);
            ASSERT_EQ(dialogs.shown.size(), 2);
            EXPECT_EQ(dialogs.shown[1].text, f.label + QStringLiteral("必须是数字，请重新输入！"));
            EXPECT_EQ(dialogs.shown[1].title, QStringLiteral("系统提示"));
            EXPECT_EQ(dialogs.shown[1].icon, ui::Icon::Information);
            EXPECT_EQ(w.focusWidget(), field(w, f.index));
        }
    }
    EXPECT_EQ(rowCount(), 1);
    db::Query q(QStringLiteral("Select 项目经理, 建筑面积 From 运营_项目信息表"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("项目经理"), QStringLiteral("李经理"));
    EXPECT_DOUBLE_EQ(q.value("建筑面积").toDouble(), 1234.5);
    EXPECT_EQ(projectStatus(), QStringLiteral("在管"));

    // signs, blanks around, thousands separators and exponents are numbers
    field(w, 4)->setText(QStringLiteral(" -1,234.5e1 "));
    field(w, 12)->setText(QStringLiteral("+7"));
    save(dialogs, w);
    EXPECT_EQ(dialogs.lastText(), kSaved);
    EXPECT_DOUBLE_EQ(db::scalar(db::MainConnection(), QStringLiteral("Select 建筑面积 From 运营_项目信息表")).toDouble(),
                     -12345.0);
}

TEST_F(OperationsEntry, FailingStatusUpdateUndoesTheRowWrite)
{
    addContract(QStringLiteral("一期"), QStringLiteral("1 住宅2区"));
    // The status update aborts after the contract row has been written. The row must still hold
    // its old manager afterwards.
    db.exec(QStringLiteral("Create Trigger refuse_status Before Update On 设置管理处 "
                           "Begin Select Raise(Abort, 'status refused'); End"));
    OperationsEntryWindow w;
    field(w, 1)->setText(QStringLiteral("新经理"));
    save(dialogs, w);
    EXPECT_TRUE(dialogs.lastText().startsWith(kFailed)) << dialogs.lastText().toStdString();
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("status refused")));
    EXPECT_EQ(db::scalar(db::MainConnection(), QStringLiteral("Select 项目经理 From 运营_项目信息表")).toString(),
              QStringLiteral("李经理"));

    // the same in new mode: no row is left behind
    button(w, "Command4")->click();
    fillRequired(w, QStringLiteral("二期"));
    save(dialogs, w);
    EXPECT_TRUE(dialogs.lastText().startsWith(kFailed));
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(OperationsEntry, StoredCodeIsFoundAsSubstringFromTheTop)
{
    // The stored class is "2 商业", but the list shows "1 住宅2区". The stored code is looked for as a
    // substring from the top of the list, and entry 1's name contains 2.
    const qint64 first = addContract(QStringLiteral("一期"), QStringLiteral("2 商业"), QStringLiteral("2 私营"),
                                     QStringLiteral("已到期"));
    // The second contract's class code 9 matches no entry, and its owner kind is Null.
    addContract(QStringLiteral("二期"), QStringLiteral("9 其他"), QVariant());
    OperationsEntryWindow w;
    QComboBox *contracts = list(w, 7);
    EXPECT_EQ(items(contracts), (QStringList{QStringLiteral("一期"), QStringLiteral("二期")}));
    EXPECT_EQ(contracts->currentData().toLongLong(), first);
    EXPECT_EQ(list(w, 1)->currentText(), QStringLiteral("1 住宅2区"));
    EXPECT_EQ(list(w, 3)->currentText(), QStringLiteral("2 私营"));
    EXPECT_EQ(field(w, 8)->text(), QStringLiteral("已到期")); // shown as stored, not worked out again
    EXPECT_EQ(field(w, 8)->palette().color(QPalette::Base), QColor(255, 128, 128));
    EXPECT_EQ(field(w, 13)->text(), QStringLiteral("一期"));
    // The amount is shown with two decimals and the customer count as an integer.
    EXPECT_EQ(field(w, 10)->text(), QStringLiteral("88000.00"));
    EXPECT_EQ(field(w, 11)->text(), QStringLiteral("30"));
    EXPECT_EQ(picker(w, 2)->date(), QDate(2026, 12, 31));

    // Changing a list marks the contract as changed, so switching contracts asks whether to save
    // it first.
    list(w, 1)->setCurrentIndex(2);
    dialogs.threeWayAnswers.enqueue(ui::Answer::No); // the changed list is dropped on purpose
    contracts->setCurrentIndex(1); // no entry contains 9; a Null owner kind unselects
    EXPECT_EQ(field(w, 13)->text(), QStringLiteral("二期"));
    // No entry contains 9, so the list keeps its earlier selection: the third entry chosen above.
    EXPECT_EQ(list(w, 1)->currentText(), QStringLiteral("10 写字楼"));
    EXPECT_EQ(list(w, 3)->currentIndex(), -1);
    EXPECT_EQ(field(w, 8)->text(), QStringLiteral("已到期")); // Null validity keeps the field
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("是否保存对大合同【一期】的修改？")});
}

TEST_F(OperationsEntry, ConcurrentChangeIsRefusedAndTheRowIsShownAsItNowStands)
{
    const qint64 id = addContract(QStringLiteral("一期"), QStringLiteral("1 住宅2区"));
    OperationsEntryWindow w;
    // Another operator changes the manager and the area after the window loaded the row.
    db.exec(QStringLiteral("Update 运营_项目信息表 Set 项目经理 = '别人', 建筑面积 = 99 Where ID = ?"), {id});
    field(w, 2)->setText(QStringLiteral("新地址"));
    field(w, 3)->setText(QStringLiteral("新业主"));
    save(dialogs, w);
    // The question and then the refusal. The address typed here was not written.
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1].text, kShownAsStored);
    EXPECT_EQ(dialogs.shown[1].title, QStringLiteral("系统提示"));
    db::Query q(QStringLiteral("Select 项目经理, 项目地址 From 运营_项目信息表"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("项目经理"), QStringLiteral("别人"));
    EXPECT_EQ(q.text("项目地址"), QStringLiteral("人民路1号"));

    // the fields now show the stored row, the other operator's change included
    EXPECT_EQ(field(w, 1)->text(), QStringLiteral("别人"));
    EXPECT_EQ(field(w, 2)->text(), QStringLiteral("人民路1号"));
    EXPECT_EQ(field(w, 3)->text(), QStringLiteral("王业主"));
    EXPECT_EQ(field(w, 4)->text(), QStringLiteral("99.0000"));

    // the next save writes what is changed from here on and keeps the other change
    field(w, 2)->setText(QStringLiteral("新地址"));
    // The retry is checked against the reloaded row. It succeeds and keeps the other operator's
    // manager and area.
    save(dialogs, w);
    EXPECT_EQ(dialogs.lastText(), kSaved);
    EXPECT_EQ(rowCount(), 1);
    db::Query after(QStringLiteral("Select 项目经理, 项目地址, 业主姓名, 建筑面积 From 运营_项目信息表"));
    ASSERT_TRUE(after.next());
    EXPECT_EQ(after.text("项目经理"), QStringLiteral("别人"));
    EXPECT_EQ(after.text("项目地址"), QStringLiteral("新地址"));
    EXPECT_EQ(after.text("业主姓名"), QStringLiteral("王业主"));
    EXPECT_DOUBLE_EQ(after.value("建筑面积").toDouble(), 99.0);
}

TEST_F(OperationsEntry, UnselectedListIsRefusedNamingItAndNothingIsWritten)
{
    addContract(QStringLiteral("一期"), QStringLiteral("1 住宅2区"), QStringLiteral("1 国有"));
    const struct {
        int number;
        QString label;
    } lists[] = {{1, QStringLiteral("项目分类")}, {2, QStringLiteral("运营状态")}, {3, QStringLiteral("业主性质")},
                 {4, QStringLiteral("服务性质")}, {5, QStringLiteral("园区性质")}, {6, QStringLiteral("所属区域")}};
    OperationsEntryWindow w;
    w.show();
    for (const auto &l : lists) {
        SCOPED_TRACE(l.label.toStdString());
        // Every list is reset to its first entry, so only the one cleared below is unselected.
        for (int n = 1; n <= 6; ++n)
            list(w, n)->setCurrentIndex(0);
        list(w, 2)->setCurrentIndex(1); // 撤管, so that a write would show
        field(w, 1)->setText(QStringLiteral("新经理"));
        // Index -1 clears the selection.
        list(w, l.number)->setCurrentIndex(-1);
        dialogs.clear();
        save(dialogs, w);
        ASSERT_EQ(dialogs.shown.size(), 2);
        EXPECT_EQ(dialogs.shown[1].text, l.label + QStringLiteral("必须选择！"));
        EXPECT_EQ(dialogs.shown[1].title, QStringLiteral("系统提示"));
        // Focus moves to the unselected list.
        EXPECT_EQ(w.focusWidget(), list(w, l.number));
    }
    EXPECT_EQ(projectStatus(), QStringLiteral("在管"));
    EXPECT_EQ(db::scalar(db::MainConnection(), QStringLiteral("Select 项目经理 From 运营_项目信息表")).toString(),
              QStringLiteral("李经理"));
}

// A stored status that is Null, empty or unknown never turns into an empty status on save.
TEST_F(OperationsEntry, StoredStatusNeverSavesAsEmpty)
{
    const struct {
        const char *name;
        QVariant projectStatus;
        QVariant contractStatus; // invalid: the project has no contract
        bool toNewMode;          // save a new contract after showing the stored one
        QString saved;           // status written to both rows; empty: the save is refused
    } cases[] = {
        {"unknown project status, no contract", QStringLiteral("暂停"), QVariant(), false, QString()},
        {"empty project status, no contract", QStringLiteral(""), QVariant(), false, QString()},
        {"Null contract status", QStringLiteral("在管"), QVariant(QMetaType::fromType<QString>()), false, QString()},
        {"empty contract status", QStringLiteral("在管"), QStringLiteral(""), false, QString()},
        {"project status stored with a trailing blank is that status", QStringLiteral("撤管 "), QVariant(), false,
         QStringLiteral("撤管")},
        {"unknown project status keeps the contract's", QStringLiteral("暂停"), QStringLiteral("撤管"), true,
         QStringLiteral("撤管")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no contracts, so the window is in new mode unless a contract is
        // added.
        db.exec(QStringLiteral("Delete From 运营_项目信息表"));
        db.exec(QStringLiteral("Update 设置管理处 Set 运营状态 = ? Where GYD_DH = 'P01'"), {c.projectStatus});
        if (c.contractStatus.isValid()) {
            const qint64 id = addContract(QStringLiteral("一期"), QStringLiteral("1 住宅2区"));
            // Overwrites the new contract's status, including with Null or empty text.
            db.exec(QStringLiteral("Update 运营_项目信息表 Set 运营状态 = ? Where ID = ?"), {c.contractStatus, id});
        }
        OperationsEntryWindow w;
        // Goes to new mode after the stored contract has already set the status list.
        if (c.toNewMode)
            button(w, "Command4")->click();
        fillRequired(w, QStringLiteral("二期"));
        dialogs.clear();
        save(dialogs, w);
        const QString stored = projectStatus();
        const QVariant written = db::scalar(db::MainConnection(),
                                            QStringLiteral("Select 运营状态 From 运营_项目信息表 Where 大合同名称 = ?"),
                                            {QStringLiteral("二期")});
        // An empty expected status means the status check refuses the save, and both tables stay
        // as they were.
        if (c.saved.isEmpty()) {
            EXPECT_EQ(dialogs.lastText(), QStringLiteral("运营状态必须选择！"));
            EXPECT_EQ(stored, c.projectStatus.toString());
            EXPECT_FALSE(written.isValid()) << written.toString().toStdString(); // no row written
        } else {
            EXPECT_EQ(dialogs.lastText(), kSaved);
            EXPECT_EQ(stored, c.saved);
            EXPECT_EQ(written.toString(), c.saved);
        }
    }
}

TEST_F(OperationsEntry, EscapeDoesNotCloseTheWindowItsExitButtonDoes)
{
    OperationsEntryWindow w;
    w.open();
    ASSERT_TRUE(w.isVisible());
    field(w, 1)->setText(QStringLiteral("已输入"));
    for (QWidget *target : {static_cast<QWidget *>(field(w, 1)), static_cast<QWidget *>(list(w, 3)),
                            static_cast<QWidget *>(&w)}) {
        // Escape goes to a field, a list and the window itself in turn. None of them may close the
        // window or clear the typing.
        target->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        EXPECT_TRUE(w.isVisible()) << target->objectName().toStdString();
    }
    EXPECT_EQ(field(w, 1)->text(), QStringLiteral("已输入"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // Only the exit button closes the window.
    button(w, "Command1")->click();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(OperationsEntry, NewModeTogglesPlaceholderAndBack)
{
    addContract(QStringLiteral("一期"), QStringLiteral("1 住宅2区"));
    addContract(QStringLiteral("二期"), QStringLiteral("2 商业"));
    OperationsEntryWindow w;
    QComboBox *contracts = list(w, 7);
    QPushButton *toggle = button(w, "Command4");
    // With the second contract selected, the button offers new mode.
    contracts->setCurrentIndex(1);
    EXPECT_EQ(toggle->text(), QStringLiteral("新增大合同"));

    // Entering new mode puts a placeholder entry with data 0 in the contract list and disables it.
    // It also clears the contract name and resets the lists, but keeps the project name.
    toggle->click();
    EXPECT_EQ(toggle->text(), QStringLiteral("取消新增"));
    EXPECT_EQ(contracts->currentText(), QStringLiteral("新增大合同"));
    EXPECT_EQ(contracts->currentData().toLongLong(), 0);
    EXPECT_FALSE(contracts->isEnabled());
    EXPECT_TRUE(field(w, 13)->text().isEmpty());
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("阳光花园"));
    EXPECT_EQ(list(w, 1)->currentIndex(), 0);

    // Leaving new mode reloads the contracts and selects the first one, not the one selected
    // before.
    toggle->click();
    EXPECT_EQ(toggle->text(), QStringLiteral("新增大合同"));
    EXPECT_EQ(items(contracts), (QStringList{QStringLiteral("一期"), QStringLiteral("二期")}));
    EXPECT_EQ(contracts->currentIndex(), 0);
    EXPECT_TRUE(contracts->isEnabled());
    EXPECT_EQ(field(w, 13)->text(), QStringLiteral("一期"));

    // a save in new mode adds a row beside the others and shows it
    toggle->click();
    fillRequired(w, QStringLiteral("三期"));
    save(dialogs, w);
    EXPECT_EQ(dialogs.lastText(), kSaved);
    EXPECT_EQ(rowCount(), 3);
    // After the save the new contract is listed and selected.
    EXPECT_EQ(contracts->currentText(), QStringLiteral("三期"));
    EXPECT_EQ(contracts->count(), 3);
}

TEST_F(OperationsEntry, SaveChecksRunInOrder)
{
    OperationsEntryWindow w;
    w.show();
    fillRequired(w, QStringLiteral("一期"));

    dialogs.answers.enqueue(false); // No ends the click silently
    button(w, "Command2")->click();
    EXPECT_EQ(dialogs.shown.size(), 1);

    struct Case {
        std::function<void()> change;
        QString message;
        QWidget *focus;
    };
    // Valid dates come first. Each case then breaks one more check while repairing the previous
    // one, so each message shows which check runs next.
    picker(w, 1)->setDate(QDate(2024, 6, 1));
    picker(w, 2)->setDate(QDate(2024, 12, 1));
    dialogs.clear();
    // The order is: end date before start date, then required fields 3 and 11, then the contract
    // name.
    const QList<Case> cases{
        {[&] { QSignalBlocker b(picker(w, 2)); picker(w, 2)->setDate(QDate(2024, 5, 1)); },
         QStringLiteral("合同截止日期不能早于合同开始日期，请重新设置！"), picker(w, 2)},
        {[&] { QSignalBlocker b(picker(w, 2)); picker(w, 2)->setDate(QDate(2024, 12, 1)); field(w, 3)->clear(); },
         QStringLiteral("必填数据，请输入！"), field(w, 3)},
        {[&] { field(w, 3)->setText(QStringLiteral(" ")); field(w, 11)->clear(); },
         QStringLiteral("必填数据，请输入！"), field(w, 11)},
        {[&] { field(w, 11)->setText(QStringLiteral("5")); field(w, 13)->setText(QStringLiteral("   ")); },
         QStringLiteral("大合同名称必须输入！"), field(w, 13)},
    };
    for (const Case &c : cases) {
        c.change();
        dialogs.clear();
        save(dialogs, w);
        ASSERT_EQ(dialogs.shown.size(), 2) << c.message.toStdString();
        EXPECT_EQ(dialogs.shown[1].text, c.message);
        EXPECT_EQ(dialogs.shown[1].title, QStringLiteral("系统提示"));
        EXPECT_EQ(w.focusWidget(), c.focus) << c.message.toStdString();
    }
    EXPECT_EQ(field(w, 8)->text(), QStringLiteral("已到期")); // worked out before the field checks
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(OperationsEntry, DatePickersCheckTheirOrderAndShowValidity)
{
    OperationsEntryWindow w;
    QDateEdit *start = picker(w, 1);
    QDateEdit *end = picker(w, 2);
    const QDate today = QDate::currentDate();

    // One month ahead is within three months, shown in yellow.
    end->setDate(today.addMonths(1));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(field(w, 8)->text(), QStringLiteral("3个月内到期"));
    EXPECT_EQ(field(w, 8)->palette().color(QPalette::Base), QColor(255, 255, 128));

    end->setDate(today.addMonths(3));
    EXPECT_EQ(field(w, 8)->text(), QStringLiteral("未到期"));

    // A start date after the end date shows a message but keeps the new date.
    start->setDate(today.addMonths(4));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("合同开始日期不能晚于合同截止日期，请重新设置！"));
    EXPECT_EQ(start->date(), today.addMonths(4)); // not reverted

    dialogs.clear();
    // An end date before the start date shows a message, and the validity field is not recomputed.
    end->setDate(today.addMonths(2));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("合同截止日期不能早于合同开始日期，请重新设置！"));
    EXPECT_EQ(field(w, 8)->text(), QStringLiteral("未到期")); // left as it was
}

TEST_F(OperationsEntry, EnterMovesToTheNextFieldBelowTwelve)
{
    OperationsEntryWindow w;
    w.show();
    // Enter and Return move focus to the next field from fields below 12. On field 12 the focus
    // stays put.
    for (int i : {1, 7, 11, 12}) {
        field(w, i)->setFocus();
        QKeyEvent press(QEvent::KeyPress, i == 7 ? Qt::Key_Enter : Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(field(w, i), &press);
        EXPECT_EQ(w.focusWidget(), field(w, i == 12 ? 12 : i + 1)) << i;
    }
    EXPECT_TRUE(w.isVisible()); // Enter presses no button
    EXPECT_EQ(rowCount(), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(OperationsEntry, LoadErrorsAreReportedNotFatal)
{
    addContract(QStringLiteral("一期"), QStringLiteral("1 住宅2区"));
    // Dropping a code table makes one list fail to load. The error is shown once, naming the
    // table, and loading carries on.
    db.exec(QStringLiteral("Drop Table 运营_项目分类设置"));
    OperationsEntryWindow w;
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("运营_项目分类设置")))
        << dialogs.shown[0].text.toStdString();
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("阳光花园"));
    EXPECT_EQ(list(w, 7)->currentText(), QStringLiteral("一期")); // the contracts still load
    EXPECT_EQ(field(w, 13)->text(), QStringLiteral("一期"));
}

// A save while another user's save holds the database: the reason follows the window's own message,
// the typing stays, nothing is written, and the same save goes through once the record is free.
TEST_F(OperationsEntry, ASaveThatMeetsAnotherUsersLockKeepsTheTypingAndSaysWhy)
{
    OPS_EMBEDDED_ONLY();
    const qint64 id = addContract(QStringLiteral("一期"), QStringLiteral("1 住宅2区"));
    OperationsEntryWindow w;
    struct Case {
        const char *what;
        bool newContract;
    };
    // First a change to the stored contract, then a new contract. The first case's save must have
    // gone through before the second case starts.
    for (const Case c : {Case{"a change of the stored contract", false}, Case{"a new contract", true}}) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        if (c.newContract) {
            button(w, "Command4")->click();
            fillRequired(w, QStringLiteral("二期"));
        }
        const QString storedAddress =
            db::scalar(db::MainConnection(), QStringLiteral("Select 项目地址 From 运营_项目信息表 Where ID = ?"), {id}).toString();
        field(w, 2)->setText(QStringLiteral("新地址"));
        const int before = rowCount();
        {
            // Another connection holds the database for this block. The save fails with error code
            // 5, and the held-by-another-user text follows after a newline.
            testing_support::AnotherUsersLock other(db.connectionString());
            save(dialogs, w);
            EXPECT_TRUE(dialogs.lastText().startsWith(kFailed + QStringLiteral("5 "))) << dialogs.lastText().toStdString();
            EXPECT_TRUE(dialogs.lastText().endsWith(QLatin1Char('\n') + ui::heldByAnotherUserMessage()))
                << dialogs.lastText().toStdString();
            EXPECT_EQ(field(w, 2)->text(), QStringLiteral("新地址"));
            EXPECT_EQ(field(w, 13)->text(), c.newContract ? QStringLiteral("二期") : QStringLiteral("一期"));
            EXPECT_EQ(rowCount(), before);
            EXPECT_EQ(db::scalar(db::MainConnection(), QStringLiteral("Select 项目地址 From 运营_项目信息表 Where ID = ?"), {id})
                          .toString(),
                      storedAddress);
        }
        // Once the lock is released, the same typing saves without being typed again.
        save(dialogs, w);
        EXPECT_EQ(dialogs.lastText(), kSaved);
    }
    // One stored contract plus one new contract.
    EXPECT_EQ(rowCount(), 2);
}

// Codes of the lists read back blank-padded from their char(10) columns: each entry shows "code name",
// and the save stores the entry so, without the blanks.
TEST_F(OperationsEntry, PaddedListCodesAreShownAndStoredWithoutTheirBlanks)
{
    // Codes stored with trailing blanks that fill their char(10) width.
    db.exec(QStringLiteral("Delete From 运营_项目分类设置"));
    db.exec(QStringLiteral("Delete From 运营_区域设置"));
    db.exec(QStringLiteral("Insert Into 运营_项目分类设置 (分类编号, 分类名称) Values ('001       ', '住宅'), ('2         ', '商业')"));
    db.exec(QStringLiteral("Insert Into 运营_区域设置 (区域编号, 区域名称) Values ('E1        ', '华东')"));
    OperationsEntryWindow w;
    // Listed by length, then by code, so "2" comes before "001" even though "001" sorts first as
    // plain text.
    EXPECT_EQ(items(list(w, 1)), (QStringList{QStringLiteral("2 商业"), QStringLiteral("001 住宅")}));
    EXPECT_EQ(items(list(w, 6)), QStringList{QStringLiteral("E1 华东")});
    fillRequired(w, QStringLiteral("一期合同"));
    list(w, 1)->setCurrentIndex(1);
    list(w, 6)->setCurrentIndex(0);
    save(dialogs, w);
    ASSERT_EQ(dialogs.lastText(), kSaved) << dialogs.messages().join('|').toStdString();
    db::Query q(QStringLiteral("Select 管理处分类, 所属区域 From 运营_项目信息表"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(QStringLiteral("管理处分类")), QStringLiteral("001 住宅"));
    EXPECT_EQ(q.text(QStringLiteral("所属区域")), QStringLiteral("E1 华东"));
}
