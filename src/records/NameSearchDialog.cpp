#include "records/NameSearchDialog.h"

#include "database/DataModule.h"
#include "platform/MessageService.h"
#include "ui_NameSearchDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace rw {

NameSearchDialog::NameSearchDialog(DataModule* data, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_data(data)
{
    Ui::NameSearchDialog ui;
    ui.setupUi(this);
    m_searchPersonnelCheck = ui.nscb;
    m_firstNameEdit = ui.EditSearchFirstName;
    m_surnameEdit = ui.EditSearchSurname;
    m_okButton = ui.btnSearchOK;
    m_cancelButton = ui.btnSearchCancel;
    // The desktop's own button box puts OK and Cancel in the order its dialogs use.
    ui.searchButtons->addButton(m_okButton, QDialogButtonBox::AcceptRole);
    ui.searchButtons->addButton(m_cancelButton, QDialogButtonBox::RejectRole);

    connect(m_okButton, &QPushButton::clicked, this, &NameSearchDialog::onOkClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &NameSearchDialog::onCancelClicked);
}

void NameSearchDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (QWidget* owner = parentWidget()) {
        const QWidget* top = owner->window();
        move(top->geometry().center() - rect().center());
    }
    m_firstNameEdit->setFocus(Qt::OtherFocusReason);
}

void NameSearchDialog::onOkClicked()
{
    // A surname of spaces only still searches; only a box with nothing in it is refused.
    if (m_surnameEdit->text().isEmpty()) {
        rw::Messages::warning(QStringLiteral("Please enter a surname or part thereof"));
        m_surnameEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    rw::Table* target = m_searchPersonnelCheck->isChecked() ? m_data->personnelTable() : m_data->customerTable();
    // The texts go to the engine as bound values, exactly as typed.
    const QVariantList keys{m_surnameEdit->text(), m_firstNameEdit->text()};
    try {
        target->findNearest(keys);
    } catch (...) {
        // The dialog ends as after a search; the engine's text goes to the general display.
        accept();
        throw;
    }
    accept();
}

void NameSearchDialog::onCancelClicked()
{
    reject();
}

} // namespace rw
