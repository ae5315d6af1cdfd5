/*
 * Builds the "Data Check" window from its designer form and keeps the form's widgets in public
 * members for the status display to fill. Cancelling only sets the tag to -1 for the running check
 * to read through tag().
 */
#include "dataui/DataCheckWindow.h"

#include "ui_DataCheckWindow.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace rw {

DataCheckWindow* activeDataCheckWindow = nullptr;

DataCheckWindow::DataCheckWindow(QWidget* parent) : QDialog(parent)
{
    // With CustomizeWindowHint and only the title hint, the title bar shows no close or minimise
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::CustomizeWindowHint);
    Ui::DataCheckWindow ui;
    // The form's widgets are children of this dialog, so the pointers copied below stay valid
    // after the local ui is gone.
    ui.setupUi(this);
    iconLabel = ui.ImageIcon;
    titleLabel = ui.LabelTitle;
    mainFrame = ui.BevelMain;
    tablesCaption = ui.LabelTablesT;
    tablesLabel = ui.LabelTables;
    currentCaption = ui.LabelCurrentT;
    currentLabel = ui.LabelCurrent;
    operationCaption = ui.LabelOperationT;
    operationLabel = ui.LabelOperation;
    actionCaption = ui.LabelActionT;
    actionLabel = ui.LabelAction;
    progressShape = ui.ShapeProgress;
    cancelButton = ui.BitBtnCancel;
    connect(cancelButton, &QPushButton::clicked, this, &DataCheckWindow::onCancelClicked);
}

void DataCheckWindow::onCancelClicked() { m_tag = -1; }

// QDialog::reject is not called, so Escape only marks the cancel and the window stays open.
void DataCheckWindow::reject() { onCancelClicked(); }

} // namespace rw
