#pragma once
// "Data Check": the progress window shown while the start-up table check runs.
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace rw {

// Form name: TFormStatus.
class DataCheckWindow : public QDialog
{
    Q_OBJECT
public:
    explicit DataCheckWindow(QWidget* parent = nullptr);

    // The cancel mark: -1 once the user has cancelled, else 0.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    QLabel* iconLabel;
    QLabel* titleLabel;
    QFrame* mainFrame;
    QLabel* tablesCaption;
    QLabel* tablesLabel;
    QLabel* currentCaption;
    QLabel* currentLabel;
    QLabel* operationCaption;
    QLabel* operationLabel;
    QLabel* actionCaption;
    QLabel* actionLabel;
    QFrame* progressShape;
    QPushButton* cancelButton;

    void onCancelClicked(); // BitBtnCancelClick

protected:
    // Escape and closing the window cancel the check; the window itself stays until
    // the check ends.
    void reject() override;

private:
    int m_tag = 0;
};

// The window while the check runs; nullptr otherwise.
extern DataCheckWindow* activeDataCheckWindow;

} // namespace rw
