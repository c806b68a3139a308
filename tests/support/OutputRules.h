#pragma once
// The rules every output file follows, checked on the files a writer leaves: whole or not at all (no
// temporary file left), the mode from the umask or the replaced file's own, a symbolic link replaced and
// never followed, a write-protected file refused with a message naming its absolute path, names kept
// byte for byte. The writer is any front end: a function, the window's export, the command-line tool.
#include <QByteArray>
#include <QString>

#include <functional>

namespace testing_support {

struct WriteOutcome {
    bool ok = false;
    QString message;   // what the front end said on failure
};

// Writes the file at `path` (absolute) the way the front end under test does.
using OutputWriterUnderTest = std::function<WriteOutcome(const QString &path)>;

// Runs every rule against the writer, in fresh folders; `suffix` is the file name's ending (".pdf").
// Failures are reported as test failures (gtest), each naming the rule.
void checkOutputRules(const OutputWriterUnderTest &write, const QString &suffix);

// What a folder holds, names as their bytes.
QList<QByteArray> folderEntries(const QString &folder);

} // namespace testing_support
