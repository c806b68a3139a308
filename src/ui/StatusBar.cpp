/*
 * Builds an eight-panel status bar of sunken labels: three caption and value pairs for the
 * operator, department and post, then a date panel and a time panel that a one-second timer
 * rewrites. The labels are kept in creation order, so panel n of panelText is label n-1 and the
 * time panel is the last.
 */
#include "ui/StatusBar.h"

#include <QDateTime>
#include <QLabel>
#include <QTimer>

namespace ui {

OperatorStatusBar::OperatorStatusBar(const QString &employeeName, const QString &deptName,
                                     const QString &postName, QWidget *parent)
    : QStatusBar(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("StatusBar1"));
    const QStringList texts{QStringLiteral("操作员"), employeeName, QStringLiteral("部门"), deptName,
                            QStringLiteral("岗位"), postName, QString(), QString()};
    for (int i = 0; i < texts.size(); ++i) {
        auto *l = new QLabel(texts.at(i), this);
        // Objects are named Panel1 to Panel8, matching the 1-based numbers panelText takes.
        l->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setContentsMargins(4, 0, 4, 0);
        // name panels take the spare width; captions, date and time keep their own
        addWidget(l, (i % 2 == 1 && i < 6) ? 1 : 0);
        m_panels << l;
    }
    // Filling date and time once here keeps the last two panels from staying blank for the first
    // second, before the timer first fires.
    tick();
    connect(m_timer, &QTimer::timeout, this, &OperatorStatusBar::tick);
    m_timer->start(1000);
}

QString OperatorStatusBar::panelText(int panel) const
{
    // Any number outside 1 to 8, such as 0 or 9, gives an empty string.
    return panel >= 1 && panel <= m_panels.size() ? m_panels.at(panel - 1)->text() : QString();
}

void OperatorStatusBar::tick()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Indices 6 and 7 are the two panels created with empty text at the end of the constructor.
    m_panels.at(6)->setText(now.date().toString(QStringLiteral("yyyy-MM-dd")));
    m_panels.at(7)->setText(now.time().toString(QStringLiteral("HH:mm:ss")));
}

} // namespace ui
