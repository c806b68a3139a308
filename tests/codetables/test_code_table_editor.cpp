// The code table editor, driven through its controls against an embedded database.
#include "editors/CodeTableEditor.h"

#include "AnotherUsersLock.h"
#include "ScriptedDialogs.h"
#include "TestDb.h"
#include "db/DbError.h"
#include "db/Sql.h"
#include "ui/Messages.h"
#include "login/LoginState.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <QSet>

#include <functional>
#include <memory>
#include <thread>

using namespace editors;
using testing_support::ScriptedDialogs;
using testing_support::TestDb;

namespace {

// One stored row as read back. name, remark and updated stay QVariant so that NULL can be told
// apart from empty text.
struct StoredRow {
    QString code;
    QVariant name;
    QVariant remark;
    qint64 serial;
    QString operatorNo;
    QVariant updated;
};

// Logs in as E01. m_kind selects the code table for def() and open(); it is ProjectCategory unless
// EachCodeTable replaces it.
class CodeTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        login::loginState().clear();
        login::loginState().EmployeeNo = QStringLiteral("E01");
        login::loginState().EmployeeName = QStringLiteral("张三");
        login::loginState().DeptName = QStringLiteral("运营部");
    }

    // Looks up the table name, column names and labels for m_kind. Every helper below reads it at
    // call time, so all of them follow m_kind.
    const CodeTableDefinition &def() const { return codeTableDefinition(m_kind); }

    // Seeded rows carry operator X and a fixed timestamp, so later writes to those columns can be
    // seen. A serial of 0 marks a code that was typed rather than generated.
    void seed(const QString &code, const QString &name, const QVariant &remark = QVariant(), qint64 serial = 0)
    {
        db.exec(QStringLiteral("Insert Into %1 (%2, %3, 备注, 流水号, CzyDH, updatedate) Values (?, ?, ?, ?, 'X', "
                               "'2020-01-01 00:00:00')")
                    .arg(def().table, def().codeColumn, def().nameColumn),
                {code, name, remark, serial});
    }

    QList<StoredRow> rows() const
    {
        db::Query q(QStringLiteral("Select * From %1 Order By ID").arg(def().table));
        QList<StoredRow> out;
        while (q.next())
            out << StoredRow{q.text(def().codeColumn), q.value(def().nameColumn), q.value(QStringLiteral("备注")),
                             q.value(QStringLiteral("流水号")).toLongLong(), q.text(QStringLiteral("CzyDH")),
                             q.value(QStringLiteral("updatedate"))};
        return out;
    }

    // Returns the first row with this code. If none exists it records a failure and returns a
    // value-initialized row with serial 0 and null variants.
    StoredRow row(const QString &code) const
    {
        for (const StoredRow &r : rows())
            if (r.code == code)
                return r;
        ADD_FAILURE() << "no row " << code.toStdString();
        return {};
    }

    // Replaces any earlier editor with a new one for m_kind.
    CodeTableEditor &open()
    {
        editor = std::make_unique<CodeTableEditor>(m_kind);
        return *editor;
    }

    template <class T>
    T *child(const char *name) const
    {
        T *w = editor->findChild<T *>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QListWidget *list() const { return child<QListWidget>("List1"); }
    QLineEdit *code() const { return child<QLineEdit>("Text1"); }
    QLineEdit *name() const { return child<QLineEdit>("Text2"); }
    QPlainTextEdit *remark() const { return child<QPlainTextEdit>("Text3"); }
    QCheckBox *autoNumber() const { return child<QCheckBox>("Check1"); }
    QPushButton *addCancel() const { return child<QPushButton>("Command1"); }
    QPushButton *saveButton() const { return child<QPushButton>("Command2"); }
    QPushButton *deleteButton() const { return child<QPushButton>("Command3"); }

    QStringList listTexts() const
    {
        QStringList t;
        for (int i = 0; i < list()->count(); ++i)
            t << list()->item(i)->text();
        return t;
    }

    // Add mode, a name (and remark), save.
    void addEntry(const QString &entryName, const QString &entryRemark = QString())
    {
        // The button reads 新增 only in browse mode. In add mode, as when an empty table opens,
        // clicking it would cancel, so it is left alone.
        if (addCancel()->text() == QStringLiteral("新增"))
            addCancel()->click();
        name()->setText(entryName);
        remark()->setPlainText(entryRemark);
        saveButton()->click();
    }

    // Add mode: the button offers 取消新增, Save is on and Delete is off.
    void expectAddMode() const
    {
        EXPECT_EQ(addCancel()->text(), QStringLiteral("取消新增"));
        EXPECT_TRUE(saveButton()->isEnabled());
        EXPECT_FALSE(deleteButton()->isEnabled());
    }

    // Browse mode: the code is read-only and exactly one list item is selected. That item's text
    // is code, one blank, name.
    void expectBrowsing(const QString &entryCode, const QString &entryName) const
    {
        EXPECT_EQ(addCancel()->text(), QStringLiteral("新增"));
        EXPECT_EQ(code()->text(), entryCode);
        EXPECT_TRUE(code()->isReadOnly());
        EXPECT_EQ(name()->text(), entryName);
        ASSERT_EQ(list()->selectedItems().size(), 1);
        EXPECT_EQ(list()->selectedItems().first()->text(), entryCode + QLatin1Char(' ') + entryName);
        EXPECT_TRUE(saveButton()->isEnabled());
        EXPECT_TRUE(deleteButton()->isEnabled());
    }

    TestDb db;
    ScriptedDialogs dialogs;
    CodeTableKind m_kind = CodeTableKind::ProjectCategory;
    std::unique_ptr<CodeTableEditor> editor;
};

// Runs the test once per code table kind. m_kind is set after the base SetUp, before any test body
// calls def().
class EachCodeTable : public CodeTableTest, public ::testing::WithParamInterface<CodeTableKind> {
protected:
    void SetUp() override
    {
        CodeTableTest::SetUp();
        m_kind = GetParam();
    }
};

TEST_P(EachCodeTable, OpensListsAddsChangesAndDeletes)
{
    seed(QStringLiteral("10"), QStringLiteral("甲"));
    seed(QStringLiteral("2"), QStringLiteral("乙"), QStringLiteral("旧备注"));
    open();

    EXPECT_EQ(editor->objectName(), def().windowName);
    EXPECT_EQ(editor->windowTitle(), def().caption);
    EXPECT_EQ(child<QLabel>("Label1_4")->text(), def().caption);
    EXPECT_EQ(child<QLabel>("Label1_0")->text(), def().listLabel);
    EXPECT_EQ(child<QLabel>("Label1_1")->text(), def().codeLabel);
    EXPECT_EQ(child<QLabel>("Label1_2")->text(), def().nameLabel);
    // "2" comes before "10" because shorter codes are listed first, and the shortest is selected
    // at open with its remark.
    EXPECT_EQ(listTexts(), (QStringList{QStringLiteral("2 乙"), QStringLiteral("10 甲")}));
    expectBrowsing(QStringLiteral("2"), QStringLiteral("乙"));
    EXPECT_EQ(remark()->toPlainText(), QStringLiteral("旧备注"));

    // add with a generated code
    addCancel()->click();
    expectAddMode();
    // The placeholder shown in place of a code that will be generated on save.
    EXPECT_EQ(code()->text(), QStringLiteral("<保存时自动生成>"));
    EXPECT_TRUE(code()->isReadOnly());
    // The name and remark are trimmed before storing. The seeded rows have serial 0, so the first
    // generated code is 001 with serial 1.
    addEntry(QStringLiteral("  丙 "), QStringLiteral(" 新备注 "));
    const StoredRow added = row(QStringLiteral("001"));
    EXPECT_EQ(added.name.toString(), QStringLiteral("丙"));
    EXPECT_EQ(added.remark.toString(), QStringLiteral("新备注"));
    EXPECT_EQ(added.serial, 1);
    EXPECT_EQ(added.operatorNo, QStringLiteral("E01"));
    EXPECT_TRUE(db::toDateTime(added.updated).isValid());
    // The new entry sorts last because its three-character code is longer than "2" and "10".
    EXPECT_EQ(listTexts(), (QStringList{QStringLiteral("2 乙"), QStringLiteral("10 甲"), QStringLiteral("001 丙")}));
    expectBrowsing(QStringLiteral("001"), QStringLiteral("丙"));

    // change name and remark; the audit columns stay as they were written
    const QVariant addedAt = added.updated;
    name()->setText(QStringLiteral(" 丁 "));
    remark()->setPlainText(QStringLiteral("改过"));
    saveButton()->click();
    EXPECT_EQ(row(QStringLiteral("001")).name.toString(), QStringLiteral("丁"));
    EXPECT_EQ(row(QStringLiteral("001")).remark.toString(), QStringLiteral("改过"));
    EXPECT_EQ(row(QStringLiteral("001")).updated, addedAt);
    EXPECT_EQ(row(QStringLiteral("2")).name.toString(), QStringLiteral("乙"));
    expectBrowsing(QStringLiteral("001"), QStringLiteral("丁"));

    // delete after the question
    dialogs.answers.enqueue(true);
    deleteButton()->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown.first().kind, testing_support::Shown::Question);
    EXPECT_EQ(dialogs.shown.first().text, QStringLiteral("确认要删除名称为【丁】的项目分类吗？"));
    EXPECT_EQ(dialogs.shown.first().title, QStringLiteral("系统提示"));
    EXPECT_EQ(dialogs.shown.first().icon, ui::Icon::Question);
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(listTexts(), (QStringList{QStringLiteral("2 乙"), QStringLiteral("10 甲")}));
    // After the delete, the first listed entry is selected.
    expectBrowsing(QStringLiteral("2"), QStringLiteral("乙"));
}

// One instantiation per kind returned by codeTableKinds().
INSTANTIATE_TEST_SUITE_P(FiveTables, EachCodeTable, ::testing::ValuesIn(codeTableKinds()));

// An empty table has nothing to browse, so the window opens in add mode with auto-numbering
// ticked.
TEST_F(CodeTableTest, EmptyTableOpensInAddModeAndGeneratesTheFirstCode)
{
    open();
    expectAddMode();
    EXPECT_EQ(code()->text(), QStringLiteral("<保存时自动生成>"));
    EXPECT_TRUE(code()->isReadOnly());
    EXPECT_TRUE(autoNumber()->isChecked());
    EXPECT_EQ(list()->count(), 0);

    addEntry(QStringLiteral("首个"));
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first().code, QStringLiteral("001"));
    EXPECT_EQ(rows().first().serial, 1);
    // An empty remark on add is stored as NULL, not as empty text.
    EXPECT_TRUE(rows().first().remark.isNull());
    expectBrowsing(QStringLiteral("001"), QStringLiteral("首个"));
}

// Generated serials rise from the highest stored serial, 3. The first add takes 4, giving 004. The
// next would be 5, but typed 005 exists, so it takes 6 and 006. Typed 900 has serial 0 and does
// not raise the series.
TEST_F(CodeTableTest, SeriesFollowsTheHighestSerialAndSkipsTakenCodes)
{
    seed(QStringLiteral("001"), QStringLiteral("一"), {}, 1);
    seed(QStringLiteral("002"), QStringLiteral("二"), {}, 2);
    seed(QStringLiteral("003"), QStringLiteral("三"), {}, 3);
    seed(QStringLiteral("005"), QStringLiteral("手工五"), {}, 0);
    seed(QStringLiteral("900"), QStringLiteral("手工九百"), {}, 0); // typed codes never move the series
    open();

    addEntry(QStringLiteral("四"));
    EXPECT_EQ(row(QStringLiteral("004")).serial, 4);
    addEntry(QStringLiteral("六"));
    EXPECT_EQ(row(QStringLiteral("006")).serial, 6);
    expectBrowsing(QStringLiteral("006"), QStringLiteral("六"));
    EXPECT_EQ(rows().size(), 7);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Typed " 005 " is trimmed and matches the stored 005, so the save is refused and the typed name
// stays on screen.
TEST_F(CodeTableTest, TypedDuplicateCodeIsRefusedAndNothingWritten)
{
    seed(QStringLiteral("005"), QStringLiteral("五"));
    open();
    addCancel()->click();
    autoNumber()->setChecked(false);
    EXPECT_EQ(code()->text(), QString());
    EXPECT_FALSE(code()->isReadOnly());
    code()->setText(QStringLiteral(" 005 "));
    name()->setText(QStringLiteral("重复"));
    saveButton()->click();

    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("输入的编号已经存在，请重新输入！")});
    EXPECT_EQ(dialogs.shown.first().title, QStringLiteral("系统提示"));
    EXPECT_EQ(rows().size(), 1);
    expectAddMode();
    EXPECT_EQ(name()->text(), QStringLiteral("重复"));
}

// An empty table opens in add mode, so unticking auto-numbering makes the code editable at once. "
// K7 " is trimmed and, being typed, stored with serial 0.
TEST_F(CodeTableTest, TypedCodeIsStoredWithSerialZeroAndAnEmptyCodeOnlyOnce)
{
    open();
    autoNumber()->setChecked(false); // add mode: the code becomes editable
    EXPECT_FALSE(code()->isReadOnly());
    code()->setText(QStringLiteral(" K7 "));
    name()->setText(QStringLiteral("手工"));
    saveButton()->click();
    EXPECT_EQ(row(QStringLiteral("K7")).serial, 0);
    expectBrowsing(QStringLiteral("K7"), QStringLiteral("手工"));

    // a blank typed code is taken as an empty code, a second one is a duplicate
    for (int i = 0; i < 2; ++i) {
        addCancel()->click();
        autoNumber()->setChecked(false);
        name()->setText(QStringLiteral("无编号%1").arg(i));
        saveButton()->click();
    }
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(row(QString()).name.toString(), QStringLiteral("无编号0"));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("输入的编号已经存在，请重新输入！")});
}

// Codes are ordered by length first: A, 99, 100, 1000. A NULL name still leaves the separating
// blank after the code.
TEST_F(CodeTableTest, CodesAreListedShorterFirst)
{
    seed(QStringLiteral("1000"), QStringLiteral("千"));
    seed(QStringLiteral("100"), QStringLiteral("百"));
    seed(QStringLiteral("99"), QStringLiteral("九九"));
    seed(QStringLiteral("A"), QString()); // a NULL name leaves the code and the blank
    open();
    EXPECT_EQ(listTexts(), (QStringList{QStringLiteral("A "), QStringLiteral("99 九九"), QStringLiteral("100 百"),
                                        QStringLiteral("1000 千")}));
}

TEST(CodeTableSerial, FormatsWithAtLeastThreeDigits)
{
    // The serial is zero-padded to three digits, and wider numbers such as 1000 keep all their
    // digits.
    const QList<QPair<qint64, QString>> cases{{1, QStringLiteral("001")},
                                              {45, QStringLiteral("045")},
                                              {999, QStringLiteral("999")},
                                              {1000, QStringLiteral("1000")}};
    for (const auto &c : cases)
        EXPECT_EQ(CodeTableStore::formatSerial(c.first), c.second) << c.first;
}

// Saving in browse mode without touching anything writes the empty remark field over a stored
// NULL.
TEST_F(CodeTableTest, BrowseSaveTurnsANullRemarkIntoAnEmptyText)
{
    seed(QStringLiteral("001"), QStringLiteral("一"), QVariant(), 1);
    open();
    ASSERT_TRUE(row(QStringLiteral("001")).remark.isNull());
    saveButton()->click();
    const QVariant remarkAfter = row(QStringLiteral("001")).remark;
    EXPECT_FALSE(remarkAfter.isNull());
    EXPECT_EQ(remarkAfter.toString(), QString());
    EXPECT_EQ(row(QStringLiteral("001")).name.toString(), QStringLiteral("一"));
}

// A missing or all-blank name is refused both in add mode and when saving in browse mode, and the
// stored name is untouched.
TEST_F(CodeTableTest, BlankNameIsRefused)
{
    seed(QStringLiteral("001"), QStringLiteral("一"), QVariant(), 1);
    open();
    for (const QString &blank : {QString(), QStringLiteral("   ")}) {
        SCOPED_TRACE(blank.size());
        dialogs.clear();
        addCancel()->click(); // to add mode
        name()->setText(blank);
        saveButton()->click();
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("请输入分类名称！")});
        EXPECT_EQ(dialogs.shown.first().title, QStringLiteral("系统提示"));
        EXPECT_EQ(dialogs.shown.first().icon, ui::Icon::Information);
        expectAddMode();
        addCancel()->click(); // back to browse mode on the entry
        dialogs.clear();
        name()->setText(blank);
        saveButton()->click();
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("请输入分类名称！")});
    }
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first().name.toString(), QStringLiteral("一"));
}

// Quotes and SQL-like text in code, name and remark are stored exactly as typed, and no error box
// appears.
TEST_F(CodeTableTest, QuotesAreStoredAsTyped)
{
    open();
    autoNumber()->setChecked(false);
    code()->setText(QStringLiteral("A'1"));
    name()->setText(QStringLiteral("O'Brien's"));
    remark()->setPlainText(QStringLiteral("it's"));
    saveButton()->click();
    EXPECT_EQ(row(QStringLiteral("A'1")).name.toString(), QStringLiteral("O'Brien's"));
    EXPECT_EQ(row(QStringLiteral("A'1")).remark.toString(), QStringLiteral("it's"));
    expectBrowsing(QStringLiteral("A'1"), QStringLiteral("O'Brien's"));

    name()->setText(QStringLiteral("x' Or 1=1 --"));
    saveButton()->click();
    EXPECT_EQ(row(QStringLiteral("A'1")).name.toString(), QStringLiteral("x' Or 1=1 --"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Deleting the only entry returns to add mode with auto-numbering ticked again. With serial 7 gone
// the series restarts at 001.
TEST_F(CodeTableTest, DeletingTheLastEntryReturnsToAddMode)
{
    seed(QStringLiteral("007"), QStringLiteral("唯一"), QVariant(), 7);
    open();
    autoNumber()->setChecked(false); // browse mode: only the tick changes
    EXPECT_EQ(code()->text(), QStringLiteral("007"));
    dialogs.answers.enqueue(true);
    deleteButton()->click();

    EXPECT_TRUE(rows().isEmpty());
    expectAddMode();
    EXPECT_TRUE(autoNumber()->isChecked());
    EXPECT_EQ(code()->text(), QStringLiteral("<保存时自动生成>"));
    EXPECT_TRUE(code()->isReadOnly());
    addEntry(QStringLiteral("新"));
    EXPECT_EQ(row(QStringLiteral("001")).serial, 1);
}

// The queued false answers No, so the entry stays and remains selected.
TEST_F(CodeTableTest, DeleteAnsweredNoKeepsTheEntry)
{
    seed(QStringLiteral("001"), QStringLiteral("一"), QVariant(), 1);
    open();
    dialogs.answers.enqueue(false);
    deleteButton()->click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("确认要删除名称为【一】的项目分类吗？")});
    EXPECT_EQ(rows().size(), 1);
    expectBrowsing(QStringLiteral("001"), QStringLiteral("一"));
}

// Unticking in browse mode leaves the shown code read-only. Only the next Add turns it into an
// empty, editable field.
TEST_F(CodeTableTest, UntickedAutoNumberInBrowseModeGivesAnEditableCodeOnAdd)
{
    seed(QStringLiteral("001"), QStringLiteral("一"), QVariant(), 1);
    open();
    autoNumber()->setChecked(false);
    EXPECT_EQ(code()->text(), QStringLiteral("001"));
    EXPECT_TRUE(code()->isReadOnly());
    addCancel()->click();
    EXPECT_EQ(code()->text(), QString());
    EXPECT_FALSE(code()->isReadOnly());
    EXPECT_EQ(name()->text(), QString());

    // cancelling shows the selected entry again, with the tick back on
    addCancel()->click();
    expectBrowsing(QStringLiteral("001"), QStringLiteral("一"));
    EXPECT_TRUE(autoNumber()->isChecked());
}

// Selecting a row from code shows that entry, and its NULL remark appears as empty text.
TEST_F(CodeTableTest, SelectingAnEntryByClickOrProgramShowsIt)
{
    seed(QStringLiteral("001"), QStringLiteral("一"), QStringLiteral("备一"), 1);
    seed(QStringLiteral("002"), QStringLiteral("二"), QVariant(), 2);
    open();
    list()->setCurrentRow(1);
    expectBrowsing(QStringLiteral("002"), QStringLiteral("二"));
    EXPECT_EQ(remark()->toPlainText(), QString());

    // in add mode a click on the entry already selected returns to browse mode
    addCancel()->click();
    expectAddMode();
    // The window is shown so the list has laid-out item rectangles that the mouse clicks can hit.
    editor->show();
    const QRect r = list()->visualItemRect(list()->item(1));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, r.center());
    expectBrowsing(QStringLiteral("002"), QStringLiteral("二"));

    const QRect r0 = list()->visualItemRect(list()->item(0));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, r0.center());
    expectBrowsing(QStringLiteral("001"), QStringLiteral("一"));
    EXPECT_EQ(remark()->toPlainText(), QStringLiteral("备一"));
}

TEST_F(CodeTableTest, ListLoadingErrorIsShownInTheWindowsOwnForm)
{
    seed(QStringLiteral("001"), QStringLiteral("一"), QVariant(), 1);
    open();
    db.exec(QStringLiteral("Drop Table %1").arg(def().table));
    // Reloads the list after its table was dropped. The error box text starts with 错误号, names the
    // table, and leaves the list empty.
    editor->LoadCodeList();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.first().text.startsWith(QStringLiteral("错误号: "))) << dialogs.lastText().toStdString();
    EXPECT_TRUE(dialogs.shown.first().text.contains(QStringLiteral(" 错误描述: ")));
    EXPECT_TRUE(dialogs.shown.first().text.contains(def().table));
    EXPECT_EQ(dialogs.shown.first().title, QStringLiteral("系统提示"));
    EXPECT_EQ(list()->count(), 0);
}

TEST_F(CodeTableTest, UntrappedSaveErrorIsReportedAndTheWindowKeepsItsState)
{
    seed(QStringLiteral("001"), QStringLiteral("一"), QVariant(), 1);
    open();
    db.exec(QStringLiteral("Drop Table %1").arg(def().table));
    name()->setText(QStringLiteral("改"));
    saveButton()->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    // number + " " + description, through the central handler
    const QString shown = dialogs.shown.first().text;
    bool isNumber = false;
    shown.section(QLatin1Char(' '), 0, 0).toInt(&isNumber);
    EXPECT_TRUE(isNumber) << shown.toStdString();
    EXPECT_TRUE(shown.contains(def().table)) << shown.toStdString();
    EXPECT_EQ(name()->text(), QStringLiteral("改"));
    EXPECT_EQ(listTexts(), QStringList{QStringLiteral("001 一")});
}

TEST_F(CodeTableTest, AnEntryThatVanishedCanNeitherBeSavedNorDeleted)
{
    // Adds an entry with an empty code, which sorts first. Row 2 in the list is therefore 002,
    // which is deleted behind the window's back.
    seed(QStringLiteral(""), QStringLiteral("空编号"));
    seed(QStringLiteral("001"), QStringLiteral("一"), QVariant(), 1);
    seed(QStringLiteral("002"), QStringLiteral("二"), QVariant(), 2);
    open();
    db.exec(QStringLiteral("Delete From %1 Where %2 = '002'").arg(def().table, def().codeColumn));
    list()->setCurrentRow(2);

    ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.messages().join(QLatin1Char('\n')).toStdString(); // reported by the central handler
    // Reading the vanished entry is reported with error number 3021 and leaves the code field
    // empty.
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("3021 ")));
    EXPECT_EQ(code()->text(), QString());
    // with an empty code on screen a save or delete would hit the entry whose code is empty
    EXPECT_FALSE(saveButton()->isEnabled());
    EXPECT_FALSE(deleteButton()->isEnabled());
    EXPECT_EQ(row(QString()).name.toString(), QStringLiteral("空编号"));
}

// A dialog service that also notes the state of the window's buttons when a box is shown.
class NotingDialogs : public ScriptedDialogs {
public:
    // Runs before the box is recorded, so a test can capture the window's state at the moment the
    // box appears.
    std::function<void()> onShow;
    void message(const QString &text, const QString &title, ui::Icon icon) override
    {
        if (onShow)
            onShow();
        ScriptedDialogs::message(text, title, icon);
    }
};

TEST_F(CodeTableTest, ReadingErrorDisablesSaveAndDeleteBeforeItIsShown)
{
    seed(QStringLiteral(""), QStringLiteral("空编号"));
    seed(QStringLiteral("001"), QStringLiteral("一"), QVariant(), 1);
    seed(QStringLiteral("002"), QStringLiteral("二"), QVariant(), 2);
    open();
    expectBrowsing(QString(), QStringLiteral("空编号"));
    NotingDialogs noting;
    QList<bool> enabledAtShow;
    noting.onShow = [&] { enabledAtShow << saveButton()->isEnabled() << deleteButton()->isEnabled(); };
    // Renaming the code column makes reading the next entry fail.
    db.exec(QStringLiteral("Alter Table %1 Rename Column %2 To 旧编号").arg(def().table, def().codeColumn));
    list()->setCurrentRow(2);

    ASSERT_EQ(noting.shown.size(), 1);
    EXPECT_TRUE(noting.lastText().contains(def().codeColumn)) << noting.lastText().toStdString();
    // Both buttons were already disabled when the box appeared, not only after it closed.
    EXPECT_EQ(enabledAtShow, (QList<bool>{false, false}));
    EXPECT_FALSE(saveButton()->isEnabled());
    EXPECT_FALSE(deleteButton()->isEnabled());
}

TEST_F(CodeTableTest, TypedCodeWithABlankInsideIsRefused)
{
    // Trimming does not help: "  B 2 " still has an inner blank, and a tab counts too. Each pass
    // reopens the empty table, which starts in add mode.
    for (const QString &typed : {QStringLiteral("A 1"), QStringLiteral("  B 2 "), QStringLiteral("C\t3")}) {
        SCOPED_TRACE(typed.toStdString());
        dialogs.clear();
        open();
        autoNumber()->setChecked(false);
        code()->setText(typed);
        name()->setText(QStringLiteral("带空格"));
        saveButton()->click();
        ASSERT_EQ(dialogs.messages(), QStringList{QStringLiteral("编号中不能有空格，请重新输入！")});
        EXPECT_EQ(dialogs.shown.first().title, QStringLiteral("系统提示"));
        EXPECT_EQ(dialogs.shown.first().icon, ui::Icon::Information);
        EXPECT_TRUE(rows().isEmpty());
        expectAddMode();
        // The code field keeps the refused text so the user can correct it.
        EXPECT_EQ(code()->text(), typed);
    }
}

TEST_F(CodeTableTest, EscDoesNotCloseTheWindow)
{
    seed(QStringLiteral("001"), QStringLiteral("一"), QVariant(), 1);
    open();
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    int finished = 0;
    QObject::connect(editor.get(), &QDialog::finished, [&finished] { ++finished; });
    name()->setText(QStringLiteral("打了一半"));
    // Esc is sent to the name, the remark, the list and the window itself. The dialog must stay
    // visible, emit no finished, and keep the half-typed name.
    for (QWidget *target : {static_cast<QWidget *>(name()), static_cast<QWidget *>(remark()),
                            static_cast<QWidget *>(list()), static_cast<QWidget *>(editor.get())}) {
        SCOPED_TRACE(target->objectName().toStdString());
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(finished, 0);
    }
    EXPECT_EQ(name()->text(), QStringLiteral("打了一半"));
    // the window's own button still closes it
    child<QPushButton>("Command4")->click();
    EXPECT_FALSE(editor->isVisible());
}

// A second operator on a connection of its own to the same database.
class TwoOperators : public CodeTableTest {
protected:
    void SetUp() override
    {
        CodeTableTest::SetUp();
        // A second connection to the same database, standing in for another client.
        other.open(db.connectionString());
    }
    void otherExec(const QString &sql, const QVariantList &params = {})
    {
        // In the SQL text %1 is the table, %2 the code column and %3 the name column.
        db::execute(other, sql.arg(def().table, def().codeColumn, def().nameColumn), params);
    }
    db::Connection other;
};

// Another operator renames 001 after the window has loaded it. The save is refused, and the window
// reloads the entry with the other operator's name and the stored remark.
TEST_F(TwoOperators, SaveFromAStaleWindowIsRefusedAndShowsTheEntryAsItNowStands)
{
    seed(QStringLiteral("001"), QStringLiteral("一"), QStringLiteral("原备注"), 1);
    open();
    otherExec(QStringLiteral("Update %1 Set %3 = '别人改的' Where %2 = '001'"));
    name()->setText(QStringLiteral("我改的"));
    saveButton()->click();

    ASSERT_EQ(dialogs.messages(), QStringList{ui::changedBySomeoneElseMessage()});
    EXPECT_EQ(dialogs.shown.first().title, QStringLiteral("系统提示"));
    EXPECT_EQ(row(QStringLiteral("001")).name.toString(), QStringLiteral("别人改的"));
    expectBrowsing(QStringLiteral("001"), QStringLiteral("别人改的"));
    EXPECT_EQ(remark()->toPlainText(), QStringLiteral("原备注"));

    // the next save writes what is changed from here on, over the other operator's name unseen no more
    dialogs.clear();
    remark()->setPlainText(QStringLiteral("新备注"));
    saveButton()->click();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(row(QStringLiteral("001")).name.toString(), QStringLiteral("别人改的"));
    EXPECT_EQ(row(QStringLiteral("001")).remark.toString(), QStringLiteral("新备注"));
}

TEST_F(TwoOperators, SaveOfAnEntryDeletedMeanwhileWritesNothing)
{
    seed(QStringLiteral("001"), QStringLiteral("一"), QVariant(), 1);
    seed(QStringLiteral("002"), QStringLiteral("二"), QVariant(), 2);
    open();
    // The other operator deletes 001. The save then writes nothing, and the window reloads and
    // moves to 002.
    otherExec(QStringLiteral("Delete From %1 Where %2 = '001'"));
    name()->setText(QStringLiteral("我改的"));
    saveButton()->click();
    EXPECT_EQ(dialogs.messages(), QStringList{ui::changedBySomeoneElseMessage()});
    EXPECT_EQ(rows().size(), 1);
    EXPECT_EQ(listTexts(), QStringList{QStringLiteral("002 二")});
    expectBrowsing(QStringLiteral("002"), QStringLiteral("二"));
}

// Two rows share code 001. The save renames only the row shown, 甲, and the delete removes only
// that row, after which 乙 is shown.
TEST_F(TwoOperators, ARepeatedCodeIsRenamedAndDeletedOneRowAtATime)
{
    // two operators' old adds left the code twice; the window acts on the row it shows
    seed(QStringLiteral("001"), QStringLiteral("甲"), QVariant(), 1);
    seed(QStringLiteral("001"), QStringLiteral("乙"), QVariant(), 1);
    open();
    expectBrowsing(QStringLiteral("001"), QStringLiteral("甲"));
    name()->setText(QStringLiteral("丙"));
    saveButton()->click();
    ASSERT_EQ(rows().size(), 2);
    EXPECT_EQ(rows().at(0).name.toString(), QStringLiteral("丙"));
    EXPECT_EQ(rows().at(1).name.toString(), QStringLiteral("乙"));

    dialogs.answers.enqueue(true);
    deleteButton()->click();
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first().name.toString(), QStringLiteral("乙"));
    expectBrowsing(QStringLiteral("001"), QStringLiteral("乙"));
}

// Two connections each add 60 generated codes to the Region table at the same time. A typed 003
// with serial 0 is already present.
TEST(CodeTableNumbering, TwoOperatorsNumberingAtOnceNeverShareACode)
{
    login::loginState().clear();
    login::loginState().EmployeeNo = QStringLiteral("E01");
    TestDb db;
    const CodeTableDefinition &def = codeTableDefinition(CodeTableKind::Region);
    db.exec(QStringLiteral("Insert Into %1 (%2, %3, 流水号) Values ('003', '手工', 0)").arg(def.table, def.codeColumn,
                                                                                         def.nameColumn));
    constexpr int kEach = 60;
    QString otherFailure;
    std::thread second([&] {
        try {
            db::Connection c;
            c.open(db.connectionString());
            CodeTableStore store(def, &c);
            for (int i = 0; i < kEach; ++i)
                store.addGenerated(QStringLiteral("乙%1").arg(i), QVariant());
        } catch (const std::exception &e) {
            otherFailure = QString::fromUtf8(e.what());
        }
    });
    CodeTableStore store(def);
    QString failure;
    try {
        for (int i = 0; i < kEach; ++i)
            store.addGenerated(QStringLiteral("甲%1").arg(i), QVariant());
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    second.join();
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(otherFailure, QString());

    db::Query q(QStringLiteral("Select %1, 流水号 From %2").arg(def.codeColumn, def.table));
    QSet<QString> codes;
    QSet<qint64> serials;
    while (q.next()) {
        codes.insert(q.text(0));
        if (q.value(1).toLongLong() != 0)
            serials.insert(q.value(1).toLongLong());
    }
    // 121 rows in all: 60 from each operator plus the typed 003.
    EXPECT_EQ(q.size(), 2 * kEach + 1);
    // Every code is distinct, and the 120 non-zero serials are too.
    EXPECT_EQ(codes.size(), q.size()) << "a code was given twice";
    EXPECT_EQ(serials.size(), 2 * kEach);
    // Serial 3 was never issued, because its code 003 was already taken.
    EXPECT_FALSE(serials.contains(3)); // the typed "003" was skipped, by both
}

} // namespace

// A char code column gives its codes back padded with blanks. The entry and the code field show the
// code without them; after a save the entry is found again as the server compares codes and shown as
// it now stands, so the next save expects what the last one wrote instead of reporting a change by
// someone else.
TEST_F(CodeTableTest, PaddedCodeStaysSelectedAndSavesAgain)
{
    seed(QStringLiteral("001"), QStringLiteral("一"), QVariant(), 1);
    // A code padded to ten characters, as a char code column returns it.
    seed(QStringLiteral("7         "), QStringLiteral("甲"), QVariant(), 0);
    open();
    // shorter codes first: "7" (Len ignores the blanks) before "001"
    ASSERT_EQ(listTexts(), (QStringList{QStringLiteral("7 甲"), QStringLiteral("001 一")}));
    // Moving to the other entry and back loads the padded entry through a selection change. Its
    // code appears unpadded.
    list()->setCurrentRow(1);
    list()->setCurrentRow(0);
    ASSERT_EQ(code()->text(), QStringLiteral("7"));
    // The second save must be accepted too, not refused as a change by someone else.
    for (const QString &newName : {QStringLiteral("乙"), QStringLiteral("丙")}) {
        SCOPED_TRACE(newName.toStdString());
        name()->setText(newName);
        saveButton()->click();
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
        // The stored code keeps its padding; only the name changes.
        EXPECT_EQ(row(QStringLiteral("7         ")).name.toString(), newName);
        expectBrowsing(QStringLiteral("7"), newName);
    }
}

// A save or delete while another user's save holds the database: the reason is said, the typing stays,
// nothing is written, and the same save goes through once the record is free.
TEST_F(CodeTableTest, WritesThatMeetAnotherUsersLockKeepTheTypingAndSayWhy)
{
    OPS_EMBEDDED_ONLY();
    seed(QStringLiteral("001"), QStringLiteral("一"), QVariant(), 1);
    open();
    struct Case {
        const char *what;
        bool add;
    };
    // Two cases: a change to 001, and an add whose generated code becomes 002, since the highest
    // serial is 1.
    for (const Case c : {Case{"a change", false}, Case{"an entry added with a generated code", true}}) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        if (c.add)
            addCancel()->click();
        name()->setText(QStringLiteral("新名称"));
        remark()->setPlainText(QStringLiteral("备注"));
        const QList<StoredRow> before = rows();
        {
            // The lock is held only inside this block. The save under it must show one box
            // starting with error number 5 and ending with the held-by-another-user text. The
            // typing must stay and no name may change.
            testing_support::AnotherUsersLock other(db.connectionString());
            saveButton()->click();
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("5 "))) << dialogs.lastText().toStdString();
            EXPECT_TRUE(dialogs.lastText().endsWith(QLatin1Char('\n') + ui::heldByAnotherUserMessage()))
                << dialogs.lastText().toStdString();
            EXPECT_EQ(name()->text(), QStringLiteral("新名称"));
            EXPECT_EQ(remark()->toPlainText(), QStringLiteral("备注"));
            ASSERT_EQ(rows().size(), before.size());
            for (int i = 0; i < before.size(); ++i)
                EXPECT_EQ(rows().at(i).name, before.at(i).name);
        }
        dialogs.clear();
        // With the lock released, the same save goes through without a box.
        saveButton()->click();
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    }
    // 001 carries the change, and 002 was created by the add case.
    EXPECT_EQ(row(QStringLiteral("001")).name.toString(), QStringLiteral("新名称"));
    EXPECT_EQ(row(QStringLiteral("002")).name.toString(), QStringLiteral("新名称"));

    // a delete: the entry stays, listed and stored
    {
        // A confirmed delete under the lock must say why it failed and leave both entries stored
        // and listed.
        testing_support::AnotherUsersLock other(db.connectionString());
        dialogs.clear();
        dialogs.answers.enqueue(true);
        deleteButton()->click();
        EXPECT_TRUE(dialogs.lastText().endsWith(ui::heldByAnotherUserMessage())) << dialogs.lastText().toStdString();
        EXPECT_EQ(rows().size(), 2);
        EXPECT_EQ(list()->count(), 2);
    }
}
