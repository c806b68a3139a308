// The operations entry keeps the operator's data: an empty code table blocks nothing, a save shows the
// row it wrote, no placeholder survives a failed save, and unsaved typing is not dropped unasked.
#include "operations/OperationsEntryWindow.h"

#include "ScriptedDialogs.h"
#include "TestDb.h"
#include "login/LoginState.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using operations::OperationsEntryWindow;
using testing_support::ScriptedDialogs;
using testing_support::Shown;
using testing_support::TestDb;

namespace {

// Exact text of the success message; tests compare the last message with it, either whole or as
// the prefix of a message that adds lines after a newline.
const QString kSaved = QStringLiteral("项目经营数据已保存！");

class OperationsKeptRows : public ::testing::Test {
protected:
    // Resets the shared login state to employee E001 in department D01, then adds one office row
    // P01 tied to D01 and one row in each of five code tables, so every code list has one entry
    // unless a test deletes its table.
    void SetUp() override
    {
        login::LoginState &s = login::loginState();
        s.clear();
        s.EmployeeNo = QStringLiteral("E001");
        s.DeptCode = QStringLiteral("D01");
        db.exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH, GYD_Name, 对应部门代号, 运营状态) "
                               "Values ('P01', '阳光花园', 'D01', '在管')"));
        db.exec(QStringLiteral("Insert Into 运营_项目分类设置 (分类编号, 分类名称) Values ('1', '住宅')"));
        db.exec(QStringLiteral("Insert Into 运营_业主方性质设置 (性质编号, 业主性质) Values ('1', '国有')"));
        db.exec(QStringLiteral("Insert Into 运营_服务性质设置 (性质编号, 服务名称) Values ('1', '全委')"));
        db.exec(QStringLiteral("Insert Into 运营_园区性质设置 (园区编号, 园区性质) Values ('1', '住宅园区')"));
        db.exec(QStringLiteral("Insert Into 运营_区域设置 (区域编号, 区域名称) Values ('1', '华东')"));
    }

    // Inserts a fully filled contract for P01 and returns its ID as Max(ID), which assumes the new
    // row has the highest ID. Code columns are stored as number and name in one string, such as '1
    // 华东', which later checks compare against.
    qint64 addContract(const QString &name, const QString &manager = QStringLiteral("李经理"))
    {
        db.exec(QStringLiteral("Insert Into 运营_项目信息表 (管理处代号, 管理处名称, 大合同名称, 管理处分类, 运营状态, "
                               "业主性质, 服务性质, 园区性质, 所属区域, 项目经理, 项目地址, 业主姓名, 建筑面积, 已租面积, "
                               "可租面积, 空置面积, 合同开始日期, 合同截止日期, 合同有效期, 物业费单价字符, 合同金额, 客户数量) "
                               "Values ('P01', '阳光花园', ?, '1 住宅', '在管', '1 国有', '1 全委', '1 住宅园区', '1 华东', ?, "
                               "'人民路1号', '王业主', 1000, 800, 900, 100, '2024-01-01', '2026-12-31', '未到期', '2.5', 88000, 30)"),
                {name, manager});
        return db::scalar(db::MainConnection(), QStringLiteral("Select Max(ID) From 运营_项目信息表")).toLongLong();
    }
    static int rowCount()
    {
        return db::scalar(db::MainConnection(), QStringLiteral("Select Count(*) From 运营_项目信息表")).toInt();
    }
    // The column name is joined into the SQL text and only the ID is bound, so callers pass a real
    // column name.
    static QVariant stored(qint64 id, const QString &column)
    {
        return db::scalar(db::MainConnection(),
                          QStringLiteral("Select ") + column + QStringLiteral(" From 运营_项目信息表 Where ID = ?"), {id});
    }
    // Queues one true answer for the confirmation the save is expected to ask, then clicks
    // Command2.
    void save(QWidget &w)
    {
        dialogs.answers.enqueue(true);
        button(w, "Command2")->click();
    }

    // These lookups go by object name; findChild gives nullptr when no child matches, and the
    // tests use the result directly.
    static QLineEdit *field(QWidget &w, int i) { return w.findChild<QLineEdit *>(QStringLiteral("Text1_%1").arg(i)); }
    static QComboBox *list(QWidget &w, int n) { return w.findChild<QComboBox *>(QStringLiteral("Combo%1").arg(n)); }
    static QPushButton *button(QWidget &w, const char *name)
    {
        return w.findChild<QPushButton *>(QString::fromLatin1(name));
    }
    // Array slots match the field number. The loop covers fields 1 to 11 and skips the null slot
    // at 8, so fields 8 and 12 keep whatever the window put there. Field 13 receives the contract
    // name.
    static void fillRequired(QWidget &w, const QString &contract)
    {
        const char *values[] = {nullptr, "李经理", "人民路1号", "王业主", "1000", "800", "900", "100",
                                nullptr, "2.5", "50000", "12", nullptr, nullptr};
        for (int i = 1; i < 12; ++i)
            if (values[i])
                field(w, i)->setText(QString::fromUtf8(values[i]));
        field(w, 13)->setText(contract);
    }

    TestDb db;
    ScriptedDialogs dialogs;
};

// Emptying the park-nature table leaves Combo5 with no entries, while the other code lists still
// have theirs.
TEST_F(OperationsKeptRows, AnEmptyCodeTableIsNotRequiredAndTheMessageNamesIt)
{
    db.exec(QStringLiteral("Delete From 运营_园区性质设置"));
    const qint64 kept = addContract(QStringLiteral("一期"));
    OperationsEntryWindow w;
    ASSERT_EQ(list(w, 5)->count(), 0);

    // a stored contract keeps its stored value of the empty list
    field(w, 1)->setText(QStringLiteral("新经理"));
    // Saving an existing contract must not clear a column whose list is empty. The stored '1 住宅园区'
    // has to survive while the manager change is written.
    save(w);
    EXPECT_EQ(dialogs.lastText(), kSaved) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stored(kept, QStringLiteral("项目经理")).toString(), QStringLiteral("新经理"));
    EXPECT_EQ(stored(kept, QStringLiteral("园区性质")).toString(), QStringLiteral("1 住宅园区"));

    // a new contract is saved without it, and the operator learns which table to fill
    dialogs.clear();
    // Command4 switches the window into entering a new contract.
    button(w, "Command4")->click();
    fillRequired(w, QStringLiteral("二期"));
    save(w);
    ASSERT_EQ(rowCount(), 2) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    // The save succeeds, but the message adds one line naming the empty table the operator must
    // fill.
    EXPECT_EQ(dialogs.lastText(),
              kSaved + QStringLiteral("\n园区性质未填写：请先在“基础设置”菜单的“园区性质设置”中录入园区性质。"));
    const qint64 added = db::scalar(db::MainConnection(), QStringLiteral("Select Max(ID) From 运营_项目信息表")).toLongLong();
    // The new row leaves the column of the empty list null, while a list that has an entry is
    // saved in number-and-name form.
    EXPECT_TRUE(stored(added, QStringLiteral("园区性质")).isNull());
    EXPECT_EQ(stored(added, QStringLiteral("所属区域")).toString(), QStringLiteral("1 华东"));
}

// With all five code tables empty, the save must still write the row.
TEST_F(OperationsKeptRows, EveryCodeTableEmptyStillSaves)
{
    for (const char *t : {"运营_项目分类设置", "运营_业主方性质设置", "运营_服务性质设置", "运营_园区性质设置", "运营_区域设置"})
        db.exec(QStringLiteral("Delete From ") + QString::fromUtf8(t));
    OperationsEntryWindow w;
    fillRequired(w, QStringLiteral("一期"));
    list(w, 2)->setCurrentIndex(0);
    save(w);
    EXPECT_EQ(rowCount(), 1) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.lastText().startsWith(kSaved + QLatin1Char('\n')));
    // The message gets one 未填写 line for each of the five emptied tables.
    EXPECT_EQ(dialogs.lastText().count(QStringLiteral("未填写")), 5);
}

// Two contracts share a name, so after saving, the window must select the new row by ID rather
// than by matching text.
TEST_F(OperationsKeptRows, ANewContractNamedLikeAnOlderOneIsShownByItsOwnId)
{
    const qint64 older = addContract(QStringLiteral("同名合同"));
    OperationsEntryWindow w;
    button(w, "Command4")->click();
    fillRequired(w, QStringLiteral("同名合同"));
    field(w, 1)->setText(QStringLiteral("新合同经理"));
    save(w);
    ASSERT_EQ(dialogs.lastText(), kSaved);
    const qint64 newer = db::scalar(db::MainConnection(), QStringLiteral("Select Max(ID) From 运营_项目信息表")).toLongLong();
    ASSERT_NE(newer, older);
    // Combo7 lists contracts and keeps each contract's ID as item data.
    QComboBox *contracts = list(w, 7);
    EXPECT_EQ(contracts->currentData().toLongLong(), newer);
    EXPECT_EQ(field(w, 1)->text(), QStringLiteral("新合同经理"));

    // the next correction goes to the contract just saved
    field(w, 2)->setText(QStringLiteral("新地址"));
    save(w);
    EXPECT_EQ(stored(newer, QStringLiteral("项目地址")).toString(), QStringLiteral("新地址"));
    EXPECT_EQ(stored(older, QStringLiteral("项目地址")).toString(), QStringLiteral("人民路1号"));
    EXPECT_EQ(stored(older, QStringLiteral("项目经理")).toString(), QStringLiteral("李经理"));
}

TEST_F(OperationsKeptRows, NoPlaceholderSurvivesAFailedSave)
{
    addContract(QStringLiteral("一期"));
    OperationsEntryWindow w;
    QComboBox *contracts = list(w, 7);
    QPushButton *toggle = button(w, "Command4");
    toggle->click();
    fillRequired(w, QStringLiteral("二期"));
    // The trigger aborts every insert into the contract table, so the save fails after the window
    // has started entering a new contract.
    db.exec(QStringLiteral("Create Trigger refuse_contract Before Insert On 运营_项目信息表 "
                           "Begin Select Raise(Abort, 'contract refused'); End"));
    save(w);
    ASSERT_TRUE(dialogs.lastText().startsWith(QStringLiteral("项目经营数据保存失败")));
    // nothing was added: the window is still entering the new contract
    EXPECT_EQ(toggle->text(), QStringLiteral("取消新增"));
    db.exec(QStringLiteral("Drop Trigger refuse_contract"));

    // Counts contract entries whose data reads as 0, which is how a not-yet-saved placeholder
    // appears. An invalid QVariant also converts to 0.
    const auto placeholders = [contracts] {
        int n = 0;
        for (int i = 0; i < contracts->count(); ++i)
            n += contracts->itemData(i).toLongLong() == 0 ? 1 : 0;
        return n;
    };
    // Leaving new-contract mode must remove the placeholder, and each re-entry must add exactly
    // one. After two toggles the list holds only the stored contract, still selected.
    toggle->click();
    EXPECT_EQ(toggle->text(), QStringLiteral("新增大合同"));
    EXPECT_EQ(placeholders(), 0);
    toggle->click();
    EXPECT_EQ(placeholders(), 1);
    toggle->click();
    EXPECT_EQ(placeholders(), 0);
    EXPECT_EQ(contracts->count(), 1);
    EXPECT_EQ(contracts->currentText(), QStringLiteral("一期"));
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(OperationsKeptRows, UnsavedTypingIsAskedAboutBeforeAnotherContractOrClosing)
{
    const qint64 first = addContract(QStringLiteral("一期"));
    const qint64 second = addContract(QStringLiteral("二期"), QStringLiteral("赵经理"));
    OperationsEntryWindow w;
    // The window is shown so the later isVisible checks can tell whether closing happened.
    w.show();
    QComboBox *contracts = list(w, 7);
    const QString askFirst = QStringLiteral("是否保存对大合同【一期】的修改？");

    // nothing typed: picking asks nothing
    contracts->setCurrentIndex(1);
    contracts->setCurrentIndex(0);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    field(w, 1)->setText(QStringLiteral("改过的经理"));
    // Cancel on the three-way question puts the selection back on the first contract and keeps the
    // typed text.
    dialogs.threeWayAnswers << ui::Answer::Cancel;
    contracts->setCurrentIndex(1);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, Shown::ThreeWayQuestion);
    EXPECT_EQ(dialogs.shown[0].text, askFirst);
    EXPECT_EQ(contracts->currentIndex(), 0);
    EXPECT_EQ(field(w, 1)->text(), QStringLiteral("改过的经理"));

    dialogs.clear();
    // No discards the edit and loads the second contract; the first contract's stored manager
    // stays unchanged.
    dialogs.threeWayAnswers << ui::Answer::No;
    contracts->setCurrentIndex(1);
    EXPECT_EQ(dialogs.messages(), QStringList{askFirst});
    EXPECT_EQ(field(w, 1)->text(), QStringLiteral("赵经理"));
    EXPECT_EQ(stored(first, QStringLiteral("项目经理")).toString(), QStringLiteral("李经理"));

    dialogs.clear();
    field(w, 1)->setText(QStringLiteral("钱经理"));
    // Yes saves to the contract being left, the second one, before loading the first. That is why
    // the messages are the question followed by kSaved.
    dialogs.threeWayAnswers << ui::Answer::Yes;
    contracts->setCurrentIndex(0);
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("是否保存对大合同【二期】的修改？"), kSaved}));
    EXPECT_EQ(stored(second, QStringLiteral("项目经理")).toString(), QStringLiteral("钱经理"));
    EXPECT_EQ(contracts->currentData().toLongLong(), first);
    EXPECT_EQ(field(w, 1)->text(), QStringLiteral("李经理"));

    // 新增大合同 empties the fields: asked as well
    dialogs.clear();
    field(w, 3)->setText(QStringLiteral("新业主"));
    dialogs.threeWayAnswers << ui::Answer::Cancel;
    // Cancel here keeps the window out of new-contract mode, and the typed owner name stays
    // pending.
    button(w, "Command4")->click();
    EXPECT_EQ(dialogs.messages(), QStringList{askFirst});
    EXPECT_EQ(button(w, "Command4")->text(), QStringLiteral("新增大合同"));

    // closing with 退出: 取消 keeps the window, 是 saves and closes
    dialogs.clear();
    dialogs.threeWayAnswers << ui::Answer::Cancel;
    // Command1 asks about the edit from above. Cancel keeps the window open; Yes then saves that
    // owner name to the first contract and closes the window.
    button(w, "Command1")->click();
    EXPECT_TRUE(w.isVisible());
    dialogs.threeWayAnswers << ui::Answer::Yes;
    button(w, "Command1")->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(stored(first, QStringLiteral("业主姓名")).toString(), QStringLiteral("新业主"));
    EXPECT_EQ(dialogs.messages(), (QStringList{askFirst, askFirst, kSaved}));
}

} // namespace
