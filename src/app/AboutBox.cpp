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
    m_lblTopLabell = new QLabel(tr("About Rotawell"), top);
    m_lblTopLabell->setObjectName(QStringLiteral("lblTopLabell"));
    QFont big(QStringLiteral("Liberation Sans"));
    big.setPointSize(16);
    big.setBold(true);
    m_lblTopLabell->setFont(big);
    m_lblTopLabell->setStyleSheet(QStringLiteral("color: #1f4e79;"));
    m_Logo = new QLabel(top);
    m_Logo->setObjectName(QStringLiteral("Logo"));
    m_Logo->setAccessibleName(tr("Rotawell logo"));
    m_Logo->setPixmap(rw::artwork::logo(44));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(14, 4, 10, 4);
    topLayout->addWidget(m_lblTopLabell);
    topLayout->addStretch(1);
    topLayout->addWidget(m_Logo);

    m_Image1 = new QLabel(this);
    m_Image1->setObjectName(QStringLiteral("Image1"));
    m_Image1->setAccessibleName(tr("Rotawell artwork"));
    m_Image1->setPixmap(rw::artwork::band(QSize(425, 4)));
    m_Image1->setScaledContents(true);
    m_Image1->setFixedHeight(4);

    m_Image3 = new QLabel(this);
    m_Image3->setObjectName(QStringLiteral("Image3"));
    m_Image3->setAccessibleName(tr("Rotawell logo"));
    m_Image3->setPixmap(rw::artwork::logo(96));
    m_Image3->setAlignment(Qt::AlignCenter);

    m_aboutscroll = new rw::ScrollingText(this);
    m_aboutscroll->setObjectName(QStringLiteral("aboutscroll"));
    m_aboutscroll->setAccessibleName(tr("About Rotawell"));
    m_aboutscroll->setFixedSize(344, 94);

    m_Version = new QLabel(QStringLiteral("1.01.01"), this);
    m_Version->setObjectName(QStringLiteral("Version"));
    m_Version->hide();

    QWidget* bottom = whitePanel(this, "Panel2");
    m_AboutOKButton = new QPushButton(tr("&CLOSE"), bottom);
    m_AboutOKButton->setObjectName(QStringLiteral("AboutOKButton"));
    m_AboutOKButton->setToolTip(tr("close about box"));
    m_AboutOKButton->setDefault(true);
    m_AboutOKButton->setMinimumWidth(90);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(10, 8, 10, 8);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(m_AboutOKButton);
    bottomLayout->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(m_Image1);
    layout->addSpacing(12);
    layout->addWidget(m_Image3);
    layout->addSpacing(10);
    layout->addWidget(m_aboutscroll, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addWidget(bottom);
    setFixedSize(425, 354);

    connect(m_AboutOKButton, &QPushButton::clicked, this, &TfrmAboutBox::AboutOKButtonClick);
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
        m_Version->setText(QStringLiteral("unknown"));
        break;
    case rw::progconf::ReadResult::Ok:
        m_Version->setText(read.text);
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
    m_aboutscroll->clear();
    m_aboutscroll->addLine(QStringLiteral("Rotawell"));
    m_aboutscroll->addLine(QStringLiteral(" "));
    m_aboutscroll->addLine(QStringLiteral("version: ") + m_Version->text());
    m_aboutscroll->addLine(QStringLiteral("running on ") + WinVerUtils::versionName(WinVerUtils::currentVersionCode()));
    m_aboutscroll->addLine(QStringLiteral(" "));
    m_aboutscroll->addLine(QStringLiteral("please visit ") + rw::web::makerDisplayAddress());
    m_aboutscroll->addLine(QStringLiteral("for more information or other titles."));
    m_aboutscroll->start();
}

void TfrmAboutBox::AboutOKButtonClick()
{
    m_aboutscroll->stop();
    accept();
}

void TfrmAboutBox::hideEvent(QHideEvent* event)
{
    // Closed by Escape as well as by the button: the text stops either way.
    m_aboutscroll->stop();
    QDialog::hideEvent(event);
}
