/*
 * A modal, fixed-size dialog that stays on top and moves either the personnel table or the
 * customer table of a TRTData to the nearest record for a typed surname and first name. The
 * constructor builds the widgets, layout and tab order and connects both buttons straight to their
 * handlers. showEvent centres the dialog over its owner's window and puts the cursor in the
 * first-name box. The OK handler refuses an empty surname, chooses the table from the hidden check
 * box, and closes the dialog with accept after the search, whether or not the search throws.
 */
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
// The buddy lets the mnemonic in the text move focus to the edit beside it, so Alt+F reaches the
// first-name box.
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

// CustomizeWindowHint with only the title hint keeps the title bar but drops the default title-bar
// buttons.
TfrmSearch::TfrmSearch(TRTData* data, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_data(data)
{
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(QStringLiteral("Name Search"));
    setModal(true);

    // The box is ticked and hidden, so the personnel table is searched unless code elsewhere
    // changes it through nscb().
    m_nscb = new QCheckBox(this);
    m_nscb->setObjectName(QStringLiteral("nscb"));
    m_nscb->setAccessibleName(QStringLiteral("Search employees"));
    m_nscb->setChecked(true);
    m_nscb->hide();

    m_EditSearchFirstName = new QLineEdit(this);
    m_EditSearchFirstName->setObjectName(QStringLiteral("EditSearchFirstName"));
    m_EditSearchFirstName->setToolTip(QStringLiteral("enter a first name"));
    m_EditSearchFirstName->setAccessibleName(QStringLiteral("First Name"));
    m_EditSearchSurname = new QLineEdit(this);
    m_EditSearchSurname->setObjectName(QStringLiteral("EditSearchSurname"));
    m_EditSearchSurname->setToolTip(QStringLiteral("enter a surname"));
    m_EditSearchSurname->setAccessibleName(QStringLiteral("Surname"));
    for (QLineEdit* e : {m_EditSearchFirstName, m_EditSearchSurname})
        e->setMinimumWidth(200);

    // As the default button, OK is pressed by Enter in either edit; Cancel never becomes the
    // default, even when it has the focus.
    m_btnSearchOK = new QPushButton(QStringLiteral("&OK"), this);
    m_btnSearchOK->setObjectName(QStringLiteral("btnSearchOK"));
    m_btnSearchOK->setToolTip(QStringLiteral("search now"));
    m_btnSearchOK->setDefault(true);
    m_btnSearchOK->setAutoDefault(true);
    m_btnSearchCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_btnSearchCancel->setObjectName(QStringLiteral("btnSearchCancel"));
    m_btnSearchCancel->setToolTip(QStringLiteral("cancel search"));
    m_btnSearchCancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(boldLabel(QStringLiteral("&First Name"), m_EditSearchFirstName, this), 0, 0);
    grid->addWidget(m_EditSearchFirstName, 0, 1);
    grid->addWidget(boldLabel(QStringLiteral("&Surname"), m_EditSearchSurname, this), 1, 0);
    grid->addWidget(m_EditSearchSurname, 1, 1);

    // The box only places the buttons: its accepted and rejected signals are not connected, so the
    // two handlers alone close the dialog.
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_btnSearchOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_btnSearchCancel, QDialogButtonBox::RejectRole);

    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addWidget(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize); // a fixed frame: the dialog cannot be resized

    setTabOrder(m_EditSearchFirstName, m_EditSearchSurname);
    setTabOrder(m_EditSearchSurname, m_btnSearchOK);
    setTabOrder(m_btnSearchOK, m_btnSearchCancel);

    connect(m_btnSearchOK, &QPushButton::clicked, this, &TfrmSearch::btnSearchOKClick);
    connect(m_btnSearchCancel, &QPushButton::clicked, this, &TfrmSearch::btnSearchCancelClick);
}

// Only shows that the application asks for are handled; a show coming from the window system
// leaves the position and focus alone.
void TfrmSearch::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (QWidget* owner = parentWidget()) {
        const QWidget* top = owner->window();
        // With an owner window at (100,100) of size 800x600 its centre is (499,399); a 300x100
        // dialog has centre (149,49) and moves to (350,350).
        move(top->geometry().center() - rect().center());
    }
    m_EditSearchFirstName->setFocus(Qt::OtherFocusReason);
}

void TfrmSearch::btnSearchOKClick()
{
    // A surname of spaces only still searches; only a box with nothing in it is refused.
    if (m_EditSearchSurname->text().isEmpty()) {
        // The dialog stays open and the cursor goes back to the surname box.
        rw::Messages::warning(QStringLiteral("Please enter a surname or part thereof"));
        m_EditSearchSurname->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The check box is read on each search, so it can be changed between searches.
    rw::Table* target = m_nscb->isChecked() ? m_data->TablePersonal() : m_data->TableCustomer();
    // The texts go to the engine as bound values, exactly as typed.
    const QVariantList keys{m_EditSearchSurname->text(), m_EditSearchFirstName->text()};
    try {
        target->findNearest(keys);
    } catch (...) {
        // The dialog ends as after a search; the engine's text goes to the general display.
        accept();
        // After accept has set the result, the same exception is thrown on to the caller
        // unchanged.
        throw;
    }
    accept();
}

void TfrmSearch::btnSearchCancelClick()
{
    // Nothing is searched, and the current record of either table stays where it was.
    reject();
}
