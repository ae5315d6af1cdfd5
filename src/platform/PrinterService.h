#pragma once
// The printers installed on the machine and the system's printer set-up dialog, behind
// one service so that tests can choose which printers exist. All of Rotawell's printing
// goes to the one printer object of the run (Printers::printer()).
#include <QStringList>

class QPrinter;
class QWidget;

namespace rw {

class PrinterService
{
public:
    virtual ~PrinterService() = default;
    // The names of the installed printers, in the system's order.
    virtual QStringList printerNames() = 0;
    // Lets the user choose and set up the printer; true when confirmed.
    virtual bool setupPrinter(QPrinter& printer, QWidget* parent) = 0;
};

// The real service: Qt PrintSupport over CUPS.
class SystemPrinterService : public PrinterService
{
public:
    QStringList printerNames() override;
    bool setupPrinter(QPrinter& printer, QWidget* parent) override;
};

// For tests: a fixed printer list; the set-up dialog is recorded and answered.
class ScriptedPrinterService : public PrinterService
{
public:
    explicit ScriptedPrinterService(QStringList names = {}) : names(std::move(names)) {}
    QStringList printerNames() override
    {
        ++listCalls;
        return names;
    }
    bool setupPrinter(QPrinter& printer, QWidget* parent) override
    {
        ++setupCalls;
        lastSetupPrinter = &printer;
        return setupAnswer;
    }
    QStringList names;
    bool setupAnswer = true;
    int listCalls = 0;
    int setupCalls = 0;
    QPrinter* lastSetupPrinter = nullptr;
};

namespace Printers {
PrinterService& service();
void setService(PrinterService* service); // nullptr restores the real one
QStringList installedPrinters();
bool setup(QWidget* parent);
// The program's one printer object: chosen in the set-up dialog, used by all printing.
QPrinter& printer();
} // namespace Printers

} // namespace rw
