#pragma once
#include <QStatusBar>

class QLabel;
class QTimer;

namespace ui {

// The status bar of every child window: "操作员", name, "部门", department, "岗位", post,
// then a date panel and a time panel that keep themselves current.
class OperatorStatusBar : public QStatusBar {
    Q_OBJECT
public:
    OperatorStatusBar(const QString &employeeName, const QString &deptName, const QString &postName,
                      QWidget *parent = nullptr);
    // Panel texts, numbered from 1 as the panels are.
    QString panelText(int panel) const;

private:
    void tick();
    QList<QLabel *> m_panels;
    QTimer *m_timer;
};

} // namespace ui
