#pragma once
// Texts shared by the windows that edit rows.
#include "db/DbError.h"

#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QString>

#include <functional>

namespace ui {

// A save refused because another operator changed or deleted the row since it was shown; the
// window shows the row as it now stands before this is said.
inline QString changedBySomeoneElseMessage()
{
    return QStringLiteral("保存失败：该记录已被其他用户修改或删除，窗口现显示其当前内容，请核对后重新保存！");
}

// A save refused because another operator changed the row since it was shown; the typing is still on
// screen. 是 shows the row as it now stands (the typing is dropped), 否 keeps the typing.
inline QString changedBySomeoneElseQuestion()
{
    return QStringLiteral("保存失败：该记录已被其他用户修改或删除，您输入的内容仍保留在窗口中。\n"
                          "是否重新读取该记录的当前内容？选“是”显示数据库中的内容（放弃您的输入），选“否”保留您的输入。");
}

// Why a write failed when another user held the record past the lock time-out: nothing was written
// and what was typed is still on screen.
inline QString heldByAnotherUserMessage()
{
    return QStringLiteral("原因：该记录正被其他用户使用（已锁定），等待超时，本次操作未执行。您输入的内容仍保留在窗口中，请稍后再试。");
}

// A window's own message about a failed statement, followed by the reason when another user held the record.
inline QString withReason(const QString &message, const db::DbError &e)
{
    return e.heldByAnotherUser() ? message + QLatin1Char('\n') + heldByAnotherUserMessage() : message;
}

// Before typing could be dropped (another row, 新增, closing): "是否保存对<what>的修改？" with 是/否/取消.
// 是 runs `save` and goes on only when it succeeded, 否 goes on without saving, 取消 stays. True: go on.
inline bool saveOrDropChanges(const QString &what, const std::function<bool()> &save)
{
    switch (dialogs().questionYesNoCancel(QStringLiteral("是否保存对") + what + QStringLiteral("的修改？"),
                                          QStringLiteral("系统提示"), Icon::Question)) {
    case Answer::Yes:
        return save();
    case Answer::No:
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

// For a window's close event: true when `mayDrop` (its question about unsaved typing) lets it close.
// An error the question did not trap is shown as every untrapped one is, and the window closes.
inline bool mayCloseAfterAsking(const std::function<bool()> &mayDrop)
{
    bool mayClose = true;
    guarded([&] { mayClose = mayDrop(); })();
    return mayClose;
}

} // namespace ui
