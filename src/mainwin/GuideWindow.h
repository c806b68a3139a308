#pragma once
// frm使用说明: the user guide (Markdown with its pictures) inside the program, opened from 帮助 → 使用说明.
#include <QWidget>

class QTextBrowser;

namespace mainwin {

class GuideWindow : public QWidget {
    Q_OBJECT
public:
    explicit GuideWindow(QWidget *parent = nullptr);

    // The guide beside the program in the build tree (doc/guide.md) or where the package puts it
    // (../share/doc/ops-client/guide.md); empty when neither exists.
    static QString locateGuide(const QString &programDir);
    QTextBrowser *browser() const { return m_browser; }
    // A size to read at, within the main window's work area when that is smaller: the work area
    // gives a child the size it hints.
    QSize sizeHint() const override;

private:
    void closeWindow();
    QTextBrowser *m_browser;
};

} // namespace mainwin
