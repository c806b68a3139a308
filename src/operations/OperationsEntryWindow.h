#pragma once
// The project operations entry: the operations data of the operator's own management project,
// one record per master contract.
//
// Object names: the dialog is "frm运营信息录入"; the text-box array Text1(0..13) is
// "Text1_0" .. "Text1_13" (index = field, see the enum below); the caption labels are
// "Label1_<n>"; the lists are "Combo1" .. "Combo7", the date pickers "DTPicker1"/"DTPicker2",
// the frame "Frame1", the red unit-price hint "Label2", the buttons "Command1" (退出),
// "Command2" (保存) and "Command4" (新增大合同 / 取消新增), the status bar "StatusBar1".
#include "operations/OperationsEntryStore.h"

#include <QDialog>

#include <array>
#include <optional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace operations {

class OperationsEntryWindow : public QDialog {
    Q_OBJECT
public:
    // Indexes of the Text1 array.
    enum Field {
        ProjectName = 0, Manager = 1, Address = 2, OwnerName = 3,
        BuildingArea = 4, LetArea = 5, LettableArea = 6, VacantArea = 7,
        Validity = 8, UnitPrices = 9, Amount = 10, Customers = 11, Profit = 12, ContractName = 13
    };
    static constexpr int kFieldCount = 14;

    explicit OperationsEntryWindow(QWidget *parent = nullptr);

    // GYD_DH of the operator's project; empty when the department has none.
    const QString &currentProjectCode() const { return m_projectCode; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void OnLoad();
    void ClearEntryFields();
    void FindOperatorProject(const QString &deptCode);
    void FillCodeLists();
    void LoadContractList();
    // False when the selected contract is not found.
    bool LoadContract();
    void ToggleNewContract();
    // `confirm`: ask before saving. True when the contract was written.
    bool SaveClicked(bool confirm = true);
    bool SaveContract();
    // Combo7 picked by the user: the picked contract is loaded, once changes of the shown one are
    // saved or dropped on purpose.
    void contractPicked();
    // What the fields and lists hold, to tell unsaved changes.
    QStringList formState() const;
    bool hasUnsavedChanges() const { return formState() != m_baseline; }
    // Before unsaved changes would be dropped: asks 是/否/取消 and saves on 是. True when the window
    // may go on.
    bool mayDropChanges();
    void startDateChanged();
    void endDateChanged();
    // The end date not before the start date: shows its validity; otherwise the message and focus.
    bool endDateAccepted();

    bool newMode() const;
    // Selects a Combo7 entry as the window itself does: the selection loads the contract.
    void selectContractEntry(int index);
    void showValidity(const QString &text, QRgb color);
    db::FieldValues fieldValues() const;
    // The value saved for a classification list: its entry, or, when its table has no entries to
    // choose from, the stored value of the contract shown (Null for a new one).
    QVariant listValue(int combo, const QString &column) const;
    // For each list left empty that the last save wrote as Null: where to fill its table.
    QStringList emptyListNotices() const;
    // Runs one step of the load; a database error is reported and the next step still runs.
    template <class F> void reportingErrors(F step);

    OperationsEntryStore m_store;
    QString m_projectCode;
    QVariant m_projectStatus;            // the project's 运营状态 as last read or written (may be Null)
    std::optional<ContractRow> m_loaded; // the contract as last read, for the optimistic update
    QStringList m_baseline;              // formState() as last loaded, cleared for a new contract or saved
    int m_shownIndex = -1;               // the Combo7 entry whose contract the fields show

    std::array<QLineEdit *, kFieldCount> m_text{};
    std::array<QComboBox *, 7> m_combo{}; // Combo1 .. Combo7 at 0 .. 6
    QDateEdit *m_start = nullptr;
    QDateEdit *m_end = nullptr;
    QPushButton *m_exit = nullptr;   // Command1
    QPushButton *m_save = nullptr;   // Command2
    QPushButton *m_toggle = nullptr; // Command4
};

} // namespace operations
