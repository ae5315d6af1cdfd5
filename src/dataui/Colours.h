#pragma once
// The colours the schedule views, the printed forms and the invoices share, so that a
// visit, a heading or the hours outside the working day look the same on screen and on
// paper.
#include <QColor>

namespace rw {

inline const QColor kNavy(0x00, 0x00, 0x80);          // names, hour lines
inline const QColor kMaroon(0x80, 0x00, 0x00);        // visits' text and edges, titles
inline const QColor kTeal(0x00, 0x80, 0x80);          // the selection
inline const QColor kClash(0xd0, 0x10, 0x10);         // a visit that overlaps another
inline const QColor kOutsidePrime(0xee, 0xee, 0xee);  // hours outside the working day

} // namespace rw
