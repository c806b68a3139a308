#pragma once
#include "ui/Dialogs.h"

class QWidget;

namespace ui {

// The real service: Qt message boxes and a non-native save dialog, parented to the active window.
class QtDialogs : public Dialogs {
public:
    void message(const QString &text, const QString &title, Icon icon) override;
    bool question(const QString &text, const QString &title, Icon icon) override;
    QString saveFileName(const QString &defaultName, const QString &filter, const QString &title) override;
    QString openFileName(const QString &directory, const QString &filter, const QString &title) override;
};

} // namespace ui
