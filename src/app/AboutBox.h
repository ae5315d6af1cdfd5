#pragma once
// The About box: product name, version and system name, scrolling through a panel.
#include <QDialog>

class QLabel;
class QPushButton;
namespace rw {
class ScrollingText;
}

class TfrmAboutBox : public QDialog
{
    Q_OBJECT
public:
    // workingFolder: the main window's defaultdirectory; the version is read from
    // "progconf.db" there, once, now.
    explicit TfrmAboutBox(const QString& workingFolder, QWidget* parent = nullptr);

    QLabel* lblTopLabell() const { return m_lblTopLabell; }
    QLabel* Logo() const { return m_Logo; }
    QLabel* Image1() const { return m_Image1; }
    QLabel* Image3() const { return m_Image3; }
    rw::ScrollingText* aboutscroll() const { return m_aboutscroll; }
    QLabel* Version() const { return m_Version; }
    QPushButton* AboutOKButton() const { return m_AboutOKButton; }

    void AboutOKButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormCreate(const QString& workingFolder);
    void FormShow();
    QLabel* m_lblTopLabell = nullptr;
    QLabel* m_Logo = nullptr;
    QLabel* m_Image1 = nullptr;
    QLabel* m_Image3 = nullptr;
    rw::ScrollingText* m_aboutscroll = nullptr;
    QLabel* m_Version = nullptr;
    QPushButton* m_AboutOKButton = nullptr;
};

