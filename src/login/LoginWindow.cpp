/*
 * Builds the frameless login dialog, with its controls at fixed twip positions, and drives a
 * login. start either takes a launch hand-off or leaves the window for a typed login. login runs
 * the LoginService checks and fills the post list; takePost writes the chosen post to loginState
 * and hands over to the main window. The window goes away only through closeLogin, which sets
 * m_closing; otherwise reject and closeEvent turn Esc and outside closes into Cancel, which ends
 * the program. In switch mode (m_mode not empty) the main window is not opened again.
 */
#include "login/LoginWindow.h"

#include "db/Connection.h"
#include "login/ConnectionDialog.h"
#include "login/Credentials.h"
#include "login/LaunchHandoff.h"
#include "login/LoginArt.h"
#include "login/ProgramEnd.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Twips.h"
#include "OpsVersion.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>


namespace login {

namespace {
// Empty until setMainWindowOpener runs; openMainWindow then does nothing.
std::function<void()> g_opener;
// The QPointer turns null when the window is destroyed, so current() cannot return a deleted
// window; the newest constructed window replaces any earlier one.
QPointer<LoginWindow> g_current;

QString programName()
{
    // Used as the title of database error messages: the executable's file name without its last
    // suffix, or the application name when that is empty.
    const QString n = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return n.isEmpty() ? QCoreApplication::applicationName() : n;
}

const QString kTitle = QStringLiteral("系统提示");
} // namespace

void setMainWindowOpener(std::function<void()> opener)
{
    g_opener = std::move(opener);
}

LoginWindow::LoginWindow(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("运营管理"));
    setFixedSize(ui::twips(5115), ui::twips(3420));
    // The background is drawn once for size(), so it must follow setFixedSize; the fixed size
    // keeps the picture matching the window.
    m_background = loginBackground(size());
    setCursor(loginCursor());

    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("TxtUser"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    for (QLineEdit *e : {m_user, m_password}) {
        e->setFrame(false);
        e->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; lineedit-password-character: 42; }"));
        // The filter gives both boxes select-all when focus moves in, and makes Enter move on to
        // the next control.
        e->installEventFilter(this);
    }
    m_user->setGeometry(ui::twipsRect(2070, 1050, 1755, 254));
    m_password->setGeometry(ui::twipsRect(2070, 1440, 1755, 254));

    const QString buttonStyle = QStringLiteral(
        "QPushButton { border: none; padding: 0; background: transparent; }"
        "QPushButton:focus { border: 1px dotted #1c5496; }");
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setGeometry(ui::twipsRect(2130, 1860, 746, 300));
    // Each picture is drawn for the button's size, so setGeometry must come before it; setIconSize
    // below makes the picture fill the whole button.
    m_ok->setIcon(loginButtonPicture(QStringLiteral("登 录"), m_ok->size(), true));
    m_ok->setAccessibleName(QStringLiteral("登录"));
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setGeometry(ui::twipsRect(3060, 1860, 746, 300));
    m_cancel->setIcon(loginButtonPicture(QStringLiteral("取 消"), m_cancel->size(), false));
    m_cancel->setAccessibleName(QStringLiteral("取消"));
    for (QPushButton *b : {m_ok, m_cancel}) {
        b->setIconSize(b->size());
        b->setStyleSheet(buttonStyle);
        b->setCursor(Qt::PointingHandCursor);
    }

    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("Label1"));
    m_version->setGeometry(ui::twipsRect(4260, 600, 750, 300));
    m_version->setStyleSheet(QStringLiteral("color: blue;"));
    // set here rather than at the end of the load: a window opened for a switch shows it too
    m_version->setText(QStringLiteral("V") + QString::number(OPS_VERSION_MAJOR) + QLatin1Char('.')
                       + QString::number(OPS_VERSION_MINOR) + QStringLiteral("版"));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setGeometry(ui::twipsRect(2070, 1800, 2895, 930));
    // The filter makes Enter on the list take the selected post.
    m_list->installEventFilter(this);
    // The list and its label stay hidden until showPostList has more than one post to offer.
    m_list->hide();

    m_choose = new QLabel(QStringLiteral("请您选择要登录的岗位"), this);
    m_choose->setObjectName(QStringLiteral("Label2"));
    m_choose->setGeometry(ui::twipsRect(990, 1785, 1020, 510));
    m_choose->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_choose->setWordWrap(true);
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSize(9);
    m_choose->setFont(f);
    m_choose->setStyleSheet(QStringLiteral("color: rgb(128, 0, 0);"));
    m_choose->hide();

    setTabOrder(m_user, m_password);
    setTabOrder(m_password, m_ok);
    setTabOrder(m_ok, m_cancel);
    // The list is last in the tab order and can only take focus while it is shown.
    setTabOrder(m_cancel, m_list);
    m_user->setFocus();

    connect(m_ok, &QPushButton::clicked, this, ui::guarded([this] { login(); }));
    connect(m_cancel, &QPushButton::clicked, this, ui::guarded([this] { cancel(); }));
    connect(m_list, &QListWidget::itemDoubleClicked, this, ui::guarded([this] { takePost(); }));

    g_current = this;
}

LoginWindow::~LoginWindow() = default;

LoginWindow *LoginWindow::current()
{
    return g_current.data();
}

bool LoginWindow::start(const QString &commandLine)
{
    // Returns false only when a hand-off was taken; an empty command line, or any refusal or
    // failure of the hand-off, leaves the window up for a typed login.
    if (!commandLine.isEmpty() && takeHandoff(commandLine))
        return false;
    return true;
}

bool LoginWindow::takeHandoff(const QString &commandLine)
{
    const HandoffParse p = parseLaunchHandoff(commandLine);
    // A command line that does not parse is reported, and the typed login follows.
    if (!p.valid) {
        ui::dialogs().message(p.error + QStringLiteral("\r\n请用工号和密码登录。"), kTitle, ui::Icon::Information);
        return false;
    }
    const LaunchHandoff &h = p.handoff;
    // A hand-off naming the super-user marker is refused before any connection is made.
    if (trimBlanks(h.state.EmployeeNo) == superUserMarker()) {
        ui::dialogs().message(QStringLiteral("启动参数不能以超级用户登录。\r\n请用工号和密码登录。"), kTitle,
                              ui::Icon::Information);
        return false;
    }
    // Connects with the connection data carried in the hand-off; when that fails, the typed login
    // follows.
    if (!db::ConnectToDatabase(h.connectionString, h.thirdField))
        return false;
    // the hand-off's login is taken only for an employee who really holds that post now
    bool holds = false;
    try {
        holds = LoginService::holdsPost(h.state);
    } catch (const db::DbError &e) {
        ui::dialogs().message(QString::number(e.number()) + QLatin1Char(' ') + e.description(), programName(),
                              ui::Icon::Information);
        return false;
    }
    if (!holds) {
        ui::dialogs().message(QStringLiteral("启动参数中的员工“") + h.state.EmployeeNo
                                  + QStringLiteral("”不在职或不在所给的部门岗位上。\r\n请用工号和密码登录。"),
                              kTitle, ui::Icon::Information);
        return false;
    }
    // loginState is set before the opener runs, so the new login is in place while the main window
    // opens; the login window closes only afterwards.
    loginState() = h.state;
    openMainWindow();
    closeLogin();
    return true;
}

void LoginWindow::prepareSwitch()
{
    hidePostList();
    m_mode = QStringLiteral("切换");
    // The user box keeps its text; only the password is emptied.
    m_password->clear();
}

void LoginWindow::login()
{
    const QString user = m_user->text();
    const QString password = m_password->text();
    // Only empty text is refused; a number or password made only of blanks passes this check.
    if (user.isEmpty()) {
        ui::dialogs().message(QStringLiteral("用户名不能为空!"), QString(), ui::Icon::Information);
        return;
    }
    if (password.isEmpty()) {
        ui::dialogs().message(QStringLiteral("密码不能为空!"), QString(), ui::Icon::Information);
        return;
    }
    try {
        // The previous login's values are cleared first, so a failed attempt leaves no login set,
        // in switch mode too.
        loginState().clear();
        // a list from an earlier press must not outlive a failed one
        hidePostList();
        m_list->clear();
        m_choices.clear();
        // without settings there is nothing to connect with: say so and offer them, and stay
        if (!ensureConnectionSettings(this))
            return;
        // Empty arguments make it connect with the stored settings. A failed connection ends the
        // program rather than going back to the form.
        if (!db::ConnectToDatabase(QString(), QString())) {
            endProgram();
            return;
        }
        const CredentialResult r = LoginService::check(user, password);
        switch (r.outcome) {
        case CredentialCheck::SuperUser:
            // Only EmployeeNo is set, to the marker; the other nine texts stay empty from clear().
            // On a first login the main window opens while this window stays open, since the main
            // window closes current() when it loads.
            loginState().EmployeeNo = superUserMarker();
            if (!m_mode.isEmpty())
                closeLogin();
            else
                openMainWindow();
            return;
        case CredentialCheck::WrongPassword:
            ui::dialogs().message(QStringLiteral("用户名或密码不正确,请重新输入!"), QString(), ui::Icon::Information);
            return;
        case CredentialCheck::NoPost:
            ui::dialogs().message(QStringLiteral("对不起，您没有岗位，请选择系统管理员"), QString(), ui::Icon::None);
            return;
        case CredentialCheck::Posts:
            break;
        }
        // Only the Posts outcome reaches here, with at least one post.
        showPostList(r.posts);
    } catch (const db::DbError &e) {
        ui::dialogs().message(QString::number(e.number()) + QLatin1Char(' ') + e.description(), programName(),
                              ui::Icon::Information);
    } catch (const std::exception &e) {
        // Any other std::exception is reported under the DbError::Unknown number, with what()
        // decoded as local 8-bit text.
        ui::dialogs().message(QString::number(db::DbError::Unknown) + QLatin1Char(' ') + QString::fromLocal8Bit(e.what()),
                              programName(), ui::Icon::Information);
    }
}

void LoginWindow::showPostList(const QVector<PostChoice> &posts)
{
    // m_choices and the list rows are filled in the same order, so takePost can use the row index
    // as the index into m_choices.
    m_choices = posts;
    for (const PostChoice &c : posts)
        m_list->addItem(c.entryText());
    // A single post is taken at once, without showing the list: row 0 is selected and takePost
    // runs.
    if (m_list->count() == 1) {
        m_list->setCurrentRow(0);
        takePost();
        return;
    }
    m_choose->show();
    m_list->show();
    // The list overlaps the OK and Cancel buttons (they start at 1860 twips, inside the list's
    // 1800 to 2730), so it is raised above them.
    m_list->raise();
    m_list->setFocus();
}

void LoginWindow::hidePostList()
{
    m_choose->hide();
    m_list->hide();
}

void LoginWindow::takePost()
{
    const int row = m_list->currentRow();
    // Nothing selected (-1) or a row beyond the choices is ignored, e.g. Enter on an empty list.
    if (row < 0 || row >= m_choices.size())
        return;
    loginState() = takePostValues(m_choices.at(row));
    // In switch mode the main window is already open, so the window only closes.
    if (m_mode.isEmpty())
        openMainWindow();
    closeLogin();
}

void LoginWindow::cancel()
{
    endProgram();
}

void LoginWindow::openMainWindow()
{
    if (g_opener)
        g_opener();
}

void LoginWindow::closeLogin()
{
    // m_closing must be set before close(); without it closeEvent would treat the close as Cancel
    // and end the program.
    m_closing = true;
    close();
}

void LoginWindow::reject()
{
    // Esc presses the cancel button; the window only goes away through closeLogin
    if (m_closing)
        QDialog::reject();
    else
        m_cancel->click();
}

void LoginWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        // done(Accepted) hides the window, sets the result and ends a running exec. It is skipped
        // when the window is already hidden and accepted, so it does not run a second time.
        if (isVisible() || result() != QDialog::Accepted)
            done(QDialog::Accepted);
        event->accept();
        return;
    }
    // closed from outside (window manager): as Cancel
    event->ignore();
    m_cancel->click();
}

bool LoginWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // the focus moving into the box, not the window becoming active again
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // When the window is activated again, or a popup closes, focus is restored without
        // selecting text, so a box the user is editing keeps its cursor.
        const bool moved = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        if (moved && (watched == m_user || watched == m_password)) {
            auto *edit = static_cast<QLineEdit *>(watched);
            // after the mouse press that gave the focus has placed the cursor
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
            if (watched == m_user)
                hidePostList();
        }
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_user || watched == m_password) {
                // Enter in a box moves on like Tab (user, then password, then OK); returning true
                // keeps the key from going any further.
                focusNextChild();
                return true;
            }
            if (watched == m_list) {
                // Enter on the list takes the current row, as a double-click does.
                ui::guarded([this] { takePost(); })();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LoginWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The background is drawn unscaled from the top-left; the fixed size keeps it covering the
    // whole window.
    p.drawPixmap(0, 0, m_background);
}

void LoginWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QScreen *s = screen()) {
        const QRect r = s->availableGeometry();
        // Centred on the available area of the window's current screen each time it is shown.
        move(r.center() - rect().center());
    }
}

} // namespace login
