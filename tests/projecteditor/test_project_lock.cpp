// The property-information lock box and the interface flag.
#include "ProjectFixture.h"

namespace {
// One row of the lock table, with its dates kept as text so they can be compared exactly.
struct LockRow {
    qlonglong id;
    QString project;
    int locked;
    QString created, setter, writer, updated;
};

QVector<LockRow> lockRows()
{
    // Order By ID makes rows[0] the earliest row, the one the editor is expected to show and
    // update.
    db::Query q(QStringLiteral("Select ID, 管理处, 锁定, 日期, 设置人, CzyDH, UpdateDate From 房产信息编辑设定 Order By ID"));
    QVector<LockRow> rows;
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.text(1), q.value(2).toInt(), q.text(3), q.text(4), q.text(5), q.text(6)});
    return rows;
}
} // namespace

TEST_F(ProjectEditorTest, LockIsGrayedWithoutARowThenInsertedThenUpdated)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    open();
    auto *lock = child<QCheckBox>(QStringLiteral("Check1"));
    // No lock row for A yet: the box is partially checked and the lock row id is 0.
    EXPECT_EQ(lock->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(w->lockRowId(), 0);

    // The first click inserts the row, recording the operator's name as setter and number as
    // writer, with equal creation and update times.
    lock->click();
    EXPECT_EQ(lock->checkState(), Qt::Checked);
    QVector<LockRow> rows = lockRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].project, QStringLiteral("A"));
    EXPECT_EQ(rows[0].locked, 1);
    EXPECT_EQ(rows[0].setter, QStringLiteral("张三"));
    EXPECT_EQ(rows[0].writer, QStringLiteral("E01"));
    EXPECT_TRUE(db::toDateTime(rows[0].created).isValid()) << rows[0].created.toStdString();
    EXPECT_EQ(rows[0].created, rows[0].updated);
    EXPECT_EQ(w->lockRowId(), rows[0].id);

    // another operator unlocks: the row is updated, creation date and creator stay
    db.exec(QStringLiteral("Update 房产信息编辑设定 Set 日期='2020-01-01 08:00:00', UpdateDate='2020-01-01 08:00:00'"));
    login::loginState().EmployeeNo = QStringLiteral("E02");
    login::loginState().EmployeeName = QStringLiteral("李四");
    // The second click updates that row: it is unlocked with a new writer and update time, while
    // the setter and creation date stay.
    lock->click();
    EXPECT_EQ(lock->checkState(), Qt::Unchecked);
    rows = lockRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].locked, 0);
    EXPECT_EQ(rows[0].setter, QStringLiteral("张三"));
    EXPECT_EQ(rows[0].created, QStringLiteral("2020-01-01 08:00:00"));
    EXPECT_EQ(rows[0].writer, QStringLiteral("E02"));
    EXPECT_NE(rows[0].updated, QStringLiteral("2020-01-01 08:00:00"));
    // A third click locks again, still in the same single row and without any message.
    lock->click();
    EXPECT_EQ(lockRows().at(0).locked, 1);
    EXPECT_EQ(lockRows().size(), 1);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(ProjectEditorTest, TwoLockRowsShowAndUpdateTheFirst)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    // Two rows for A, the first by ID being locked; the box must show that first row.
    db.exec(QStringLiteral("Insert Into 房产信息编辑设定 (管理处, 锁定, 设置人) Values ('A', 1, '甲'), ('A', 0, '乙')"));
    open();
    auto *lock = child<QCheckBox>(QStringLiteral("Check1"));
    EXPECT_EQ(lock->checkState(), Qt::Checked);
    const QVector<LockRow> before = lockRows();
    EXPECT_EQ(w->lockRowId(), before[0].id);
    lock->click();
    const QVector<LockRow> after = lockRows();
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0].locked, 0);
    EXPECT_EQ(after[0].writer, QStringLiteral("E01"));
    EXPECT_EQ(after[1].locked, 0);
    // The second row's writer stays empty: only the first row was written.
    EXPECT_EQ(after[1].writer, QString()); // untouched
}

TEST_F(ProjectEditorTest, ClickingThroughTheListWritesNothing)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    addProject(QStringLiteral("B"), QStringLiteral("乙"));
    addProject(QStringLiteral("C"), QStringLiteral("丙"));
    db.exec(QStringLiteral("Update 设置管理处 Set 接口调用 = 1 Where GYD_DH = 'B'"));
    db.exec(QStringLiteral("Insert Into 房产信息编辑设定 (管理处, 锁定) Values ('C', 0)"));
    // Joins each project's code, flag and update time into one string; coalesce makes a null flag
    // comparable.
    const QString snapshot = QStringLiteral("Select group_concat(GYD_DH || '|' || coalesce(接口调用, 'N') || '|' || Updatedate, ';') From 设置管理处");
    const QVariant projectsBefore = db::scalar(db::MainConnection(), snapshot);
    open();
    auto *lock = child<QCheckBox>(QStringLiteral("Check1"));
    auto *flag = child<QCheckBox>(QStringLiteral("Check2"));
    // Expected for rows 1 to 3: A and B have no lock row and C has an unlocked one; only B's flag
    // is set.
    const Qt::CheckState locks[] = {Qt::PartiallyChecked, Qt::PartiallyChecked, Qt::Unchecked};
    const bool flags[] = {false, true, false};
    // Two passes, so returning to a row already visited is checked as well.
    for (int pass = 0; pass < 2; ++pass) {
        for (int r = 1; r <= 3; ++r) {
            clickRow(r);
            EXPECT_EQ(lock->checkState(), locks[r - 1]) << r;
            EXPECT_EQ(flag->isChecked(), flags[r - 1]) << r;
        }
    }
    EXPECT_EQ(count(QStringLiteral("房产信息编辑设定")), 1);
    // Neither the lock table nor any project's flag or update time changed, so showing rows writes
    // nothing.
    EXPECT_EQ(db::scalar(db::MainConnection(), snapshot), projectsBefore);
}

TEST_F(ProjectEditorTest, LockWritesNothingForACodeBeingTyped)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    db.exec(QStringLiteral("Insert Into 房产信息编辑设定 (管理处, 锁定) Values ('A', 0)"));
    open();
    auto *lock = child<QCheckBox>(QStringLiteral("Check1"));
    button("Command1")->click(); // new mode: fields emptied
    lock->click();               // no code: nothing to lock
    EXPECT_EQ(count(QStringLiteral("房产信息编辑设定")), 1);
    EXPECT_EQ(db::scalar(db::MainConnection(), QStringLiteral("Select 锁定 From 房产信息编辑设定")).toInt(), 0);
    // a code typed for a project not saved yet: no lock row for it (other programs would read one)
    w->setFieldText(0, QStringLiteral("NEW"));
    lock->click();
    const QVector<LockRow> rows = lockRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].locked, 0); // A's row is not touched
    EXPECT_EQ(rows[0].project, QStringLiteral("A"));
}

TEST_F(ProjectEditorTest, InterfaceFlagReopensTheConnectionAndWrites)
{
    const qlonglong a = addProject(QStringLiteral("A"), QStringLiteral("甲"));
    open();
    // a temporary table lives as long as the connection does
    db.exec(QStringLiteral("Create Temp Table 连接标记 (x INTEGER)"));
    auto *flag = child<QCheckBox>(QStringLiteral("Check2"));
    flag->click();
    // The connection is open again, yet the temp table is gone, which the test takes as proof that
    // the main connection was replaced.
    EXPECT_TRUE(db::MainConnection().isOpen());
    EXPECT_THROW(db::scalar(db::MainConnection(), QStringLiteral("Select count(*) From 连接标记")), db::DbError);
    // The first click writes 1 into A's flag and the second writes 0, with no message.
    EXPECT_EQ(column(a, QStringLiteral("接口调用")).toInt(), 1);
    flag->click();
    EXPECT_EQ(column(a, QStringLiteral("接口调用")).toInt(), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // a failing reopen is reported once, with its own error, and the box keeps its new state
    const QString unreachable = QStringLiteral("Provider=SQLite;Data Source='/nonexistent/x.db'");
    QString realError;
    // Opens the unreachable source on a separate connection only to capture its error as number,
    // space and description, the text the dialog must show.
    try {
        db::Connection probe;
        probe.open(unreachable);
    } catch (const db::DbError &e) {
        realError = QString::number(e.number()) + QLatin1Char(' ') + e.description();
    }
    ASSERT_FALSE(realError.isEmpty());
    db::ConnectionString() = unreachable;
    flag->click();
    EXPECT_FALSE(flag->isChecked()); // nothing was written: the box shows what is stored
    EXPECT_TRUE(db::MainConnection().isOpen());
    // Exactly one message, carrying that error text and an empty title.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown.at(0).text, realError);
    EXPECT_EQ(dialogs.shown.at(0).title, QString());
    // Restores the working source and reopens; A's flag still holds the 0 written before the
    // failed click.
    db::ConnectionString() = db.connectionString();
    ASSERT_TRUE(db::OpenMainConnection());
    EXPECT_EQ(column(a, QStringLiteral("接口调用")).toInt(), 0);
}

TEST_F(ProjectEditorTest, DeleteLeavesNoLockOrInterfaceStateOfTheDeletedProject)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    addProject(QStringLiteral("B"), QStringLiteral("乙"));
    db.exec(QStringLiteral("Update 设置管理处 Set 接口调用 = 1 Where GYD_DH = 'A'"));
    db.exec(QStringLiteral("Insert Into 房产信息编辑设定 (管理处, 锁定) Values ('A', 1)"));
    open();
    auto *lock = child<QCheckBox>(QStringLiteral("Check1"));
    auto *flag = child<QCheckBox>(QStringLiteral("Check2"));
    // A starts locked and flagged, so the checks after the delete show B's state and not A's state
    // left over.
    ASSERT_EQ(lock->checkState(), Qt::Checked);
    ASSERT_TRUE(flag->isChecked());
    dialogs.answers << true;
    button("Command3D22")->click();
    ASSERT_EQ(dialogs.lastText(), QStringLiteral("管理项目删除成功！"));
    // B, now current, is shown with its own flags
    ASSERT_EQ(w->fieldText(0), QStringLiteral("B"));
    EXPECT_EQ(lock->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(flag->isChecked());
    EXPECT_EQ(w->lockRowId(), 0);
}

TEST_F(ProjectEditorTest, FailingLockStatementIsReported)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    open();
    // With the lock table gone, the lock statement fails and must be reported in one non-empty
    // message.
    db.exec(QStringLiteral("Drop Table 房产信息编辑设定"));
    child<QCheckBox>(QStringLiteral("Check1"))->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_FALSE(dialogs.shown.at(0).text.isEmpty());
}
