#include "app/AboutBox.h"

#include "app/Artwork.h"
#include "app/ProgConf.h"
#include "app/ScrollingText.h"
#include "app/WebAddresses.h"
#include "app/SystemNames.h"
#include "platform/MessageService.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rw {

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

AboutBox::AboutBox(const QString& workingFolder, QWidget* parent)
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
    m_titleLabel = new QLabel(tr("About Rotawell"), top);
    m_titleLabel->setObjectName(QStringLiteral("lblTopLabell"));
    QFont big(QStringLiteral("Liberation Sans"));
    big.setPointSize(16);
    big.setBold(true);
    m_titleLabel->setFont(big);
    m_titleLabel->setStyleSheet(QStringLiteral("color: #1f4e79;"));
    m_logo = new QLabel(top);
    m_logo->setObjectName(QStringLiteral("Logo"));
    m_logo->setAccessibleName(tr("Rotawell logo"));
    m_logo->setPixmap(rw::artwork::logo(44));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(14, 4, 10, 4);
    topLayout->addWidget(m_titleLabel);
    topLayout->addStretch(1);
    topLayout->addWidget(m_logo);

    m_bandPicture = new QLabel(this);
    m_bandPicture->setObjectName(QStringLiteral("Image1"));
    m_bandPicture->setAccessibleName(tr("Rotawell artwork"));
    m_bandPicture->setPixmap(rw::artwork::band(QSize(425, 4)));
    m_bandPicture->setScaledContents(true);
    m_bandPicture->setFixedHeight(4);

    m_largeLogo = new QLabel(this);
    m_largeLogo->setObjectName(QStringLiteral("Image3"));
    m_largeLogo->setAccessibleName(tr("Rotawell logo"));
    m_largeLogo->setPixmap(rw::artwork::logo(96));
    m_largeLogo->setAlignment(Qt::AlignCenter);

    m_aboutText = new rw::ScrollingText(this);
    m_aboutText->setObjectName(QStringLiteral("aboutscroll"));
    m_aboutText->setAccessibleName(tr("About Rotawell"));
    m_aboutText->setFixedSize(344, 94);

    m_versionLabel = new QLabel(QStringLiteral("1.01.01"), this);
    m_versionLabel->setObjectName(QStringLiteral("Version"));
    m_versionLabel->hide();

    QWidget* bottom = whitePanel(this, "Panel2");
    m_okButton = new QPushButton(tr("&CLOSE"), bottom);
    m_okButton->setObjectName(QStringLiteral("AboutOKButton"));
    m_okButton->setToolTip(tr("close about box"));
    m_okButton->setDefault(true);
    m_okButton->setMinimumWidth(90);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(10, 8, 10, 8);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(m_okButton);
    bottomLayout->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(m_bandPicture);
    layout->addSpacing(12);
    layout->addWidget(m_largeLogo);
    layout->addSpacing(10);
    layout->addWidget(m_aboutText, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addWidget(bottom);
    setFixedSize(425, 354);

    connect(m_okButton, &QPushButton::clicked, this, &AboutBox::onOkClicked);
    runCreateSteps(workingFolder);
}

void AboutBox::runCreateSteps(const QString& workingFolder)
{
    const QString path = QDir(workingFolder.trimmed()).filePath(QStringLiteral("progconf.db"));
    const rw::progconf::VersionRead read = rw::progconf::readVersion(path);
    switch (read.result) {
    case rw::progconf::ReadResult::Missing:
        rw::Messages::error(tr("Configuration file cannot be found in current directory!"));
        break;
    case rw::progconf::ReadResult::Unreadable:
        m_versionLabel->setText(QStringLiteral("unknown"));
        break;
    case rw::progconf::ReadResult::Ok:
        m_versionLabel->setText(read.text);
        break;
    }
}

void AboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    runShowSteps();
}

void AboutBox::runShowSteps()
{
    m_aboutText->clear();
    m_aboutText->addLine(QStringLiteral("Rotawell"));
    m_aboutText->addLine(QStringLiteral(" "));
    m_aboutText->addLine(QStringLiteral("version: ") + m_versionLabel->text());
    m_aboutText->addLine(QStringLiteral("running on ") + rw::systemnames::versionName(rw::systemnames::currentVersionCode()));
    m_aboutText->addLine(QStringLiteral(" "));
    m_aboutText->addLine(QStringLiteral("please visit ") + rw::web::makerDisplayAddress());
    m_aboutText->addLine(QStringLiteral("for more information or other titles."));
    m_aboutText->start();
}

void AboutBox::onOkClicked()
{
    m_aboutText->stop();
    accept();
}

void AboutBox::hideEvent(QHideEvent* event)
{
    // Closed by Escape as well as by the button: the text stops either way.
    m_aboutText->stop();
    QDialog::hideEvent(event);
}

} // namespace rw
