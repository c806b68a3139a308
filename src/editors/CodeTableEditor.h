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

private:
    void buildControls();
    void load();
    // Browse or add: the caption of Command1 says which.
    bool inAddMode() const;
    void showAutoCode(bool automatic);
    void selectEntry(int row);

    void autoNumberSwitch();
    void addOrCancel();
    void save();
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
    std::optional<CodeTableRow> m_shownRow; // the entry as last read; browse-mode saves and deletes act on it
};

// The editor of one code table, as the menu opens it.
CodeTableEditor *createCodeTableEditor(CodeTableKind kind, QWidget *parent = nullptr);

} // namespace editors
