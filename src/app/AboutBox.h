#pragma once
// The About box: product name, version, system name and the data open, scrolling
// through a panel.
#include <QDialog>

class QLabel;
class QPushButton;
namespace rw {
class ScrollingText;
}

namespace rw {

// Form name: TfrmAboutBox.
class AboutBox : public QDialog
{
    Q_OBJECT
public:
    // workingFolder: the main window's defaultdirectory; the version is read from
    // "progconf.db" there, once, now.
    explicit AboutBox(const QString& workingFolder, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* logo() const { return m_logo; }
    rw::ScrollingText* aboutText() const { return m_aboutText; }
    QLabel* versionLabel() const { return m_versionLabel; }
    QPushButton* okButton() const { return m_okButton; }

    void onOkClicked(); // AboutOKButtonClick

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void runCreateSteps(const QString& workingFolder); // FormCreate
    void runShowSteps(); // FormShow
    QLabel* m_titleLabel = nullptr;
    QLabel* m_logo = nullptr;
    QLabel* m_bandPicture = nullptr;
    QLabel* m_largeLogo = nullptr;
    rw::ScrollingText* m_aboutText = nullptr;
    QLabel* m_versionLabel = nullptr;
    QPushButton* m_okButton = nullptr;
    QString m_workingFolder; // the data it names is read each time the box shows
};

} // namespace rw
