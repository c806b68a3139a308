#pragma once
// Running the built command-line report tool from a test, and the login the tool tests use.
#include <QByteArray>
#include <QMap>
#include <QStringList>

#include <functional>

namespace testing_support {

class TestDb;

struct ToolRun {
    int exitCode = -1;   // -1 when the tool crashed or did not finish
    QByteArray out, err;
};

// Runs ops-report with the arguments, the password in OPS_PASSWORD, offscreen; waits up to two minutes.
// inChild, when given, runs in the child process just before the tool starts (limits, signals,
// descriptors); environment entries are set last (an empty value removes the variable).
ToolRun runReportTool(const QStringList &args, const QString &password = QStringLiteral("secret"),
                      const std::function<void()> &inChild = {},
                      const QMap<QString, QString> &environment = {});

// Employee 1001 (张三, password "secret") with one current post: S1 主管 of department D1 运营部.
void addToolLogin(const TestDb &db);

} // namespace testing_support
