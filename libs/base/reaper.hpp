#pragma once

#include <sys/types.h>

namespace vyr {

// Hands a child that nobody waits for (e.g. the system opener) to one process-wide thread
// that reaps it as soon as it ends, so fire-and-forget children never stay zombies.
void reap_in_background(pid_t pid);

}  // namespace vyr
