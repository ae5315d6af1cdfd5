#pragma once
// "Data Check": the progress window shown while the start-up table check runs.
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace rw {

class TFormStatus : public QDialog
{
    Q_OBJECT
public:
    explicit TFormStatus(QWidget* parent = nullptr);

    // The cancel mark: -1 once the user has cancelled, else 0.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    QLabel* ImageIcon;
    QLabel* LabelTitle;
    QFrame* BevelMain;
    QLabel* LabelTablesT;
    QLabel* LabelTables;
    QLabel* LabelCurrentT;
    QLabel* LabelCurrent;
    QLabel* LabelOperationT;
    QLabel* LabelOperation;
    QLabel* LabelActionT;
    QLabel* LabelAction;
    QFrame* ShapeProgress;
    QPushButton* BitBtnCancel;

    void BitBtnCancelClick();

protected:
    // Escape and closing the window cancel the check; the window itself stays until
    // the check ends.
    void reject() override;

private:
    int m_tag = 0;
};

// The window while the check runs; nullptr otherwise.
extern TFormStatus* FormStatus;

} // namespace rw
