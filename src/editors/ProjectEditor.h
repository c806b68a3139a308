#pragma once
// The management project editor (frm管理处设置, caption "管理项目设置"): the list of projects in
// force, the fields of one project, saving and deleting it, the department picker, the
// property-information lock and the interface flag.
//
// Control names (objectName), as tests and the main window find them:
//   Grid6                    project list (ui::FlexGrid); column 11 holds GYD_ID and is hidden
//   Text9_0 .. Text9_19      the field array; every one a QLineEdit except Text9_10 (QPlainTextEdit)
//   Label5_<n>               the label of Text9_<n>; Label5_20 labels Combo1, Label5_21 labels Combo2;
//                            the label of Text9_13 is Label1 (Text9_13 has no Label5)
//   Combo1                   project type (居住物业 / 商用物业 / 公租物业)
//   Combo2                   operating status (在管 / 撤管)
//   Check1                   "产业信息锁定", three states (grayed: the project has no lock row)
//   Check2                   "允许接口调用"
//   Command5                 shows/hides the department tree TreeView1 (QTreeWidget)
//   Command1 新增/取消, Command3D20 保存, Command3D22 删除, Command3D8 输出至Excel, Command2 退出
//   StatusBar1               operator status bar
#include "editors/ProjectEditorStore.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui {
class FlexGrid;
class OperatorStatusBar;
} // namespace ui

namespace editors {

class ProjectEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFieldCount = 20;
    static constexpr int kIdColumn = 11;

    explicit ProjectEditor(QWidget *parent = nullptr);

    // Fill the project list (and show its first project).
    void BMSZCL();
    // Show the project of the current list row.
    void ShowProject();
    void ClearProjectFields();
    // Name of a department, or empty text; a failing lookup is shown and gives empty text.
    QString DepartmentName(const QString &code);
    void BuildDepartmentTree();
    void ToggleDepartmentTree();
    void PickDepartment();
    void ToggleNewProject();
    // Saves the fields (asking first when `confirm`); true when the project was written.
    bool SaveProject(bool confirm = true);
    void DeleteProject();
    // Lock state of a project: 0 unlocked, 1 locked, 2 no lock row; sets LockRowId.
    int 锁定设置(const QString &code);

    qint64 lockRowId() const { return m_lockRowId; }
    QString fieldText(int index) const;
    void setFieldText(int index, const QString &text);
    // New mode: the caption of Command1 is "取消".
    bool isNewMode() const;
    // The fields differ from the project as shown (or from the empty form of a new entry).
    bool hasUnsavedChanges() const;
    // Before unsaved changes would be dropped: asks 是/否/取消 and saves on 是. True when the window
    // may go on (saved, or dropped on purpose).
    bool mayDropChanges();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    // The design size: the window opens at it where the screen has room, and smaller (scrolling) where not.
    QSize sizeHint() const override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildControls();
    void connectControls();
    void OnLoad();
    void lockClicked();
    void interfaceFlagClicked();
    void gridCurrentRowChanged(int row, int previous);

    // List helpers
    QStringList listTexts(const ProjectRow &p); // columns 1 to 11
    void fillListRow(int row, const ProjectRow &p);
    void applyColumnWidthRule(int row);
    void selectListRow(int row);
    int dataRowCount() const;
    QVariant currentListId() const;
    void setTreeShown(bool shown);
    void setEditButtonsEnabled(bool on);
    void showLockState(int state);
    // No project shown: the lock box grayed and off limits, the interface flag off.
    void clearProjectFlags();
    ProjectForm readForm() const;
    // Takes a row out of the list (deleted here or by someone else) and shows the row that becomes current.
    void removeListRow(int row);
    // The project of the current row has gone since it was shown: out of the list, with the message.
    void projectGoneFromList(int row);

    ui::FlexGrid *Grid6 = nullptr;
    QWidget *m_field[kFieldCount] = {};
    QPlainTextEdit *m_description = nullptr; // Text9_10
    QComboBox *Combo1 = nullptr;
    QComboBox *Combo2 = nullptr;
    QCheckBox *Check1 = nullptr;
    QCheckBox *Check2 = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    QVector<QTreeWidgetItem *> m_treeNodes; // in the order they were added
    QPushButton *Command1 = nullptr;
    QPushButton *Command3D20 = nullptr;
    QPushButton *Command3D22 = nullptr;
    QPushButton *Command3D8 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command5 = nullptr;
    ui::OperatorStatusBar *StatusBar1 = nullptr;

    qint64 m_lockRowId = 0;
    QString m_lockCode;        // the code LockRowId was read for
    ProjectRow m_shown;        // the project as last read; a save refuses when the row has changed since
    bool m_showsCurrentRow = false; // the fields show m_shown, the project of the current row
    ProjectForm m_baseline;    // the form as last shown or saved; unsaved changes differ from it
    bool m_movingRow = false;  // the list's current row is being set by the window itself
    bool m_shownByMove = false; // the current row's project was shown when the row became current
    bool m_centred = false;
    QScrollArea *m_scroll = nullptr;   // scrForm: the form's page, scrolled in a small window
    QWidget *m_page = nullptr;         // pageForm: every control of the form at its design place
};

} // namespace editors
