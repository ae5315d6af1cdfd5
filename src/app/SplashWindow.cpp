/*
 * Builds a frameless splash window shaped by its picture and centred on the primary screen, with a
 * thin progress bar near its lower edge. The first time it is shown, it runs the table check
 * passed to the constructor on the working folder's data folder. Any exception the check throws of
 * the caught kinds is logged, shown to the user and turned into a request to end with code 1.
 * Later shows do not repeat the check.
 */
#include "app/SplashWindow.h"

#include "app/Artwork.h"
#include "app/Log.h"
#include "app/Program.h"
#include "database/Shared.h"
#include "dataui/CheckTables.h"
#include "platform/MessageService.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>

namespace rw {

SplashWindow::SplashWindow(TableCheck check, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_check(std::move(check))
{
    setObjectName(QStringLiteral("frmsplash"));
    setWindowTitle(tr("Rotawell"));
    setAttribute(Qt::WA_TranslucentBackground);

    const QPixmap picture = rw::artwork::splash();
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setAccessibleName(tr("Rotawell"));
    image->setPixmap(picture);
    image->setGeometry(QRect(QPoint(0, 0), picture.size()));
    setFixedSize(picture.size());
    // The mask follows the picture's transparent pixels, so only the picture's shape is drawn and
    // takes clicks.
    setMask(picture.mask());

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar->setAccessibleName(tr("Start-up progress"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    // The bar's place depends on setFixedSize above: a 400 by 300 picture puts it at x 16, y 280,
    // 368 wide and 8 high.
    m_progressBar->setGeometry(16, height() - 20, width() - 32, 8);
    m_progressBar->setStyleSheet(QStringLiteral(
        "QProgressBar { border: none; border-radius: 4px; background: #dde3ea; }"
        "QProgressBar::chunk { border-radius: 4px; background: #3a9ad9; }"));

    // With no primary screen, the window keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

void SplashWindow::setProgress(int value)
{
    m_progressBar->setValue(value);
}

void SplashWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // m_checked keeps the check from running again when the window is hidden and shown once more.
    if (!m_checked) {
        m_checked = true;
        runShowSteps();
    }
}

void SplashWindow::runShowSteps()
{
    const QString dataFolder = rw::dataFolderOf(rw::currentWorkingFolder());
    try {
        // An empty check does nothing, and the start goes on.
        if (m_check)
            m_check(dataFolder);
    } catch (const rw::CheckTablesError& e) {
        fail(e.text());
    } catch (const std::exception& e) {
        // Whatever stopped the check ends the program; a mistake of the program's own is
        // noted as one.
        if (!dynamic_cast<const std::runtime_error*>(&e))
            qCCritical(lcApp).noquote() << "programming mistake in the table check:" << e.what();
        // Exceptions of other types are not caught here.
        fail(QString::fromUtf8(e.what()));
    }
}

// The check's own explanation goes below the message, so that the user learns what to
// do (a read-only folder, a file that is no database, ...).
void SplashWindow::fail(const QString& reason)
{
    qCWarning(lcApp).noquote() << "the start-up table check failed:" << reason;
    rw::Messages::error(tr("There was a problem checking tables [RWL:SPLASH]"), reason);
    // This only asks for an end; Startup checks Program::endRequested once show() returns.
    rw::Program::requestEnd(1);
}

} // namespace rw
