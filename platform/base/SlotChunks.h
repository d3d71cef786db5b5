#pragma once
// The big chunks every slot pool of the process cuts its slots from. A chunk a
// pool lets go of is kept for the next pool, up to a limit: a document opened
// after another takes memory that is already paged in instead of faulting in
// fresh pages, and closing a document does not hand its chunks back to the
// system one call each. While a large document is read, a second thread pages
// chunks in ahead of the reading one.
#include <cstddef>

namespace slotchunks {

inline constexpr size_t kBytes = size_t(256) << 10;

// kBytes, page aligned, contents undefined. Throws std::bad_alloc.
void* Take();
// A chunk from Take, no longer used.
void Give(void* chunk) noexcept;

// How many bytes of chunks are kept at most (beyond, a chunk given back goes to
// the system at once); setting it lower lets go of kept chunks now.
void SetKeepLimit(size_t bytes) noexcept;
size_t KeepLimit() noexcept;
// Bytes of chunks kept now.
size_t Kept() noexcept;

}  // namespace slotchunks
