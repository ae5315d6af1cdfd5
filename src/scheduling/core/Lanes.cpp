/*
 * Places overlapping spans side by side by sweeping them in start order. Each span takes the first
 * lane free at its start, and every span in a group records how many lanes that group used.
 */
#include "Lanes.h"

#include <algorithm>
#include <numeric>

namespace rw::sched {

QList<LanePlace> assignLanes(const QList<Span>& spans)
{
    QList<qsizetype> order(spans.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps spans with equal starts in the order given.
    std::stable_sort(order.begin(), order.end(),
                     [&spans](qsizetype a, qsizetype b) { return spans[a].start < spans[b].start; });
    QList<LanePlace> out(spans.size());
    for (qsizetype i = 0; i < order.size();) {
        qsizetype j = i;
        double groupEnd = spans[order[i]].end;
        QList<double> laneEnds;
        // With spans [0,2], [1,3] and [2,4], the lanes are 0, 1 and 0, since lane 0 is free again
        // at 2. All three are in one group with lanes = 2.
        while (j < order.size() && (j == i || spans[order[j]].start < groupEnd)) {
            const Span& s = spans[order[j]];
            int lane = 0;
            while (lane < laneEnds.size() && laneEnds[lane] > s.start)
                ++lane;
            if (lane == laneEnds.size())
                laneEnds.append(s.end);
            else
                laneEnds[lane] = s.end;
            out[order[j]].lane = lane;
            groupEnd = std::max(groupEnd, s.end);
            ++j;
        }
        for (qsizetype k = i; k < j; ++k)
            out[order[k]].lanes = int(laneEnds.size());
        i = j;
    }
    return out;
}

} // namespace rw::sched
