#include "scheduling/ScheduleDialogs.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TApptEdit::TApptEdit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ApptEdit"));
    setWindowTitle(tr("Appointment"));
    setModal(true);
}

TScheduleCheckDialog::TScheduleCheckDialog(const QString& objectName, const QString& caption, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setModal(true);

    m_ResourcesCheckList = new QListWidget(this);
    m_ResourcesCheckList->setObjectName(QStringLiteral("ResourcesCheckList"));
    m_ResourcesCheckList->setAccessibleName(tr("Schedules"));

    auto* buttons = new QDialogButtonBox(this);
    m_OKButton = buttons->addButton(QDialogButtonBox::Ok);
    m_OKButton->setObjectName(QStringLiteral("OKButton"));
    m_CancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    m_CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_ResourcesCheckList, 1);
    layout->addWidget(buttons);
    resize(260, 320);
}

void TScheduleCheckDialog::addSchedule(const QString& name)
{
    auto* item = new QListWidgetItem(name, m_ResourcesCheckList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

QStringList TScheduleCheckDialog::schedules() const
{
    QStringList names;
    for (int i = 0; i < m_ResourcesCheckList->count(); ++i)
        names << m_ResourcesCheckList->item(i)->text();
    return names;
}

QStringList TScheduleCheckDialog::ticked() const
{
    QStringList names;
    for (int i = 0; i < m_ResourcesCheckList->count(); ++i)
        if (m_ResourcesCheckList->item(i)->checkState() == Qt::Checked)
            names << m_ResourcesCheckList->item(i)->text();
    return names;
}

void TScheduleCheckDialog::setTicked(int row, bool ticked)
{
    if (QListWidgetItem* item = m_ResourcesCheckList->item(row))
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

TVisibleResources::TVisibleResources(QWidget* parent)
    : TScheduleCheckDialog(QStringLiteral("VisibleResources"), tr("Visible Resources"), parent)
{
}

TShare::TShare(QWidget* parent) : TScheduleCheckDialog(QStringLiteral("Share"), tr("Share"), parent)
{
}
