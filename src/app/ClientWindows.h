#pragma once
// Registers every window of the program under the caption of the menu item that opens it.
#include <QList>

namespace reports { struct ReportDescription; }

void registerClientWindows();
// The items of 统计汇总: one per report, in the list's order, its caption the item and its window what the
// item opens. registerClientWindows() gives it the registry.
void registerReportMenu(const QList<reports::ReportDescription> &reports);
