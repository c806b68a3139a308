/*
 * Builds and reads the cut-off pickers. addCutOffPickers places a yyyy date edit and a combo of
 * the months "01" to "12" beside their labels. value() turns the pickers into a CutOff, and show()
 * puts a CutOff back into them.
 */
#include "reports/receivables/CutOffPickers.h"

#include "reports/frame/ReportFrame.h"
#include "ui/Twips.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>

namespace reports {

CutOff CutOffPickers::value() const
{
    return {year->date().year(), month->currentText()};
}

void CutOffPickers::show(const CutOff &cut)
{
    year->setDate(QDate(cut.year, 1, 1));
    // findText gives -1 for a month that is not in the list, and that leaves the combo with no
    // selection.
    month->setCurrentIndex(month->findText(cut.month));
}

CutOffPickers addCutOffPickers(QWidget *panel, const char *caption)
{
    const QDate today = QDate::currentDate();
    CutOffPickers p;
    panelLabel(panel, "Label2_0", caption, ui::twipsRect(60, 180, 1260, 255));
    p.year = new QDateEdit(today, panel);
    p.year->setObjectName(QStringLiteral("DTPicker1"));
    p.year->setDisplayFormat(QStringLiteral("yyyy"));
    p.year->setGeometry(ui::twipsRect(1320, 120, 1080, 330));
    panelLabel(panel, "Label2_2", "年", ui::twipsRect(2460, 180, 240, 255));
    p.month = new QComboBox(panel);
    p.month->setObjectName(QStringLiteral("Combo1"));
    // The months are zero-padded to two digits so the texts match CutOff.month; e.g. 5 gives "05".
    for (int m = 1; m <= 12; ++m)
        p.month->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    // Today's month picks its own entry; e.g. May is index 4, which is "05".
    p.month->setCurrentIndex(today.month() - 1);
    p.month->setGeometry(ui::twipsRect(2760, 120, 840, 330));
    panelLabel(panel, "Label2_3", "月", ui::twipsRect(3660, 180, 240, 255));
    return p;
}

} // namespace reports
