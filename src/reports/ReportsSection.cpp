#include "reports/ReportsSection.h"

#include <QComboBox>
#include <QVBoxLayout>

TReportsSection::TReportsSection(const rw::Services& services, QWidget* parent) : rw::Section(services, parent)
{
    setObjectName(QStringLiteral("ReportsSection"));
    m_cbreportemployees = new QComboBox(this);
    m_cbreportemployees->setObjectName(QStringLiteral("cbreportemployees"));
    m_cbreportemployees->setToolTip(tr("select employee"));
    m_cbreportemployees->setAccessibleName(tr("select employee"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_cbreportemployees);
    layout->addStretch(1);
}

void TReportsSection::receiveScheduleNames(const QList<rw::ScheduleName>& names)
{
    for (const rw::ScheduleName& n : names)
        m_cbreportemployees->addItem(n.name);
}

void TReportsSection::selectFirstNames()
{
    if (m_cbreportemployees->count() > 0)
        m_cbreportemployees->setCurrentIndex(0);
}
