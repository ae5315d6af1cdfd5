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

    ResourcesCheckList = new QListWidget(this);
    ResourcesCheckList->setObjectName(QStringLiteral("ResourcesCheckList"));
    ResourcesCheckList->setAccessibleName(tr("Schedules"));

    auto* buttons = new QDialogButtonBox(this);
    OKButton = buttons->addButton(QDialogButtonBox::Ok);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    CancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ResourcesCheckList, 1);
    layout->addWidget(buttons);
    resize(260, 320);
}

void TScheduleCheckDialog::addSchedule(const QString& name)
{
    auto* item = new QListWidgetItem(name, ResourcesCheckList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

QStringList TScheduleCheckDialog::schedules() const
{
    QStringList names;
    for (int i = 0; i < ResourcesCheckList->count(); ++i)
        names << ResourcesCheckList->item(i)->text();
    return names;
}

QStringList TScheduleCheckDialog::ticked() const
{
    QStringList names;
    for (int i = 0; i < ResourcesCheckList->count(); ++i)
        if (ResourcesCheckList->item(i)->checkState() == Qt::Checked)
            names << ResourcesCheckList->item(i)->text();
    return names;
}

void TScheduleCheckDialog::setTicked(int row, bool ticked)
{
    if (QListWidgetItem* item = ResourcesCheckList->item(row))
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

TVisibleResources::TVisibleResources(QWidget* parent)
    : TScheduleCheckDialog(QStringLiteral("VisibleResources"), tr("Visible Resources"), parent)
{
}

TShare::TShare(QWidget* parent) : TScheduleCheckDialog(QStringLiteral("Share"), tr("Share"), parent)
{
}
