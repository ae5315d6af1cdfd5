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

    QLabel* lblTopLabell;
    QLabel* Logo;
    QLabel* Image1;
    QLabel* Image3;
    rw::ScrollingText* aboutscroll;
    QLabel* Version;
    QPushButton* AboutOKButton;

    void AboutOKButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormCreate(const QString& workingFolder);
    void FormShow();
};

