// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kv {

void TuneAllocatorForDesktop() {
#if defined(__GLIBC__)
  // Only on glibc: 8 << 20 is 8 MiB and 64 << 20 is 64 MiB.
  mallopt(M_MMAP_THRESHOLD, 8 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

}  // namespace kv
