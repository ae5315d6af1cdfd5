#include "app/AboutBox.h"

#include "app/Artwork.h"
#include "app/ProgConf.h"
#include "app/ScrollingText.h"
#include "app/WebAddresses.h"
#include "app/WinVerUtils.h"
#include "platform/MessageService.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QWidget* whitePanel(QWidget* parent, const char* name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
    return w;
}
} // namespace

TfrmAboutBox::TfrmAboutBox(const QString& workingFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmAboutBox"));
    setWindowTitle(tr("About Rotawell"));
    setModal(true);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSize(8);
    setFont(f);

    QWidget* top = whitePanel(this, "Panel1");
    top->setFixedHeight(54);
    lblTopLabell = new QLabel(tr("About Rotawell"), top);
    lblTopLabell->setObjectName(QStringLiteral("lblTopLabell"));
    QFont big(QStringLiteral("Liberation Sans"));
    big.setPointSize(16);
    big.setBold(true);
    lblTopLabell->setFont(big);
    lblTopLabell->setStyleSheet(QStringLiteral("color: #1f4e79;"));
    Logo = new QLabel(top);
    Logo->setObjectName(QStringLiteral("Logo"));
    Logo->setAccessibleName(tr("Rotawell logo"));
    Logo->setPixmap(rw::artwork::logo(44));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(14, 4, 10, 4);
    topLayout->addWidget(lblTopLabell);
    topLayout->addStretch(1);
    topLayout->addWidget(Logo);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(tr("Rotawell artwork"));
    Image1->setPixmap(rw::artwork::band(QSize(425, 4)));
    Image1->setScaledContents(true);
    Image1->setFixedHeight(4);

    Image3 = new QLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setAccessibleName(tr("Rotawell logo"));
    Image3->setPixmap(rw::artwork::logo(96));
    Image3->setAlignment(Qt::AlignCenter);

    aboutscroll = new rw::ScrollingText(this);
    aboutscroll->setObjectName(QStringLiteral("aboutscroll"));
    aboutscroll->setAccessibleName(tr("About Rotawell"));
    aboutscroll->setFixedSize(344, 94);

    Version = new QLabel(QStringLiteral("1.01.01"), this);
    Version->setObjectName(QStringLiteral("Version"));
    Version->hide();

    QWidget* bottom = whitePanel(this, "Panel2");
    AboutOKButton = new QPushButton(tr("&CLOSE"), bottom);
    AboutOKButton->setObjectName(QStringLiteral("AboutOKButton"));
    AboutOKButton->setToolTip(tr("close about box"));
    AboutOKButton->setDefault(true);
    AboutOKButton->setMinimumWidth(90);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(10, 8, 10, 8);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(AboutOKButton);
    bottomLayout->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(Image1);
    layout->addSpacing(12);
    layout->addWidget(Image3);
    layout->addSpacing(10);
    layout->addWidget(aboutscroll, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addWidget(bottom);
    setFixedSize(425, 354);

    connect(AboutOKButton, &QPushButton::clicked, this, &TfrmAboutBox::AboutOKButtonClick);
    FormCreate(workingFolder);
}

void TfrmAboutBox::FormCreate(const QString& workingFolder)
{
    const QString path = QDir(workingFolder.trimmed()).filePath(QStringLiteral("progconf.db"));
    const rw::progconf::VersionRead read = rw::progconf::readVersion(path);
    switch (read.result) {
    case rw::progconf::ReadResult::Missing:
        rw::Messages::error(tr("Configuration file cannot be found in current directory!"));
        break;
    case rw::progconf::ReadResult::Unreadable:
        Version->setText(QStringLiteral("unknown"));
        break;
    case rw::progconf::ReadResult::Ok:
        Version->setText(read.text);
        break;
    }
}

void TfrmAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmAboutBox::FormShow()
{
    aboutscroll->clear();
    aboutscroll->addLine(QStringLiteral("Rotawell"));
    aboutscroll->addLine(QStringLiteral(" "));
    aboutscroll->addLine(QStringLiteral("version: ") + Version->text());
    aboutscroll->addLine(QStringLiteral("running on ") + WinVerUtils::versionName(WinVerUtils::currentVersionCode()));
    aboutscroll->addLine(QStringLiteral(" "));
    aboutscroll->addLine(QStringLiteral("please visit ") + rw::web::makerDisplayAddress());
    aboutscroll->addLine(QStringLiteral("for more information or other titles."));
    aboutscroll->start();
}

void TfrmAboutBox::AboutOKButtonClick()
{
    aboutscroll->stop();
    accept();
}

void TfrmAboutBox::hideEvent(QHideEvent* event)
{
    // Closed by Escape as well as by the button: the text stops either way.
    aboutscroll->stop();
    QDialog::hideEvent(event);
}
