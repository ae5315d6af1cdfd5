#include "records/SearchDialog.h"

#include "database/RTData.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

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

TfrmSearch::TfrmSearch(TRTData* data, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_data(data)
{
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(QStringLiteral("Name Search"));
    setModal(true);

    nscb = new QCheckBox(this);
    nscb->setObjectName(QStringLiteral("nscb"));
    nscb->setAccessibleName(QStringLiteral("Search employees"));
    nscb->setChecked(true);
    nscb->hide();

    EditSearchFirstName = new QLineEdit(this);
    EditSearchFirstName->setObjectName(QStringLiteral("EditSearchFirstName"));
    EditSearchFirstName->setToolTip(QStringLiteral("enter a first name"));
    EditSearchFirstName->setAccessibleName(QStringLiteral("First Name"));
    EditSearchSurname = new QLineEdit(this);
    EditSearchSurname->setObjectName(QStringLiteral("EditSearchSurname"));
    EditSearchSurname->setToolTip(QStringLiteral("enter a surname"));
    EditSearchSurname->setAccessibleName(QStringLiteral("Surname"));
    for (QLineEdit* e : {EditSearchFirstName, EditSearchSurname})
        e->setMinimumWidth(200);

    btnSearchOK = new QPushButton(QStringLiteral("&OK"), this);
    btnSearchOK->setObjectName(QStringLiteral("btnSearchOK"));
    btnSearchOK->setToolTip(QStringLiteral("search now"));
    btnSearchOK->setDefault(true);
    btnSearchOK->setAutoDefault(true);
    btnSearchCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnSearchCancel->setObjectName(QStringLiteral("btnSearchCancel"));
    btnSearchCancel->setToolTip(QStringLiteral("cancel search"));
    btnSearchCancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(boldLabel(QStringLiteral("&First Name"), EditSearchFirstName, this), 0, 0);
    grid->addWidget(EditSearchFirstName, 0, 1);
    grid->addWidget(boldLabel(QStringLiteral("&Surname"), EditSearchSurname, this), 1, 0);
    grid->addWidget(EditSearchSurname, 1, 1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(btnSearchOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(btnSearchCancel, QDialogButtonBox::RejectRole);

    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addWidget(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize); // a fixed frame: the dialog cannot be resized

    setTabOrder(EditSearchFirstName, EditSearchSurname);
    setTabOrder(EditSearchSurname, btnSearchOK);
    setTabOrder(btnSearchOK, btnSearchCancel);

    connect(btnSearchOK, &QPushButton::clicked, this, &TfrmSearch::btnSearchOKClick);
    connect(btnSearchCancel, &QPushButton::clicked, this, &TfrmSearch::btnSearchCancelClick);
}

void TfrmSearch::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (QWidget* owner = parentWidget()) {
        const QWidget* top = owner->window();
        move(top->geometry().center() - rect().center());
    }
    EditSearchFirstName->setFocus(Qt::OtherFocusReason);
}

void TfrmSearch::btnSearchOKClick()
{
    // A surname of spaces only still searches; only a box with nothing in it is refused.
    if (EditSearchSurname->text().isEmpty()) {
        rw::Messages::warning(QStringLiteral("Please enter a surname or part thereof"));
        EditSearchSurname->setFocus(Qt::OtherFocusReason);
        return;
    }
    rw::Table* target = nscb->isChecked() ? m_data->TablePersonal() : m_data->TableCustomer();
    // The texts go to the engine as bound values, exactly as typed.
    const QVariantList keys{EditSearchSurname->text(), EditSearchFirstName->text()};
    try {
        target->findNearest(keys);
    } catch (...) {
        // The dialog ends as after a search; the engine's text goes to the general display.
        accept();
        throw;
    }
    accept();
}

void TfrmSearch::btnSearchCancelClick()
{
    reject();
}
