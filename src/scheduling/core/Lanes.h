#pragma once
// Visits of one column side by side where they overlap, for the day view and the
// printed day alike.
#include <QList>

namespace rw::sched {

// Where one span sits: its lane, counted from the left, and the number of lanes of its
// group, which share the column's width.
struct LanePlace
{
    int lane = 0;
    int lanes = 1;
};

struct Span
{
    double start = 0;
    double end = 0;
};

// Each span takes the first lane that is free at its start; spans that overlap,
// directly or through each other, form a group. One ending as the next starts does not
// overlap it. Spans are taken in order of start (equal starts in the order given); the
// answer is in the order given.
QList<LanePlace> assignLanes(const QList<Span>& spans);

} // namespace rw::sched
