#pragma once
// The splash window shown during start-up. Showing it runs the start-up table check
// on the data folder; a failed check ends the program.
#include <QWidget>
#include <functional>

class QProgressBar;

namespace rw {

// Form name: Tfrmsplash.
class SplashWindow : public QWidget
{
    Q_OBJECT
public:
    using TableCheck = std::function<void(const QString& dataFolder)>;
    explicit SplashWindow(TableCheck check, QWidget* parent = nullptr);

    QProgressBar* progressBar() const { return m_progressBar; }

    void setProgress(int value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void runShowSteps(); // FormShow
    void fail(const QString& reason);
    TableCheck m_check;
    bool m_checked = false;
    QProgressBar* m_progressBar = nullptr;
};

} // namespace rw
