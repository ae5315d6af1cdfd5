#pragma once
// "Import Paradox Data": the progress window shown while the rows are read and written,
// with Cancel. Cancelling writes nothing.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace rw::paradox {

struct ImportProgress;

class ImportProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ImportProgressDialog(QWidget* parent = nullptr);

    // Shows where the import is; lets pending events through so that Cancel can act.
    // False once the user has cancelled.
    bool step(const ImportProgress& progress);
    bool cancelled() const { return m_cancelled; }

    void onCancelClicked(); // btnCancelClick

protected:
    // Escape and closing the window cancel; the window itself stays until the import ends.
    void reject() override;

private:
    bool m_cancelled = false;
    QLabel* m_tableLabel;
    QLabel* m_rowsLabel;
    QProgressBar* m_progressBar;
    QPushButton* m_cancelButton;
};

} // namespace rw::paradox
