// A save writes only the project the window shows, adds each new one, and nothing typed is dropped
// without a question; the lock and the interface flag write one row each, also from two windows.
#include "ProjectFixture.h"
#include "ui/Messages.h"

#include <QCloseEvent>

namespace {

// Counts lock rows by project code, the value the lock table's 管理处 column holds in these tests.
int lockRowsOf(const QString &project)
{
    return db::scalar(db::MainConnection(), QStringLiteral("Select count(*) From 房产信息编辑设定 Where 管理处 = ?"),
                      {project})
        .toInt();
}

// Looks a project up by code. With no such row the result is invalid, which the check that C was
// never written relies on.
QVariant projectByCode(const QString &code, const QString &col)
{
    return db::scalar(db::MainConnection(),
                      QStringLiteral("Select ") + col + QStringLiteral(" From 设置管理处 Where GYD_DH = ?"), {code});
}

} // namespace

TEST_F(ProjectEditorTest, AfterADeleteTheRowThatBecomesCurrentIsShownAndOnlyItIsSaved)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    const qlonglong b = addProject(QStringLiteral("B"), QStringLiteral("乙"));
    open();
    button("Command1")->click();
    fillValid(QStringLiteral("NEW"));
    dialogs.answers << true;
    button("Command3D20")->click();
    // No project is listed in grid row 0, so A, B and NEW sit in rows 1 to 3 after the save.
    ASSERT_EQ(grid()->textMatrix(3, 1), QStringLiteral("NEW"));
    clickRow(3);
    dialogs.answers << true;
    button("Command3D22")->click();
    ASSERT_EQ(dialogs.lastText(), QStringLiteral("管理项目删除成功！"));

    // B is current and shown, its code read-only
    ASSERT_EQ(grid()->row(), 2);
    EXPECT_EQ(w->fieldText(0), QStringLiteral("B"));
    EXPECT_EQ(w->fieldText(1), QStringLiteral("乙"));
    EXPECT_TRUE(field(0)->isReadOnly());
    // Command1's label returns to its normal text, showing that the window has left new mode.
    EXPECT_EQ(button("Command1")->text(), QStringLiteral("新增"));

    // what is saved now is a change of B, never another project over B's row
    w->setFieldText(1, QStringLiteral("乙改"));
    dialogs.clear();
    dialogs.answers << true;
    button("Command3D20")->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    // Same row id, same code, new name and an unchanged count: the save updated B in place rather
    // than writing the deleted NEW or adding a row.
    EXPECT_EQ(column(b, QStringLiteral("GYD_DH")).toString(), QStringLiteral("B"));
    EXPECT_EQ(column(b, QStringLiteral("GYD_Name")).toString(), QStringLiteral("乙改"));
    EXPECT_EQ(count(QStringLiteral("设置管理处")), 2);
}

// 取消 on a new project drops what was typed for it and shows the project the list highlights, so
// that a save then changes that project (unchanged here), never the abandoned entries.
TEST_F(ProjectEditorTest, CancellingANewProjectShowsTheHighlightedProjectAgain)
{
    const qlonglong a = addProject(QStringLiteral("A"), QStringLiteral("甲"));
    addProject(QStringLiteral("B"), QStringLiteral("乙"));
    open();
    clickRow(2);
    button("Command1")->click();
    fillValid(QStringLiteral("C"));
    // A second Command1 click leaves new mode and drops C's entries.
    button("Command1")->click();
    ASSERT_EQ(button("Command1")->text(), QStringLiteral("新增"));
    // The highlight stays on row 2, so B's values are reloaded into the form.
    EXPECT_EQ(grid()->row(), 2);
    EXPECT_EQ(w->fieldText(0), QStringLiteral("B"));
    EXPECT_EQ(w->fieldText(1), QStringLiteral("乙"));
    EXPECT_TRUE(field(0)->isReadOnly());

    // B saved as shown: no refusal, nothing of C anywhere
    w->setFieldText(1, QStringLiteral("乙改"));
    dialogs.clear();
    dialogs.answers << true;
    button("Command3D20")->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("管理项目保存成功！")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(projectByCode(QStringLiteral("B"), QStringLiteral("GYD_Name")).toString(), QStringLiteral("乙改"));
    EXPECT_EQ(column(a, QStringLiteral("GYD_Name")).toString(), QStringLiteral("甲"));
    EXPECT_EQ(count(QStringLiteral("设置管理处")), 2);
    EXPECT_FALSE(projectByCode(QStringLiteral("C"), QStringLiteral("GYD_Name")).isValid());
}

// With no project listed there is nothing to show again: the abandoned entries go all the same.
TEST_F(ProjectEditorTest, CancellingTheFirstNewProjectLeavesTheFormEmpty)
{
    open();
    button("Command1")->click();
    fillValid(QStringLiteral("C"));
    button("Command1")->click();
    EXPECT_EQ(button("Command1")->text(), QStringLiteral("新增"));
    // Every one of the kFieldCount fields must be empty, not only those that fillValid set.
    for (int i = 0; i < editors::ProjectEditor::kFieldCount; ++i)
        EXPECT_TRUE(w->fieldText(i).isEmpty()) << i;
    dialogs.clear();
    // No answer is queued: with the form empty, the save must neither ask nor write, which the
    // empty dialog list and zero rows confirm.
    button("Command3D20")->click();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("设置管理处")), 0);
}

TEST_F(ProjectEditorTest, TwoNewProjectsInARowAreBothKept)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    open();
    button("Command1")->click();
    fillValid(QStringLiteral("N1"));
    dialogs.answers << true;
    button("Command3D20")->click();
    ASSERT_EQ(dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    // the saved project is shown as a listed one: its code cannot be typed over
    EXPECT_EQ(w->fieldText(0), QStringLiteral("N1"));
    EXPECT_TRUE(field(0)->isReadOnly());
    // The current grid row lists N1 too, so the list and the form agree.
    EXPECT_EQ(grid()->textMatrix(grid()->row(), 1), QStringLiteral("N1"));

    button("Command1")->click();
    fillValid(QStringLiteral("N2"));
    dialogs.answers << true;
    button("Command3D20")->click();
    ASSERT_EQ(dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    // A, N1 and N2 are stored: the second new project was inserted rather than written over N1.
    // Each keeps the name fillValid derived from its code, e.g. N2 gives 名称N2.
    EXPECT_EQ(count(QStringLiteral("设置管理处")), 3);
    EXPECT_EQ(projectByCode(QStringLiteral("N1"), QStringLiteral("GYD_Name")).toString(), QStringLiteral("名称N1"));
    EXPECT_EQ(projectByCode(QStringLiteral("N2"), QStringLiteral("GYD_Name")).toString(), QStringLiteral("名称N2"));
    // Four grid rows: the one without a project plus the three listed.
    ASSERT_EQ(grid()->rows(), 4);
    EXPECT_EQ(grid()->textMatrix(2, 1), QStringLiteral("N1"));
    EXPECT_EQ(grid()->textMatrix(3, 1), QStringLiteral("N2"));
}

TEST_F(ProjectEditorTest, LockBoxShowsTheSavedNewProject)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    db.exec(QStringLiteral("Insert Into 房产信息编辑设定 (管理处, 锁定) Values ('A', 1)"));
    open();
    auto *lock = child<QCheckBox>(QStringLiteral("Check1"));
    // A has a lock row with 锁定 1, so the box starts checked.
    ASSERT_EQ(lock->checkState(), Qt::Checked);
    button("Command1")->click();
    fillValid(QStringLiteral("N"));
    dialogs.answers << true;
    button("Command3D20")->click();
    ASSERT_EQ(dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    EXPECT_EQ(lock->checkState(), Qt::PartiallyChecked); // N has no lock row
    EXPECT_TRUE(lock->isEnabled());
    // A lock row id of 0 means the window holds no lock row for the shown project, as for N here.
    EXPECT_EQ(w->lockRowId(), 0);
    // The click inserts N's own row and leaves A's lock at 1.
    lock->click();
    EXPECT_EQ(lockRowsOf(QStringLiteral("N")), 1);
    EXPECT_EQ(db::scalar(db::MainConnection(), QStringLiteral("Select 锁定 From 房产信息编辑设定 Where 管理处 = 'A'")).toInt(), 1);
}

TEST_F(ProjectEditorTest, TwoWindowsLockingOneProjectWriteOneRow)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    open();
    // A second window on the same database, opened before either window writes, so both show A
    // without a lock row.
    editors::ProjectEditor other;
    auto *lock = child<QCheckBox>(QStringLiteral("Check1"));
    auto *otherLock = other.findChild<QCheckBox *>(QStringLiteral("Check1"));
    ASSERT_EQ(lock->checkState(), Qt::PartiallyChecked);
    ASSERT_EQ(otherLock->checkState(), Qt::PartiallyChecked);

    lock->click();
    // Changing the operator between clicks shows, through CzyDH, which window wrote last.
    login::loginState().EmployeeNo = QStringLiteral("E02");
    // The other window still shows no row. Its click must find the row the first window inserted
    // and update it instead of adding a second one.
    otherLock->click();
    ASSERT_EQ(lockRowsOf(QStringLiteral("A")), 1) << "a second lock row was added";
    EXPECT_EQ(db::scalar(db::MainConnection(), QStringLiteral("Select CzyDH From 房产信息编辑设定")).toString(),
              QStringLiteral("E02"));
    // Both windows now point at the same row.
    EXPECT_EQ(other.lockRowId(), w->lockRowId());

    // one unlocks: the one row says so
    lock->click();
    // The first window flips its own box to unchecked and writes 0 into the one shared row,
    // without any message.
    EXPECT_EQ(lock->checkState(), Qt::Unchecked);
    EXPECT_EQ(lockRowsOf(QStringLiteral("A")), 1);
    EXPECT_EQ(db::scalar(db::MainConnection(), QStringLiteral("Select 锁定 From 房产信息编辑设定")).toInt(), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(ProjectEditorTest, InterfaceFlagOfAProjectGoneMeanwhileIsNotShownAsSet)
{
    const qlonglong a = addProject(QStringLiteral("A"), QStringLiteral("甲"));
    addProject(QStringLiteral("B"), QStringLiteral("乙"));
    open();
    // A is deleted behind the open window, where it is still the current row.
    db.exec(QStringLiteral("Delete From 设置管理处 Where GYD_ID = ?"), {a});
    auto *flag = child<QCheckBox>(QStringLiteral("Check2"));
    flag->click();
    // The click finds A gone: only the changed-by-someone-else message is shown, and the list is
    // reloaded.
    EXPECT_EQ(dialogs.messages(), QStringList{ui::changedBySomeoneElseMessage()});
    // the list no longer offers A; B, now current, is shown with its own flag
    EXPECT_EQ(grid()->rows(), 2);
    EXPECT_EQ(w->fieldText(0), QStringLiteral("B"));
    EXPECT_FALSE(flag->isChecked());
    // B's flag column stays null, so the click was not applied to B either.
    EXPECT_TRUE(projectByCode(QStringLiteral("B"), QStringLiteral("接口调用")).isNull());
}

TEST_F(ProjectEditorTest, FailedReopenLeavesTheWorkingConnection)
{
    const qlonglong a = addProject(QStringLiteral("A"), QStringLiteral("甲"));
    open();
    // ConnectionString() is assignable global state. Pointing it at a path that cannot be opened
    // makes the flag click's reopen fail.
    db::ConnectionString() = QStringLiteral("Provider=SQLite;Data Source='/nonexistent/x.db'");
    auto *flag = child<QCheckBox>(QStringLiteral("Check2"));
    flag->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_FALSE(flag->isChecked()); // nothing was written, and the box says so
    EXPECT_TRUE(column(a, QStringLiteral("接口调用")).isNull());

    // every later action still works on the connection the program had
    ASSERT_TRUE(db::MainConnection().isOpen());
    dialogs.clear();
    w->setFieldText(1, QStringLiteral("新名"));
    dialogs.answers << true;
    button("Command3D20")->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    EXPECT_EQ(column(a, QStringLiteral("GYD_Name")).toString(), QStringLiteral("新名"));
    // Restores the global connection string for the tests that follow.
    db::ConnectionString() = db.connectionString();
}

TEST_F(ProjectEditorTest, ProjectDeletedMeanwhileLeavesTheListWithTheMessage)
{
    const qlonglong a = addProject(QStringLiteral("A"), QStringLiteral("甲"));
    const qlonglong b = addProject(QStringLiteral("B"), QStringLiteral("乙"));
    open();
    // Deleted after open, so the window still shows A when the save starts.
    db.exec(QStringLiteral("Delete From 设置管理处 Where GYD_ID = ?"), {a});
    w->setFieldText(1, QStringLiteral("改"));
    dialogs.answers << true;
    button("Command3D20")->click();
    // The save question is answered yes, and then the save finds A gone and reports it instead of
    // writing.
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("您确定要保存修改的管理项目吗？"), ui::changedBySomeoneElseMessage()}));
    EXPECT_EQ(count(QStringLiteral("设置管理处")), 1);
    EXPECT_EQ(column(b, QStringLiteral("GYD_Name")).toString(), QStringLiteral("乙"));
    // The reloaded list holds only B, which is now shown.
    ASSERT_EQ(grid()->rows(), 2);
    EXPECT_EQ(grid()->textMatrix(1, 1), QStringLiteral("B"));
    EXPECT_EQ(w->fieldText(0), QStringLiteral("B"));
}

TEST_F(ProjectEditorTest, UnsavedChangesAreAskedAboutBeforeTheyWouldBeDropped)
{
    const qlonglong a = addProject(QStringLiteral("A"), QStringLiteral("甲"));
    const qlonglong b = addProject(QStringLiteral("B"), QStringLiteral("乙"));
    open();
    // The question names the project by code and name, here A 甲.
    const QString askA = QStringLiteral("是否保存对管理项目【A 甲】的修改？");

    // nothing typed: no question
    clickRow(2);
    clickRow(1);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // 取消: A stays current with what was typed
    w->setFieldText(1, QStringLiteral("甲改"));
    dialogs.threeWayAnswers << ui::Answer::Cancel;
    // Clicked directly rather than with clickRow, which would fail the test because a cancelled
    // question keeps the current row.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, grid()->cellRect(2, 2).center());
    ASSERT_EQ(dialogs.shown.size(), 1);
    // A three-way question with its title checked, answered from threeWayAnswers rather than
    // answers.
    EXPECT_EQ(dialogs.shown[0].kind, testing_support::Shown::ThreeWayQuestion);
    EXPECT_EQ(dialogs.shown[0].text, askA);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("系统提示"));
    EXPECT_EQ(grid()->row(), 1);
    EXPECT_EQ(w->fieldText(1), QStringLiteral("甲改"));

    // 否: B is shown, A unchanged
    dialogs.clear();
    dialogs.threeWayAnswers << ui::Answer::No;
    clickRow(2);
    EXPECT_EQ(dialogs.messages(), QStringList{askA});
    EXPECT_EQ(w->fieldText(0), QStringLiteral("B"));
    // The answer discards the typing: A's stored name is unchanged.
    EXPECT_EQ(column(a, QStringLiteral("GYD_Name")).toString(), QStringLiteral("甲"));

    // 是: B is saved (no second question), then A is shown
    dialogs.clear();
    w->setFieldText(1, QStringLiteral("乙改"));
    dialogs.threeWayAnswers << ui::Answer::Yes;
    clickRow(1);
    // Saving B adds only the success text after the question, and then the move to A goes ahead.
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("是否保存对管理项目【B 乙】的修改？"), QStringLiteral("管理项目保存成功！")}));
    EXPECT_EQ(column(b, QStringLiteral("GYD_Name")).toString(), QStringLiteral("乙改"));
    EXPECT_EQ(w->fieldText(0), QStringLiteral("A"));

    // 新增 empties the fields: asked too
    dialogs.clear();
    w->setFieldText(4, QStringLiteral("123"));
    dialogs.threeWayAnswers << ui::Answer::Cancel;
    // Field 4 holds typed text, so entering new mode asks too. Cancel keeps the window out of new
    // mode and keeps the text.
    button("Command1")->click();
    EXPECT_EQ(dialogs.messages(), QStringList{askA});
    EXPECT_EQ(button("Command1")->text(), QStringLiteral("新增"));
    EXPECT_EQ(w->fieldText(4), QStringLiteral("123"));

    // closing: 取消 keeps the window, 是 saves and closes
    w->show();
    dialogs.clear();
    dialogs.threeWayAnswers << ui::Answer::Cancel;
    // close() returns false when the close is refused, here by the cancelled question.
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    dialogs.threeWayAnswers << ui::Answer::Yes;
    EXPECT_TRUE(w->close());
    // The yes answer saved field 4's text into A's GYD_tel before closing. The messages hold both
    // questions and the success text.
    EXPECT_EQ(column(a, QStringLiteral("GYD_tel")).toString(), QStringLiteral("123"));
    EXPECT_EQ(dialogs.messages(), (QStringList{askA, askA, QStringLiteral("管理项目保存成功！")}));
}

TEST_F(ProjectEditorTest, DeletingAProjectSomeoneElseDeletedFirstSaysSo)
{
    const qlonglong a = addProject(QStringLiteral("A"), QStringLiteral("甲"));
    addProject(QStringLiteral("B"), QStringLiteral("乙"));
    open();
    // A is deleted behind the window, which still shows it.
    db.exec(QStringLiteral("Delete From 设置管理处 Where GYD_ID = ?"), {a});
    dialogs.answers << true;
    button("Command3D22")->click();
    // The delete question is answered yes, and then the vanished row is reported with nothing else
    // deleted.
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("您确定要删除【A 甲】管理项目吗？"), ui::changedBySomeoneElseMessage()}));
    ASSERT_EQ(grid()->rows(), 2);
    EXPECT_EQ(w->fieldText(0), QStringLiteral("B"));
    EXPECT_EQ(count(QStringLiteral("设置管理处")), 1);
}

TEST_F(ProjectEditorTest, LockClickForAProjectDeletedMeanwhileWritesNoLockRow)
{
    const qlonglong a = addProject(QStringLiteral("A"), QStringLiteral("甲"));
    addProject(QStringLiteral("B"), QStringLiteral("乙"));
    open();
    db.exec(QStringLiteral("Delete From 设置管理处 Where GYD_ID = ?"), {a});
    auto *lock = child<QCheckBox>(QStringLiteral("Check1"));
    // The box is still enabled for the vanished A, so the click reaches the editor.
    ASSERT_TRUE(lock->isEnabled());
    lock->click();
    EXPECT_EQ(lockRowsOf(QStringLiteral("A")), 0) << "a lock row for a project that no longer exists";
    EXPECT_EQ(dialogs.messages(), QStringList{ui::changedBySomeoneElseMessage()});
    ASSERT_EQ(grid()->rows(), 2);
    EXPECT_EQ(w->fieldText(0), QStringLiteral("B"));
    // B has no lock row, so the box shows partially checked.
    EXPECT_EQ(lock->checkState(), Qt::PartiallyChecked);
}

TEST_F(ProjectEditorTest, NewModeOffersNeitherBoxUntilTheProjectIsSaved)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    open();
    auto *lock = child<QCheckBox>(QStringLiteral("Check1"));
    auto *flag = child<QCheckBox>(QStringLiteral("Check2"));
    ASSERT_TRUE(lock->isEnabled());
    ASSERT_TRUE(flag->isEnabled());
    button("Command1")->click();
    fillValid(QStringLiteral("N"));
    // In new mode both boxes are disabled, so the mouse clicks below write neither a lock row nor
    // a flag.
    EXPECT_FALSE(lock->isEnabled());
    EXPECT_FALSE(flag->isEnabled());
    QTest::mouseClick(lock, Qt::LeftButton);
    QTest::mouseClick(flag, Qt::LeftButton);
    EXPECT_EQ(lockRowsOf(QStringLiteral("N")), 0);
    EXPECT_EQ(count(QStringLiteral("房产信息编辑设定")), 0);
    // cancelled, the form shows the highlighted (saved) project again, and the boxes act on it
    button("Command1")->click();
    EXPECT_EQ(w->fieldText(0), QStringLiteral("A"));
    EXPECT_TRUE(lock->isEnabled());
    EXPECT_TRUE(flag->isEnabled());
    button("Command1")->click();
    fillValid(QStringLiteral("N"));
    dialogs.answers << true;
    button("Command3D20")->click();
    ASSERT_EQ(dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    // Once N is saved as a listed project, the boxes are enabled again and act on it.
    EXPECT_TRUE(lock->isEnabled());
    EXPECT_TRUE(flag->isEnabled());
    flag->click();
    // The flag click writes 1 into N's own row.
    EXPECT_EQ(projectByCode(QStringLiteral("N"), QStringLiteral("接口调用")).toInt(), 1);
}

TEST_F(ProjectEditorTest, TheDatabaseKeepsAProjectCodeUnique)
{
    addProject(QStringLiteral("A1"), QStringLiteral("甲"));
    // the same code as the server compares it: letter case and trailing blanks do not count
    for (const QString &code : {QStringLiteral("A1"), QStringLiteral("a1"), QStringLiteral("A1  ")}) {
        // Each insert goes straight to the database and must throw DbError, whatever the editor
        // does.
        EXPECT_THROW(db.exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH, GYD_Name) Values (?, '乙')"), {code}), db::DbError)
            << code.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("设置管理处")), 1);
}

TEST_F(ProjectEditorTest, TwoWindowsAddingOneCodeKeepOneProject)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    open();
    editors::ProjectEditor other;
    button("Command1")->click();
    fillValid(QStringLiteral("N"));
    // The other window types the same code in lower case, with a different department and Combo1
    // index.
    other.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    other.setFieldText(0, QStringLiteral("n"));
    for (int i : {1, 2, 3})
        other.setFieldText(i, w->fieldText(i));
    other.setFieldText(6, QStringLiteral("D1 一部"));
    other.findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentIndex(0);
    // One yes for each window's save question, used in the order the questions come.
    dialogs.answers << true << true;
    button("Command3D20")->click();
    other.findChild<QPushButton *>(QStringLiteral("Command3D20"))->click();
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("您确定要保存新增的管理项目吗？"), QStringLiteral("管理项目保存成功！"),
                           QStringLiteral("您确定要保存新增的管理项目吗？"), QStringLiteral("项目代号重复，请重新填写！")}));
    // The first window saves N, and the second save is refused with the last message, so only A
    // and N remain.
    EXPECT_EQ(count(QStringLiteral("设置管理处")), 2);
}
