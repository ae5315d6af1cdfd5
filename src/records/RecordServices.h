#pragma once
// What a record section (employees, clients) is handed when it is made.
#include <QString>

namespace rw {

class DataModule;
class EditingFlag;
class NameSearchDialog;

struct RecordServices
{
    DataModule* data = nullptr;          // the section's tables and their sources
    EditingFlag* editing = nullptr;      // shared by the record sections
    NameSearchDialog* search = nullptr;  // the one name search dialog
    QString workingFolder;               // picture dialogs start below it
};

} // namespace rw
