#pragma once
// The Reports section. Until its two reports are built it takes part in start-up only:
// its employee list for the graphical day schedule receives the employee names, and
// the home page does not offer it.
#include "dataui/Section.h"

class QComboBox;

class TReportsSection : public rw::Section
{
    Q_OBJECT
public:
    explicit TReportsSection(const rw::Services& services, QWidget* parent = nullptr);

    bool offersEntry() const override { return false; }
    void receiveScheduleNames(const QList<rw::ScheduleName>& names) override;
    void selectFirstNames() override;

private:
    QComboBox* m_cbreportemployees;
};
