#pragma once
// Rotawell's start timed from outside: a benchmark starts a fresh process of itself in a
// child mode that runs Rotawell's whole start-up on a working folder, and times from
// QProcess::start to the child's report that its main window is shown.
#include <QString>
#include <QStringList>

namespace rwbench {

// Child side. With RW_BENCH_PHASES set, a child tells on its error output how far from
// its start it got at each stage (the parent hands over its clock in RW_BENCH_T0).
void phase(const char* what);
// Tells the parent that the window is shown.
void reportShown();
// Rotawell's start-up on the working folder, its table check timed; reports the window
// shown and ends. Nothing waits for a user: messages are recorded and printed on the
// error output afterwards. Printers: "system" asks the print system, anything else
// gives Rotawell one scripted printer.
int rotawellChild(int argc, char** argv, const QString& workingFolder, const QString& printers);
// "system" when the print system has a printer, else "scripted": the printers argument
// for rotawellChild.
QString printersForChildren();

// Parent side.
struct ChildRun
{
    double shownMs = 0;
    double checkMs = 0; // Rotawell's children only: the table check's share
};
// Starts this program with the arguments and times it to its main window shown; ends the
// benchmark when it never shows one.
ChildRun timeChild(const QStringList& args);

} // namespace rwbench
