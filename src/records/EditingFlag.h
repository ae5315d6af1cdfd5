#pragma once
// The flag the two record sections share: set by EDIT, cleared by INSERT, it tells
// SAVE whether a changed or a new record is written.
#include <QObject>

namespace rw {

// Control name: cbEdit.
class EditingFlag : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool isSet() const { return m_set; }
    void set(bool on)
    {
        if (on == m_set)
            return;
        m_set = on;
        emit changed(on);
    }

signals:
    void changed(bool on);

private:
    bool m_set = false;
};

} // namespace rw
