#pragma once

#include <string_view>

namespace vyr {

// Start-up phase marks for finding where launch time goes. Off unless VYR_STARTUP_TRACE holds
// the launch moment in nanoseconds since the epoch (`VYR_STARTUP_TRACE=$(date +%s%N) vyr DIR`);
// then each mark prints "vyr: startup <ms since launch> <phase>" on standard error.
void startup_mark(std::string_view phase);

// Marks `phase` once the next frame has been presented: when what was just done is on the screen.
void startup_mark_next_frame(std::string_view phase);
// Told by a window after each frame it presented.
void startup_frame_presented();

}  // namespace vyr
