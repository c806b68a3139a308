#pragma once
// Texts shared by the windows that edit rows.
#include <QString>

namespace ui {

// A save refused because another operator changed or deleted the row since it was shown; the
// window shows the row as it now stands before this is said.
inline QString changedBySomeoneElseMessage()
{
    return QStringLiteral("保存失败：该记录已被其他用户修改或删除，窗口现显示其当前内容，请核对后重新保存！");
}

} // namespace ui
