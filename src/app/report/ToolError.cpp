/*
 * Renders values and paths for messages through ui::printableText, cutting a value longer than 80
 * characters.
 */
#include "ToolError.h"

#include "ui/LocalPath.h"

namespace reporttool {

namespace {
constexpr int kShownChars = 80;
}

QString shownValue(const QString &value)
{
    if (value.size() <= kShownChars)
        return ui::printableText(value);
    // For example, a 100-character value shows its first 80 characters, then its total length,
    // 100.
    return ui::printableText(value.left(kShownChars)) + QStringLiteral("…（共 %1 个字符）").arg(value.size());
}

QString shownPath(const QString &path)
{
    return ui::printableText(path);
}

} // namespace reporttool
