/*
 * Builds the About box in code: the program icon on the left; product, version, description, log
 * path and notice stacked on the right; OK and a system-information button below. The dialog
 * deletes itself when closed and centres on the main window each time it is shown.
 */
#include "mainwin/AboutDialog.h"

#include "mainwin/MainArt.h"
#include "mainwin/SharedProcedures.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/SupportLog.h"

#include "OpsVersion.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

namespace mainwin {

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于 项目运营管理"));
    // Because of this, a caller must not use the dialog pointer once the dialog has closed.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *icon = new QLabel(this);
    icon->setPixmap(makeProgramIcon().pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    auto *product = new QLabel(QStringLiteral("<b>项目运营管理</b>"), this);
    product->setObjectName(QStringLiteral("lblTitle"));
    QFont f = product->font();
    // The title is four points larger than the label's default font.
    f.setPointSize(f.pointSize() + 4);
    product->setFont(f);
    auto *ver = new QLabel(QStringLiteral("版本 ") + QStringLiteral(OPS_VERSION), this);
    ver->setObjectName(QStringLiteral("lblVersion"));
    auto *desc = new QLabel(QStringLiteral("物业管理处的项目资料、经营台账与应收未收款报表。"), this);
    desc->setObjectName(QStringLiteral("lblDescription"));
    desc->setWordWrap(true);
    auto *notice = new QLabel(QStringLiteral("本软件供公司运营部内部使用。未经许可，不得复制、转让或对外提供本软件及其数据。"),
                              this);
    notice->setObjectName(QStringLiteral("lblDisclaimer"));
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("color: #555;"));

    // what support asks for first: where the program wrote down what went wrong
    auto *log = new QLabel(QStringLiteral("日志文件：") + QDir::toNativeSeparators(ui::supportLogPath()), this);
    log->setObjectName(QStringLiteral("lblLogFile"));
    log->setWordWrap(true);
    // The path can be selected with the mouse and copied, but not edited.
    log->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto *sys = new QPushButton(QStringLiteral("系统信息(&S)..."), this);
    sys->setObjectName(QStringLiteral("cmdSysInfo"));
    // Closing also deletes the dialog, through WA_DeleteOnClose.
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    // The text is built at each click, so it describes the machine the program is running on at
    // that moment.
    connect(sys, &QPushButton::clicked, this, ui::guarded([] {
                ui::dialogs().message(systemInformation(), QStringLiteral("系统信息"), ui::Icon::Information);
            }));

    auto *texts = new QVBoxLayout;
    texts->addWidget(product);
    texts->addWidget(ver);
    texts->addSpacing(6);
    texts->addWidget(desc);
    texts->addSpacing(6);
    texts->addWidget(log);
    texts->addWidget(notice);
    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    // Stretch factor 1 gives the text column all the width the icon does not use.
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    // The stretch pushes both buttons to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(sys);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // as tall as its texts need at this width: no blank band between them
    resize(460, layout->totalHeightForWidth(460));
}

QString AboutDialog::systemInformation()
{
    // Four lines joined by \n: system name, kernel type and version, CPU architecture and host
    // name.
    return QStringLiteral("操作系统：") + QSysInfo::prettyProductName() + QStringLiteral("\n内核：")
        + QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion() + QStringLiteral("\n处理器架构：")
        + QSysInfo::currentCpuArchitecture() + QStringLiteral("\n计算机名：") + QSysInfo::machineHostName();
}

void AboutDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centring runs after the base showEvent.
    CentreOnMainWindow(this);
}

} // namespace mainwin
