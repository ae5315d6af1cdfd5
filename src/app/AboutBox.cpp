/*
 * Builds the about dialog from its designer form. At construction it fills the version label once
 * from the working folder's configuration file. On each show it rebuilds the scrolling text from
 * that label, the system's name and a description of the data folder. The text stops when OK is
 * pressed and again whenever the dialog hides.
 */
#include "app/AboutBox.h"

#include "app/Artwork.h"
#include "app/ProgConf.h"
#include "app/ScrollingText.h"
#include "app/WebAddresses.h"
#include "app/SystemNames.h"
#include "database/Database.h"
#include "database/Shared.h"
#include "platform/MessageService.h"
#include "ui_AboutBox.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace rw {

AboutBox::AboutBox(const QString& workingFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    // The generated form is a local: only the widget pointers copied out below outlive the
    // constructor, and setupUi makes the dialog own the widgets.
    Ui::AboutBox ui;
    ui.setupUi(this);
    m_titleLabel = ui.lblTopLabell;
    m_logo = ui.Logo;
    m_bandPicture = ui.Image1;
    m_largeLogo = ui.Image3;
    m_aboutText = ui.aboutscroll;
    m_versionLabel = ui.Version;
    m_okButton = ui.AboutOKButton;
    // The artwork is drawn by the program at the size each place shows it.
    m_logo->setPixmap(rw::artwork::logo(44));
    m_bandPicture->setPixmap(rw::artwork::band(QSize(425, 4)));
    m_largeLogo->setPixmap(rw::artwork::logo(96));

    connect(m_okButton, &QPushButton::clicked, this, &AboutBox::onOkClicked);
    // Kept trimmed for runShowSteps, which describes this folder's data on every show.
    m_workingFolder = workingFolder.trimmed();
    // Runs after the widgets exist, since it writes into the version label.
    runCreateSteps(workingFolder);
}

void AboutBox::runCreateSteps(const QString& workingFolder)
{
    const QString path = QDir(workingFolder.trimmed()).filePath(QStringLiteral("progconf.db"));
    const rw::progconf::VersionRead read = rw::progconf::readVersion(path);
    switch (read.result) {
    // A missing file only raises a message; the version label keeps the text the form gave it.
    case rw::progconf::ReadResult::Missing:
        rw::Messages::error(tr("Configuration file cannot be found in current directory!"));
        break;
    // A file that exists but yields no version shows the word unknown, with no message.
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
    // Clearing first keeps lines from piling up when the same box is shown again.
    m_aboutText->clear();
    m_aboutText->addLine(QStringLiteral("Rotawell"));
    m_aboutText->addLine(QStringLiteral(" "));
    // The version comes from the label set at construction, not from a fresh read of the file.
    m_aboutText->addLine(QStringLiteral("version: ") + m_versionLabel->text());
    m_aboutText->addLine(QStringLiteral("running on ") + rw::systemnames::versionName(rw::systemnames::currentVersionCode()));
    m_aboutText->addLine(QStringLiteral("data: ") + Database::describe(dataFolderOf(m_workingFolder)));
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
