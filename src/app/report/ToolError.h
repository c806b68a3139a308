#pragma once
// How ops-report ends: its exit statuses and the failure that carries one with its message.
#include <QString>

namespace reporttool {

enum Exit { Ok = 0, Usage = 1, LoginRefused = 2, DatabaseFailed = 3, OutputFailed = 4, NothingToSend = 5 };

struct ToolError {
    Exit status;
    QString message;
};

// A value or path as messages show it: control characters (a line feed included, which could forge
// a second line) and bytes that are not UTF-8 as escapes; a value longer than a line cut, with its length.
QString shownValue(const QString &value);
QString shownPath(const QString &path);

} // namespace reporttool
