// The charge-item set editor, driven through its controls against an embedded database.
#include "editors/ChargeItemSetEditor.h"

#include "ScriptedDialogs.h"
#include "TestDb.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "login/LoginState.h"
#include "ui/StatusBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace editors;
using testing_support::ScriptedDialogs;
using testing_support::TestDb;

namespace {

// Logs in as E01 and seeds setupsfxm with four items out of code order, one of them ended. The
// tests can then check the listing order and the filtering without setting anything up themselves.
class ChargeItemSetTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Login state is global, so it is cleared first; otherwise one test's operator or
        // department could carry into the next.
        login::loginState().clear();
        login::loginState().EmployeeNo = QStringLiteral("E01");
        login::loginState().EmployeeName = QStringLiteral("张三");
        login::loginState().DeptName = QStringLiteral("运营部");
        login::loginState().PostName = QStringLiteral("主管");
        // inserted out of order; "9" has ended
        item(QStringLiteral("10"), QStringLiteral("物业管理费"));
        item(QStringLiteral("2"), QStringLiteral("水费 居民")); // a name with a blank
        item(QStringLiteral("1"), QStringLiteral("电费"));
        // This item has an 终止日期, so the editor must leave it out of the item list (see
        // EndedItemsAreNotOfferedButStayListedAndRemovable).
        item(QStringLiteral("9"), QStringLiteral("旧停车费"), QStringLiteral("2020-01-31"));
    }

    void item(const QString &code, const QString &name, const QVariant &ended = QVariant())
    {
        // A null ended value stores no end date, so the item counts as still in use.
        db.exec(QStringLiteral("Insert Into setupsfxm (DH, XM, 终止日期) Values (?, ?, ?)"), {code, name, ended});
    }

    // (DH, XM, CzyDH) of a set table, in the order written
    QList<QStringList> members(const QString &set) const
    {
        // Ordering by ID returns the rows in insertion order, which lets tests check the order in
        // which the editor wrote members.
        db::Query q(QStringLiteral("Select * From ") + db::chargeItemSetTable(set) + QStringLiteral(" Order By ID"));
        QList<QStringList> out;
        while (q.next())
            out << QStringList{q.text(QStringLiteral("DH")), q.text(QStringLiteral("XM")),
                               q.text(QStringLiteral("CzyDH"))};
        return out;
    }

    // Each call builds a fresh editor, and the unique_ptr destroys the previous one.
    void open() { editor = std::make_unique<ChargeItemSetEditor>(); }

    template <class T>
    T *child(const char *name) const
    {
        // Controls are looked up by object name. A missing control records a failure that names it
        // and yields null.
        T *w = editor->findChild<T *>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QComboBox *sets() const { return child<QComboBox>("Combo1"); }
    QListWidget *items() const { return child<QListWidget>("List1"); }
    QListWidget *setList() const { return child<QListWidget>("List2"); }
    QCheckBox *allItems() const { return child<QCheckBox>("Check1"); }
    QCheckBox *allMembers() const { return child<QCheckBox>("Check2"); }
    QPushButton *addButton() const { return child<QPushButton>("Command1"); }
    QPushButton *removeButton() const { return child<QPushButton>("Command2"); }

    // findText returns -1 for an unknown name, and index -1 clears the combo's selection instead
    // of failing.
    void choose(const QString &set) const { sets()->setCurrentIndex(sets()->findText(set)); }

    static QStringList texts(const QListWidget *l)
    {
        QStringList t;
        for (int i = 0; i < l->count(); ++i)
            t << l->item(i)->text();
        return t;
    }
    static QStringList ticked(const QListWidget *l)
    {
        QStringList t;
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->checkState() == Qt::Checked)
                t << l->item(i)->text();
        return t;
    }
    static void untickAll(QListWidget *l)
    {
        for (int i = 0; i < l->count(); ++i)
            l->item(i)->setCheckState(Qt::Unchecked);
    }
    // The text must match exactly one entry. ASSERT_EQ inside this void helper only returns from
    // the helper; the calling test goes on.
    static void tick(QListWidget *l, const QString &text)
    {
        const auto found = l->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        found.first()->setCheckState(Qt::Checked);
    }

    TestDb db;
    ScriptedDialogs dialogs;
    std::unique_ptr<ChargeItemSetEditor> editor;
};

// The item list is in code order 1, 2, 10 rather than text order 1, 10, 2. The ended item 9 is
// missing, and status panels 2, 4 and 6 carry the operator's name, department and post.
TEST_F(ChargeItemSetTest, OpensWithTheItemsInUseAndNoSetChosen)
{
    open();
    EXPECT_EQ(editor->objectName(), QStringLiteral("frm收费项目集合设置"));
    QStringList offered;
    for (int i = 0; i < sets()->count(); ++i)
        offered << sets()->itemText(i);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("物业费"), QStringLiteral("水费"), QStringLiteral("电费"),
                                    QStringLiteral("增值服务费"), QStringLiteral("临停停车费"),
                                    QStringLiteral("月租停车费"), QStringLiteral("空置费")}));
    EXPECT_EQ(sets()->currentIndex(), -1);
    EXPECT_EQ(texts(items()),
              (QStringList{QStringLiteral("1 电费"), QStringLiteral("2 水费 居民"), QStringLiteral("10 物业管理费")}));
    EXPECT_TRUE(ticked(items()).isEmpty());
    EXPECT_EQ(setList()->count(), 0);
    auto *bar = child<ui::OperatorStatusBar>("StatusBar1");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->panelText(2), QStringLiteral("张三"));
    EXPECT_EQ(bar->panelText(4), QStringLiteral("运营部"));
    EXPECT_EQ(bar->panelText(6), QStringLiteral("主管"));
}

// Each case picks its button through a member-function pointer and either chooses a set or does
// not. Every refusal must be a single information box titled 系统提示.
TEST_F(ChargeItemSetTest, NoSetChosenOrNothingTickedIsRefused)
{
    open();
    struct Case {
        const char *name;
        bool chooseSet;
        QPushButton *(ChargeItemSetTest::*button)() const;
        QString message;
    };
    const QList<Case> cases{
        {"add without set", false, &ChargeItemSetTest::addButton, QStringLiteral("请选择一个收费项目集合！")},
        {"remove without set", false, &ChargeItemSetTest::removeButton, QStringLiteral("请选择一个收费项目集合！")},
        {"add nothing ticked", true, &ChargeItemSetTest::addButton, QStringLiteral("请勾选要添加到集合中的收费项目！")},
        {"remove nothing ticked", true, &ChargeItemSetTest::removeButton,
         QStringLiteral("请勾选要从集合中移除的收费项目！")},
    };
    // Gives the 水费 set one member. After all four refused clicks it must still be there, and only
    // there.
    db.exec(QStringLiteral("Insert Into 运营_水费集合 (DH, XM) Values ('1', '电费')"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        if (c.chooseSet)
            choose(QStringLiteral("水费"));
        // Comparing member pointers tells which of the two buttons this case presses.
        const bool adding = c.button == &ChargeItemSetTest::addButton;
        untickAll(items());
        untickAll(setList());
        // Ticking "1 电费" on the list the button does not read shows that only the button's own
        // list is checked for ticks.
        if (c.chooseSet) // ticks on the other list do not count
            tick(adding ? setList() : items(), QStringLiteral("1 电费"));
        else if (adding) // a ticked item does not stand in for a set
            tick(items(), QStringLiteral("1 电费"));
        (this->*c.button)()->click();
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown.first().text, c.message);
        EXPECT_EQ(dialogs.shown.first().title, QStringLiteral("系统提示"));
        EXPECT_EQ(dialogs.shown.first().icon, ui::Icon::Information);
    }
    EXPECT_EQ(members(QStringLiteral("水费")).size(), 1);
    // Every other set table must stay empty, so no refused click wrote anywhere.
    for (const QString &set : ChargeItemSetStore::setNames()) {
        if (set != QStringLiteral("水费")) {
            EXPECT_TRUE(members(set).isEmpty()) << set.toStdString();
        }
    }
}

// Select-all ticks all three items. The item named "水费 居民" is stored as 水费, each row carries
// operator E01, and every updatedate is no earlier than the click.
TEST_F(ChargeItemSetTest, AddsTickedItemsOnceWithTheNameCutAtTheFirstBlank)
{
    open();
    choose(QStringLiteral("水费"));
    allItems()->click();
    EXPECT_EQ(ticked(items()).size(), 3);
    QDateTime before = QDateTime::currentDateTime();
    // Milliseconds are dropped from the start time, so a stored time kept only to whole seconds
    // still compares as not earlier.
    before.setTime(QTime(before.time().hour(), before.time().minute(), before.time().second()));
    addButton()->click();
    db::Query written(QStringLiteral("Select updatedate From 运营_水费集合"));
    while (written.next())
        EXPECT_GE(db::toDateTime(written.value(0)), before);
    // The rows come out as 1, 2, 10, the same order as the item list.
    const QList<QStringList> expected{{QStringLiteral("1"), QStringLiteral("电费"), QStringLiteral("E01")},
                                      {QStringLiteral("2"), QStringLiteral("水费"), QStringLiteral("E01")},
                                      {QStringLiteral("10"), QStringLiteral("物业管理费"), QStringLiteral("E01")}};
    EXPECT_EQ(members(QStringLiteral("水费")), expected);
    EXPECT_EQ(texts(setList()),
              (QStringList{QStringLiteral("1 电费"), QStringLiteral("2 水费"), QStringLiteral("10 物业管理费")}));
    EXPECT_EQ(ticked(items()).size(), 3); // the ticks stay

    // the same items again: nothing written, nothing reported
    db.exec(QStringLiteral("Update 运营_水费集合 Set CzyDH = 'OLD'"));
    addButton()->click();
    EXPECT_EQ(members(QStringLiteral("水费")).size(), 3);
    for (const QStringList &m : members(QStringLiteral("水费")))
        EXPECT_EQ(m.at(2), QStringLiteral("OLD"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // Nothing leaks into the 电费 set, which was never chosen.
    EXPECT_TRUE(members(QStringLiteral("电费")).isEmpty());
}

TEST_F(ChargeItemSetTest, EndedItemsAreNotOfferedButStayListedAndRemovable)
{
    // The 物业费 set already holds ended item 9, written directly with operator E00.
    db.exec(QStringLiteral("Insert Into 运营_物业费集合 (DH, XM, CzyDH) Values ('9', '旧停车费', 'E00'), "
                           "('10', '物业管理费', 'E00')"));
    open();
    EXPECT_TRUE(items()->findItems(QStringLiteral("9 旧停车费"), Qt::MatchExactly).isEmpty());
    choose(QStringLiteral("物业费"));
    // The ended member is still listed, in stored order, although the item list no longer offers
    // it.
    EXPECT_EQ(texts(setList()), (QStringList{QStringLiteral("9 旧停车费"), QStringLiteral("10 物业管理费")}));

    tick(setList(), QStringLiteral("9 旧停车费"));
    // The queued false answers No to the removal question, so both rows must survive.
    dialogs.answers.enqueue(false);
    removeButton()->click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("您确定要从集合中移除勾选的收费项目吗？")});
    EXPECT_EQ(dialogs.shown.first().icon, ui::Icon::Question);
    EXPECT_EQ(dialogs.shown.first().title, QStringLiteral("系统提示"));
    EXPECT_EQ(members(QStringLiteral("物业费")).size(), 2);

    // The queued true answers Yes. Only the ticked row goes, the other keeps its operator E00, and
    // the member list loses its ticks.
    dialogs.answers.enqueue(true);
    removeButton()->click();
    EXPECT_EQ(members(QStringLiteral("物业费")),
              (QList<QStringList>{{QStringLiteral("10"), QStringLiteral("物业管理费"), QStringLiteral("E00")}}));
    EXPECT_EQ(texts(setList()), QStringList{QStringLiteral("10 物业管理费")});
    EXPECT_TRUE(ticked(setList()).isEmpty());
}

// Ticks on the item list from the 水费 session must not carry over when the chosen set changes to
// 电费.
TEST_F(ChargeItemSetTest, ChangingTheSetClearsTheTicks)
{
    db.exec(QStringLiteral("Insert Into 运营_电费集合 (DH, XM) Values ('1', '电费')"));
    open();
    choose(QStringLiteral("水费"));
    tick(items(), QStringLiteral("1 电费"));
    tick(items(), QStringLiteral("10 物业管理费"));
    choose(QStringLiteral("电费"));
    EXPECT_TRUE(ticked(items()).isEmpty());
    EXPECT_EQ(texts(setList()), QStringList{QStringLiteral("1 电费")});
    EXPECT_TRUE(ticked(setList()).isEmpty());

    // the user picking the chosen set again takes it again
    QCoreApplication::processEvents();
    tick(items(), QStringLiteral("2 水费 居民"));
    tick(setList(), QStringLiteral("1 电费"));
    // Choosing the index that is already current does not emit currentIndexChanged. Emitting
    // activated stands in for the user picking the same set again, which must still clear both
    // lists' ticks.
    emit sets()->activated(sets()->currentIndex());
    EXPECT_TRUE(ticked(items()).isEmpty());
    EXPECT_TRUE(ticked(setList()).isEmpty());
}

TEST_F(ChargeItemSetTest, SelectAllTicksAndUnticksAndUnticksItselfOverAnEmptyList)
{
    open();
    // With no set chosen the member list is empty, and its select-all box must untick itself.
    allMembers()->click(); // no set chosen: the member list is empty
    EXPECT_FALSE(allMembers()->isChecked());

    allItems()->click();
    EXPECT_TRUE(allItems()->isChecked());
    EXPECT_EQ(ticked(items()), texts(items()));
    // Select-all also makes row 0 the current row.
    EXPECT_EQ(items()->currentRow(), 0);
    allItems()->click();
    EXPECT_TRUE(ticked(items()).isEmpty());

    choose(QStringLiteral("电费"));
    tick(items(), QStringLiteral("1 电费"));
    addButton()->click();
    // After one member is added to 电费, select-all on the member list stays ticked and ticks that
    // member.
    allMembers()->click();
    EXPECT_TRUE(allMembers()->isChecked());
    EXPECT_EQ(ticked(setList()), QStringList{QStringLiteral("1 电费")});
}

// An item whose code and name both contain a quote is added, found again and removed. The stored
// text matches what was typed.
TEST_F(ChargeItemSetTest, QuotesInCodesAndNamesAreStoredAsTheyAre)
{
    item(QStringLiteral("Q'1"), QStringLiteral("O'Neil"));
    open();
    choose(QStringLiteral("空置费"));
    tick(items(), QStringLiteral("Q'1 O'Neil"));
    addButton()->click();
    // The second add must find the quoted member as present and write no second row.
    addButton()->click(); // still found as present the second time
    EXPECT_EQ(members(QStringLiteral("空置费")),
              (QList<QStringList>{{QStringLiteral("Q'1"), QStringLiteral("O'Neil"), QStringLiteral("E01")}}));
    tick(setList(), QStringLiteral("Q'1 O'Neil"));
    dialogs.answers.enqueue(true);
    removeButton()->click();
    EXPECT_TRUE(members(QStringLiteral("空置费")).isEmpty());
}

TEST_F(ChargeItemSetTest, EscDoesNotCloseTheWindow)
{
    open();
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    int finished = 0;
    QObject::connect(editor.get(), &QDialog::finished, [&finished] { ++finished; });
    choose(QStringLiteral("水费"));
    tick(items(), QStringLiteral("1 电费"));
    // Esc is sent in turn to the item list, the set combo and the window itself. None of them may
    // hide the dialog or emit finished.
    for (QWidget *target : {static_cast<QWidget *>(items()), static_cast<QWidget *>(sets()),
                            static_cast<QWidget *>(editor.get())}) {
        SCOPED_TRACE(target->objectName().toStdString());
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(finished, 0);
    }
    // The tick set before the Esc presses is kept.
    EXPECT_EQ(ticked(items()), QStringList{QStringLiteral("1 电费")});
    // Command3 is the window's own close button and hides it.
    child<QPushButton>("Command3")->click();
    EXPECT_FALSE(editor->isVisible());
}

// Only the known set names map to a table. A name carrying SQL text throws db::DbError, while 水费
// is accepted.
TEST(ChargeItemSetStoreNames, OnlyTheSevenSetsNameATable)
{
    TestDb db;
    ChargeItemSetStore store;
    EXPECT_THROW(store.members(QStringLiteral("水费集合; Drop Table setupsfxm --")), db::DbError);
    EXPECT_NO_THROW(store.members(QStringLiteral("水费")));
}

} // namespace

// Codes read back blank-padded from a char(10) column ("01        "), as the server gives them: the
// entry shows the code without the blanks, and adding it to a set stores the code and the whole name.
TEST_F(ChargeItemSetTest, PaddedCodesAreShownAndStoredWithoutTheirBlanks)
{
    // Codes padded with blanks to ten characters, as a char(10) column returns them.
    item(QStringLiteral("01        "), QStringLiteral("物业费"));
    item(QStringLiteral("5         "), QStringLiteral("停车费"));
    open();
    EXPECT_TRUE(texts(items()).contains(QStringLiteral("01 物业费"))) << texts(items()).join('|').toStdString();
    choose(QStringLiteral("水费"));
    tick(items(), QStringLiteral("01 物业费"));
    tick(items(), QStringLiteral("5 停车费"));
    addButton()->click();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.messages().join('|').toStdString();
    // The rows are in write order, and 5 is written before 01. Both codes are stored without their
    // padding and with the name as given.
    const QList<QStringList> expected{{QStringLiteral("5"), QStringLiteral("停车费"), QStringLiteral("E01")},
                                      {QStringLiteral("01"), QStringLiteral("物业费"), QStringLiteral("E01")}};
    EXPECT_EQ(members(QStringLiteral("水费")), expected);
    EXPECT_EQ(texts(setList()), (QStringList{QStringLiteral("5 停车费"), QStringLiteral("01 物业费")}));

    // a member stored padded (by another program) is listed and removed the same way
    db.exec(QStringLiteral("Insert Into 运营_水费集合 (DH, XM) Values ('7         ', '垃圾费')"));
    // Switching to another set and back reloads the member list, so the row written directly above
    // shows up.
    choose(QStringLiteral("电费"));
    choose(QStringLiteral("水费"));
    EXPECT_TRUE(texts(setList()).contains(QStringLiteral("7 垃圾费"))) << texts(setList()).join('|').toStdString();
    tick(setList(), QStringLiteral("7 垃圾费"));
    dialogs.answers.enqueue(true);
    removeButton()->click();
    // The padded member 7 has been removed, leaving exactly the two rows the editor wrote.
    EXPECT_EQ(members(QStringLiteral("水费")), expected);
}
