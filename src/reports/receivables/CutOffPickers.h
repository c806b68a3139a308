#pragma once
// The cut-off year and month of the reports built on the receivables' rules (receivables, arrears trend,
// payment reminders): DTPicker1 (year) and Combo1 (month) with their labels, at the receivables window's
// places on a report's left panel.
#include "reports/receivables/UnreceivedEngine.h"

class QComboBox;
class QDateEdit;
class QWidget;

namespace reports {

struct CutOffPickers {
    QDateEdit *year = nullptr;
    QComboBox *month = nullptr;

    CutOff value() const;
    void show(const CutOff &cut);
};

// Adds the pickers, set to today's year and month, under the caption given.
CutOffPickers addCutOffPickers(QWidget *panel, const char *caption);

} // namespace reports
