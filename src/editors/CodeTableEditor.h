#pragma once
// One window design for the five classification code tables.
#include "editors/CodeTableStore.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace editors {

class CodeTableEditor : public QDialog {
    Q_OBJECT
public:
    explicit CodeTableEditor(CodeTableKind kind, QWidget *parent = nullptr);

    CodeTableKind kind() const { return m_kind; }

    // The window's procedures (the load runs them; tests may too).
    void iniText();
    void LoadCodeList();
    void ShowSelectedEntry();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void load();
    // Browse or add: the caption of Command1 says which.
    bool inAddMode() const;
    void showAutoCode(bool automatic);
    void selectEntry(int row);

    void autoNumberSwitch();
    void addOrCancel();
    bool save();   // true when the entry was written
    // Typing that showing another entry (or a new one, or closing) would drop.
    bool hasUnsavedChanges() const;
    // Asks 是/否/取消 before such typing is dropped: 是 saves first; false keeps the window as it is.
    bool mayDropChanges();
    // A click or key on the list: the entry picked is shown, once the typing of the one shown is
    // saved or dropped as the user says.
    void listSelectionChanged();
    void showEntryWithCode(const QString &code);
    void deleteEntry();
    void showAfterRefusedSave(const QString &code);

    const CodeTableKind m_kind;
    const CodeTableDefinition &m_def;
    CodeTableStore m_store;

    QListWidget *m_list = nullptr;
    QLineEdit *m_code = nullptr;
    QCheckBox *m_auto = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_remark = nullptr;
    QPushButton *m_addCancel = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_exit = nullptr;
    bool m_pressOnSelected = false;
    int m_shownListRow = -1;   // the list row whose entry the fields belong to (add mode: the one to return to)
    std::optional<CodeTableRow> m_shownRow; // the entry as last read; browse-mode saves and deletes act on it
};

// The editor of one code table, as the menu opens it.
CodeTableEditor *createCodeTableEditor(CodeTableKind kind, QWidget *parent = nullptr);

} // namespace editors
