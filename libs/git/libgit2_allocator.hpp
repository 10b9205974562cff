#pragma once

// The memory the repository library allocates. Small blocks come from malloc as usual. Large
// ones (the index file's contents, large objects) get mappings of their own, aligned and advised
// for huge pages: the library fills them at once, and on a machine where touching a fresh page
// traps to the hypervisor, reading a 4 MB index file into 4 KB pages costs a thousand such traps.

#include <git2/sys/alloc.h>

#include <cstddef>

namespace vyr {

// Blocks of at least this many bytes get a mapping of their own.
inline constexpr size_t kLargeLibgit2Block = size_t{1} << 20;

// The allocator to hand the library before it is initialised.
git_allocator libgit2_allocator();

// From now on a failed allocation sets the library's out-of-memory error, as its own allocator
// does: the per-thread error state it goes to exists only once the library is initialised.
void mark_libgit2_initialised();

// Whether `block` is one of the allocator's large blocks (for tests).
bool is_large_libgit2_block(const void* block);

}  // namespace vyr
