#pragma once
// The window that decides which charge items belong to which of the seven charge-item sets.
#include "editors/ChargeItemSetStore.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;

namespace editors {

class ChargeItemSetEditor : public QDialog {
    Q_OBJECT
public:
    explicit ChargeItemSetEditor(QWidget *parent = nullptr);

    // The window's procedures (the load and the buttons run them; tests may too).
    void LoadChargeItems();
    void LoadSetMembers(const QString &setName);
    void AddSetMember(const QString &setName, const QString &code, const QString &name);

private:
    void buildControls();
    void load();
    void chooseSet();
    void selectAll(QCheckBox *box, QListWidget *list);
    void add();
    void remove();

    ChargeItemSetStore m_store;
    QComboBox *m_sets = nullptr;
    QCheckBox *m_allMembers = nullptr;
    QListWidget *m_members = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_exit = nullptr;
    QCheckBox *m_allItems = nullptr;
    QListWidget *m_items = nullptr;
    bool m_choseSinceActivation = false;
};

} // namespace editors
