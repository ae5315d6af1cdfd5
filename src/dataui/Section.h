#pragma once
// A section of the main window (Personnel, Customers, Settings, ...): one widget on one
// page of the main window's page control. The main window enters it from the home
// page and takes it back when it asks to go home.
#include <QCheckBox>
#include <QPointer>
#include <QWidget>
#include <functional>

class TRTData;
class TfrmSearch;

namespace rw {

// What the main window hands every section.
struct SectionContext
{
    TRTData* data = nullptr;           // the data module
    QCheckBox* cbEdit = nullptr;       // main window's editing flag: set by EDIT, cleared by INSERT
    std::function<QString()> workingFolder; // the trimmed text of defaultdirectory
    TfrmSearch* search = nullptr;      // the one name search dialog
};

class Section : public QWidget
{
    Q_OBJECT
public:
    explicit Section(const SectionContext& context, QWidget* parent = nullptr)
        : QWidget(parent), m_context(context)
    {
    }
    // The section's own steps on being entered from the home page. Returning false
    // refuses entry: the main window then stays on the home page.
    virtual bool enter() { return true; }
    const SectionContext& context() const { return m_context; }

signals:
    // The section's HOME button was pressed (after the section's own leave steps).
    void homeRequested();

protected:
    SectionContext m_context;
};

} // namespace rw
