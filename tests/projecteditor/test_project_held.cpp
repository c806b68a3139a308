// Saving, deleting and locking while another user's save holds the database: the operator is told
// why, keeps what was typed, nothing is written, and the window works once the record is free.
#include "ProjectFixture.h"

#include "AnotherUsersLock.h"
#include "ui/Messages.h"

#include <QGuiApplication>

using testing_support::AnotherUsersLock;

namespace {
// Reads the stored name straight from the database, apart from what the window shows.
QString projectName(qlonglong id)
{
    return db::scalar(db::MainConnection(), QStringLiteral("Select GYD_Name From 设置管理处 Where GYD_ID = ?"), {id})
        .toString();
}
} // namespace

TEST_F(ProjectEditorTest, ASaveThatMeetsAnotherUsersLockKeepsTheTypingAndSaysWhy)
{
    OPS_EMBEDDED_ONLY();
    const qlonglong id = addProject(QStringLiteral("P1"), QStringLiteral("阳光花园"));
    open();
    clickRow(1);
    struct Case {
        const char *what;
        bool newProject;
    };
    // Both cases share one window: the first saves the renamed P1 and the second adds P2, which is
    // why the end expects the new name and two rows.
    for (const Case c : {Case{"a change of a listed project", false}, Case{"a new project", true}}) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        const int before = count(QStringLiteral("设置管理处"));
        if (c.newProject) {
            button("Command1")->click();
            fillValid(QStringLiteral("P2"));
        } else {
            w->setFieldText(1, QStringLiteral("阳光花园二期"));
        }
        // Taken before the lock, so the checks compare against exactly what was typed and what was
        // stored.
        const QString typed = w->fieldText(1), stored = projectName(id);
        {
            // The lock lasts only for this block; leaving the block releases the record for the
            // retry below.
            AnotherUsersLock other(db.connectionString());
            // Answers the save question with yes, so the save really reaches the locked database.
            dialogs.answers << true;
            button("Command3D20")->click();
            ASSERT_FALSE(dialogs.shown.isEmpty());
            // The expected text is the handler tag followed by the shared held-by-another-user
            // message. The name and code fields keep what was typed, and the row count and stored
            // name show that nothing was written.
            EXPECT_EQ(dialogs.lastText(), QStringLiteral("5 Command3d20_Click\n") + ui::heldByAnotherUserMessage());
            EXPECT_EQ(w->fieldText(1), typed);
            EXPECT_EQ(w->fieldText(0), c.newProject ? QStringLiteral("P2") : QStringLiteral("P1"));
            EXPECT_EQ(count(QStringLiteral("设置管理处")), before);
            EXPECT_EQ(projectName(id), stored);
            // No wait cursor may be left behind after the refused save.
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        }
        // the record is free again: the same typing is saved
        dialogs.clear();
        dialogs.answers << true;
        button("Command3D20")->click();
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("管理项目保存成功！")) << dialogs.messages().join('|').toStdString();
    }
    EXPECT_EQ(projectName(id), QStringLiteral("阳光花园二期"));
    EXPECT_EQ(count(QStringLiteral("设置管理处")), 2);
}

TEST_F(ProjectEditorTest, ADeleteAndALockClickThatMeetAnotherUsersLockWriteNothing)
{
    OPS_EMBEDDED_ONLY();
    addProject(QStringLiteral("P1"), QStringLiteral("阳光花园"));
    open();
    clickRow(1);
    auto *lock = child<QCheckBox>(QStringLiteral("Check1"));
    // Kept to check that the refused lock click puts the box back.
    const Qt::CheckState lockBefore = lock->checkState();
    {
        AnotherUsersLock other(db.connectionString());
        dialogs.answers << true;
        button("Command3D22")->click();
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("5 Command3d22_Click\n") + ui::heldByAnotherUserMessage());
        EXPECT_EQ(grid()->textMatrix(1, 1), QStringLiteral("P1"));
        EXPECT_EQ(count(QStringLiteral("设置管理处")), 1);

        dialogs.clear();
        lock->click();
        ASSERT_EQ(dialogs.shown.size(), 1);
        // For the lock click, only the start of the text and the shared message at its end are
        // checked.
        EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("5 "))) << dialogs.lastText().toStdString();
        EXPECT_TRUE(dialogs.lastText().endsWith(ui::heldByAnotherUserMessage())) << dialogs.lastText().toStdString();
        EXPECT_EQ(lock->checkState(), lockBefore);
        EXPECT_EQ(count(QStringLiteral("房产信息编辑设定")), 0);
    }
    dialogs.clear();
    // With the lock released, the same click writes its one lock row without any message.
    lock->click();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.messages().join('|').toStdString();
    EXPECT_EQ(count(QStringLiteral("房产信息编辑设定")), 1);
}

TEST_F(ProjectEditorTest, TheWaitCursorShowsWhileASaveWaitsForTheRecord)
{
    OPS_EMBEDDED_ONLY();
    addProject(QStringLiteral("P1"), QStringLiteral("阳光花园"));
    open();
    clickRow(1);
    w->setFieldText(1, QStringLiteral("阳光花园二期"));
    AnotherUsersLock other(db.connectionString());
    other.watchCursorWhileWaiting();
    dialogs.answers << true;
    button("Command3D20")->click();
    // Checked for being non-empty, so the loop below cannot pass without having seen a single
    // cursor.
    ASSERT_FALSE(other.cursorsWhileWaiting().isEmpty());
    for (const Qt::CursorShape shape : other.cursorsWhileWaiting())
        EXPECT_EQ(shape, Qt::WaitCursor);
    // and none is left over once the message is shown
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(dialogs.lastText().endsWith(ui::heldByAnotherUserMessage())) << dialogs.lastText().toStdString();
}
