#pragma once
// The agency the benchmarks measure on, at a chosen size: 200 carers, 2,000 clients
// (each with a needs row) and `visits` appointments, 274 a day from 1 January 2024,
// each with its "appointment.DB" row and a link to its carer (every tenth shared with
// a second carer). Built once per size into the build's cache folder.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace rwbench {

constexpr int kCarers = 200;
constexpr int kClients = 2000;
constexpr int kVisitsPerDay = 274; // a million visits over ten years

// The working folder holding the agency of that size (its data folder below it),
// built on first use.
QString agencyFolder(int visits);

// The day of the last visits, and each carer's schedule name.
QDate lastDay(int visits);
QStringList carerNames();
QString visitId(int i);

// Milliseconds a piece of work took.
double timeMs(const std::function<void()>& work);
// The median of several runs of the work, in milliseconds.
double medianMs(int runs, const std::function<void()>& work);
// The resident memory of this process, in megabytes.
double residentMb();

// One figure of Rotawell's beside its twin done directly, in milliseconds.
struct Twin
{
    double ours = 0, direct = 0;
};
using Twins = std::map<std::string, Twin>;
// The figures of both sizes side by side, with their ratios and the large size's cost
// against the small one's.
void printTwins(const Twins& small, const Twins& large);
// The same for any number of sizes (the smallest first), each with its label ("10k"):
// every larger size's cost is given against the smallest's.
struct SizedTwins
{
    std::string label;
    Twins twins;
};
void printTwins(const std::vector<SizedTwins>& sizes);

} // namespace rwbench
