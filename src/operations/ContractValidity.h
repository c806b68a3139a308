#pragma once
// Validity class of a master contract from its end date and today's date, with its colour.
// Shared by the operations entry and the projects-under-management list.
#include <QDate>
#include <QRgb>
#include <QString>

namespace operations {

struct Validity {
    QString text;  // "已到期", "3个月内到期" or "未到期"
    QRgb color;    // background colour of the field or cell
};

// Calendar-month boundaries from today to the end date decide; days are ignored.
Validity ContractValidity(const QDate &endDate, const QDate &today = QDate::currentDate());

// The colour that belongs to one of the three texts; 0 for any other text.
QRgb validityColor(const QString &text);

} // namespace operations
