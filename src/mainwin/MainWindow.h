#pragma once
// MDIForm1: the main window. A maximised frame with the banner, the menus that open every other window,
// the background picture MDI.BMP, the close question and the switch of employee.
#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QVector>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace mainwin {

class BannerBox;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and runs its load: the special-audit right, then the login window is closed.
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Shows the window maximised and brings it to the front.
    void showAndRaise();

    QMdiArea *mdiArea() const { return m_mdi; }
    BannerBox *banner() const { return m_banner; }

    // Runs the action of a menu item (as a click on it does).
    void runMenuItem(const QString &name);

    // The background picture file: locateBackgroundFile() for the program's folder unless set otherwise.
    QString backgroundFile() const;
    // MDI.BMP in programDir (the build tree), else in programDir/../share/ops-client (an installed client);
    // the first path when neither exists.
    static QString locateBackgroundFile(const QString &programDir);
    void setBackgroundFile(const QString &path) { m_backgroundFile = path; }
    // Rebuilds the background from the picture file at the size of the client area.
    void PaintBackground();
    // The background as last built (the blank image when the file could not be drawn).
    const QImage &backgroundImage() const { return m_background; }

    // Menu permissions of a post: disables every menu item except the always-open ones, then enables or
    // disables the items the post's permission rows name. Not applied at load. Errors are shown.
    void 权限设置(const QString &memo);

    // Closes the child windows and shows the login window in switch mode.
    void switchEmployee();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Action { None, Modal, NotModal, Exit, Switch, About, Contact };
    struct MenuControl {
        QString name;
        QAction *action;   // a level 1 menu: its menu action
    };

    void buildMenus();
    void load();
    void openWindow(const QString &item, bool modal);
    // Shrinks a child window that is larger than the client area to fit it (down to its minimum size)
    // and moves it inside.
    void fitIntoClientArea(QMdiSubWindow *sub);
    bool closeChildWindows();
    void showAbout();
    QAction *findMenuControl(const QString &name) const;

    QMdiArea *m_mdi;
    BannerBox *m_banner;
    QVector<MenuControl> m_controls;
    QHash<QString, Action> m_actions;
    QHash<QString, QPointer<QMdiSubWindow>> m_open;
    QPointer<QWidget> m_about;
    QString m_backgroundFile;
    QImage m_background;
    bool m_ending = false;
};

} // namespace mainwin
