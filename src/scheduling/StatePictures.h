#pragma once
// The small pictures the views draw on an appointment for its state: reminder on,
// reminder off, changed and not yet saved, shared with other schedules.
#include "scheduling/core/ScheduleManager.h"

#include <QPixmap>

namespace rw::sched {

inline constexpr int kStatePictureSize = 12;
QPixmap statePicture(ScheduleManager::StateImage which);

} // namespace rw::sched
