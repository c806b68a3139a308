// Saving and deleting a project, the lock box and the interface flag of the project editor.
#include "editors/ProjectEditor.h"

#include "db/Connection.h"
#include "ui/Messages.h"
#include "login/LoginState.h"
#include "mainwin/SharedProcedures.h"
#include "ui/Dialogs.h"
#include "ui/FlexGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace editors {

namespace {
const QString kTitle = QStringLiteral("系统提示");

db::DbError rowGone()
{
    return db::DbError(3021, QStringLiteral("BOF 或 EOF 中有一个是“真”，或者当前的记录已被删除，所需的操作要求一个当前的记录。"));
}

QDateTime nowToTheSecond()
{
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}
} // namespace

ProjectForm ProjectEditor::readForm() const
{
    ProjectForm f;
    for (int i = 0; i < kFieldCount; ++i)
        f.field[i] = fieldText(i);
    f.projectType = Combo1->currentIndex();
    f.statusSelected = Combo2->currentIndex() >= 0;
    f.status = Combo2->currentText();
    return f;
}

void ProjectEditor::SaveProject()
{
    const bool newMode = isNewMode();
    // A new project may also be the first one, into an empty list.
    if (dataRowCount() < 1 && !newMode)
        return;
    const ProjectForm form = readForm();
    if (const auto failure = projectvalues::checkForSave(form)) {
        ui::dialogs().message(failure->message, kTitle, ui::Icon::Information);
        (failure->focusField == kFocusCombo1 ? static_cast<QWidget *>(Combo1) : m_field[failure->focusField])
            ->setFocus();
        return;
    }
    if (!ui::dialogs().question(newMode ? QStringLiteral("您确定要保存新增的管理项目吗？")
                                        : QStringLiteral("您确定要保存修改的管理项目吗？"),
                                kTitle, ui::Icon::Question))
        return;
    const QString employeeNo = login::loginState().EmployeeNo;
    try {
        const QDateTime now = nowToTheSecond();
        int row = Grid6->row();
        if (newMode) {
            if (projectstore::codeExists(projectvalues::trimSpaces(form.field[0]))) {
                ui::dialogs().message(QStringLiteral("项目代号重复，请重新填写！"), kTitle, ui::Icon::Information);
                m_field[0]->setFocus();
                return;
            }
            const QVariant id = projectstore::insertProject(projectvalues::saveValues(form, true, now, employeeNo));
            const ProjectRow written = projectstore::project(id);
            if (written.isEmpty())
                throw rowGone();
            m_movingRow = true;
            if (dataRowCount() < 1) {
                row = 1;
                Grid6->setRows(2);
            } else if (!Grid6->textMatrix(row, 1).isEmpty() || dataRowCount() > 1) {
                row = Grid6->rows();
                Grid6->setRows(row + 1);
            } else {
                row = 1; // the single empty row left by deleting the last project
            }
            m_movingRow = false;
            Grid6->setTextMatrix(row, 0, QString::number(row));
            fillListRow(row, written);
            selectListRow(row);
            m_shown = written;
            ClearProjectFields();
        } else {
            const QVariant id = currentListId();
            const ProjectRow stored = projectstore::project(id);
            if (stored.isEmpty())
                throw rowGone(); // deleted by someone else: nothing is written
            // the code stays editable right after a new project was saved
            if (form.field[0] != stored.text(QStringLiteral("GYD_DH")) && projectstore::codeExists(form.field[0], id)) {
                ui::dialogs().message(QStringLiteral("项目代号重复，请重新填写！"), kTitle, ui::Icon::Information);
                m_field[0]->setFocus();
                return;
            }
            // Compare with the project as it was shown, so that a change made by someone else in
            // the meantime is refused rather than overwritten.
            const bool shownIsCurrent = !m_shown.isEmpty() && m_shown.id().toString() == id.toString();
            const ProjectRow &original = shownIsCurrent ? m_shown : stored;
            try {
                projectstore::updateProject(
                    id,
                    projectvalues::saveValues(form, false, now, employeeNo, original.value(QStringLiteral("运营状态"))),
                    original);
            } catch (const db::DbError &e) {
                if (e.number() != db::DbError::RowChanged)
                    throw;
                // show the row as it now stands; the next save starts from it, so it writes over
                // nothing the operator has not seen
                ShowProject();
                if (!m_shown.isEmpty())
                    fillListRow(row, m_shown);
                ui::dialogs().message(ui::changedBySomeoneElseMessage(), kTitle, ui::Icon::Information);
                return;
            }
            const ProjectRow written = projectstore::project(id);
            if (written.isEmpty())
                throw rowGone();
            fillListRow(row, written);
            m_shown = written;
        }
        Command1->setText(QStringLiteral("新增"));
        selectListRow(row);
        ui::dialogs().message(QStringLiteral("管理项目保存成功！"), kTitle, ui::Icon::Information);
    } catch (const db::DbError &e) {
        m_movingRow = false;
        mainwin::ReportProcedureError(e.number(), QStringLiteral("Command3d20_Click"));
    }
}

void ProjectEditor::DeleteProject()
{
    if (dataRowCount() < 1)
        return;
    if (isNewMode()) {
        ui::dialogs().message(QStringLiteral("新增状态时不能删除！"), kTitle, ui::Icon::Information);
        return;
    }
    const int row = Grid6->row();
    const QString id = Grid6->textMatrix(row, kIdColumn);
    if (id.isEmpty())
        return; // the empty row left by deleting the last project holds no project
    if (!ui::dialogs().question(QStringLiteral("您确定要删除【") + Grid6->textMatrix(row, 1) + QLatin1Char(' ')
                                    + Grid6->textMatrix(row, 2) + QStringLiteral("】管理项目吗？"),
                                kTitle, ui::Icon::Question))
        return;
    try {
        projectstore::deleteProject(id);
        m_shown = ProjectRow();
        m_movingRow = true;
        if (dataRowCount() == 1) {
            mainwin::ResetGridRows(Grid6);
            Grid6->setCurrentCell(1, 1);
        } else {
            ui::GridData g = Grid6->gridData();
            for (int r = row; r + 1 < g.rows(); ++r)
                for (int c = 0; c < g.cols(); ++c)
                    g.setText(r, c, g.text(r + 1, c));
            g.setRows(g.rows() - 1);
            for (int r = g.fixedRows(); r < g.rows(); ++r)
                g.setText(r, 0, QString::number(r));
            Grid6->setGridData(g);
            Grid6->setCurrentCell(qMin(row, g.rows() - 1), 1);
        }
        m_movingRow = false;
        selectListRow(Grid6->row());
        ClearProjectFields();
        clearProjectFlags();
        Command1->setText(QStringLiteral("新增"));
        ui::dialogs().message(QStringLiteral("管理项目删除成功！"), kTitle, ui::Icon::Information);
    } catch (const db::DbError &e) {
        m_movingRow = false;
        mainwin::ReportProcedureError(e.number(), QStringLiteral("Command3d22_Click"));
    }
}

// ---- lock and interface flag ----

int ProjectEditor::锁定设置(const QString &code)
{
    const LockState s = projectstore::lockState(code);
    m_lockRowId = s.rowId;
    m_lockCode = code;
    return s.state;
}

void ProjectEditor::lockClicked()
{
    const int state = Check1->checkState() == Qt::Checked ? 1 : 0;
    const QString code = fieldText(0);
    if (projectvalues::isBlank(code)) {
        showLockState(2); // no project, so no lock row to write
        return;
    }
    const login::LoginState &ls = login::loginState();
    try {
        // the box acts on the project in the code field, even after the fields changed
        if (code != m_lockCode)
            锁定设置(code);
        const QDateTime now = nowToTheSecond();
        if (m_lockRowId != 0) {
            projectstore::updateLock(m_lockRowId, state, ls.EmployeeNo, now);
        } else {
            projectstore::insertLock(code, state == 1, now, ls.EmployeeName, ls.EmployeeNo);
            锁定设置(code);
        }
    } catch (const std::exception &) {
        // show what is stored, if it can still be read, and let the central handler report
        try {
            showLockState(锁定设置(code));
        } catch (const std::exception &) {
        }
        throw;
    }
}

void ProjectEditor::interfaceFlagClicked()
{
    const int state = Check2->isChecked() ? 1 : 0;
    try {
        // reopened in place: a failure is this box's to report, once, with its own number
        db::Connection &c = db::MainConnection();
        c.close();
        c.open(db::ConnectionString());
        projectstore::setInterfaceFlag(fieldText(0), state);
    } catch (const db::DbError &e) {
        ui::dialogs().message(QString::number(e.number()) + QLatin1Char(' ') + e.description(), QString(),
                              ui::Icon::None);
    }
}

} // namespace editors
