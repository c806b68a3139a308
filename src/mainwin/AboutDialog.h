#pragma once
// frmAbout: product and version, the owner's notices, and a button that shows the system information.
#include <QDialog>

namespace mainwin {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
    // What the system-information button shows.
    static QString systemInformation();

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace mainwin
