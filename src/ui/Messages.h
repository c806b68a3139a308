#pragma once
// Texts shared by the windows that edit rows.
#include "db/DbError.h"

#include <QString>

namespace ui {

// A save refused because another operator changed or deleted the row since it was shown; the
// window shows the row as it now stands before this is said.
inline QString changedBySomeoneElseMessage()
{
    return QStringLiteral("保存失败：该记录已被其他用户修改或删除，窗口现显示其当前内容，请核对后重新保存！");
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

} // namespace ui
