#include "records/NameSearchDialog.h"

#include "database/DataModule.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace rw {

namespace {
QLabel* boldLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setBuddy(buddy);
    return label;
}
} // namespace

NameSearchDialog::NameSearchDialog(DataModule* data, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_data(data)
{
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(QStringLiteral("Name Search"));
    setModal(true);

    m_searchPersonnelCheck = new QCheckBox(this);
    m_searchPersonnelCheck->setObjectName(QStringLiteral("nscb"));
    m_searchPersonnelCheck->setAccessibleName(QStringLiteral("Search employees"));
    m_searchPersonnelCheck->setChecked(true);
    m_searchPersonnelCheck->hide();

    m_firstNameEdit = new QLineEdit(this);
    m_firstNameEdit->setObjectName(QStringLiteral("EditSearchFirstName"));
    m_firstNameEdit->setToolTip(QStringLiteral("enter a first name"));
    m_firstNameEdit->setAccessibleName(QStringLiteral("First Name"));
    m_surnameEdit = new QLineEdit(this);
    m_surnameEdit->setObjectName(QStringLiteral("EditSearchSurname"));
    m_surnameEdit->setToolTip(QStringLiteral("enter a surname"));
    m_surnameEdit->setAccessibleName(QStringLiteral("Surname"));
    for (QLineEdit* e : {m_firstNameEdit, m_surnameEdit})
        e->setMinimumWidth(200);

    m_okButton = new QPushButton(QStringLiteral("&OK"), this);
    m_okButton->setObjectName(QStringLiteral("btnSearchOK"));
    m_okButton->setToolTip(QStringLiteral("search now"));
    m_okButton->setDefault(true);
    m_okButton->setAutoDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("btnSearchCancel"));
    m_cancelButton->setToolTip(QStringLiteral("cancel search"));
    m_cancelButton->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(boldLabel(QStringLiteral("&First Name"), m_firstNameEdit, this), 0, 0);
    grid->addWidget(m_firstNameEdit, 0, 1);
    grid->addWidget(boldLabel(QStringLiteral("&Surname"), m_surnameEdit, this), 1, 0);
    grid->addWidget(m_surnameEdit, 1, 1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_okButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancelButton, QDialogButtonBox::RejectRole);

    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addWidget(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize); // a fixed frame: the dialog cannot be resized

    setTabOrder(m_firstNameEdit, m_surnameEdit);
    setTabOrder(m_surnameEdit, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);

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
