/*
 * Starts the built ops-report binary from OPS_BINARY_DIR as a child process with a prepared
 * environment, and collects its exit code and both output streams. addToolLogin fills a TestDb
 * with the rows that a login to that tool needs.
 */
#include "ReportTool.h"

#include "TestDb.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace testing_support {

ToolRun runReportTool(const QStringList &args, const QString &password, const std::function<void()> &inChild,
                      const QMap<QString, QString> &environment)
{
    QProcess p;
    // The modifier runs in the child between fork and exec, so any limits or signal settings it
    // makes apply to the tool only.
    if (inChild)
        p.setChildProcessModifier(inChild);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OPS_PASSWORD"), password);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The caller's entries come after the fixed ones, so they may override OPS_PASSWORD or the
    // platform; an empty value removes the variable instead of setting it empty.
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        if (it.value().isEmpty())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("OPS_BINARY_DIR") + QStringLiteral("/src/app/ops-report"), args);
    // Closing stdin gives the tool end-of-file at once rather than leaving a read waiting.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        ADD_FAILURE() << "ops-report did not finish";
    // A crash gives -1 instead of whatever exit code QProcess reports.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

void addToolLogin(const TestDb &db)
{
    // Each row refers to codes made by the rows before it: the department to category K, the post
    // to D1 and T, and the assignment to employee 1001 and post S1.
    db.exec(QStringLiteral("Insert Into 员工档案 (工号, 帐号密码, 姓名) Values ('1001', 'secret', '张三')"));
    db.exec(QStringLiteral("Insert Into 职能部门类别 (部门类别代号, 部门类别名称) Values ('K', '职能')"));
    db.exec(QStringLiteral("Insert Into 岗位类别 (岗位类别编号, 岗位类别名称) Values ('T', '管理')"));
    db.exec(QStringLiteral("Insert Into 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号) Values ('D1', '运营部', 'K')"));
    db.exec(QStringLiteral("Insert Into 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 岗位类别代号) Values "
                           "('S1', '主管', 'D1', 'T')"));
    db.exec(QStringLiteral("Insert Into 岗位员工new (员工代号, 岗位代号, 主要岗位) Values ('1001', 'S1', 1)"));
}

} // namespace testing_support
