#pragma once
// File, "Import Paradox Data…": the steps the user goes through to bring an agency's
// Paradox tables into Rotawell: the folder, what was found there, the questions before
// anything is written, the progress window and the report at the end.
#include <QString>

class QWidget;

namespace rw::paradox {

struct FoundTable;
struct ImportReport;

class ParadoxImportSteps
{
public:
    ParadoxImportSteps(QWidget* parent, const QString& dataFolder, const QString& startFolder);

    // True when the tables were written into the data file.
    bool run();

    // The lines that say what was found, and what was done with each table.
    static QString foundText(const FoundTable& table);
    static QString reportText(const ImportReport& report);

private:
    QWidget* m_parent;
    QString m_dataFolder;
    QString m_startFolder;
};

} // namespace rw::paradox
