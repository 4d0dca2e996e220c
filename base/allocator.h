// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kv {

// Sets up the memory allocator for the desktop program, before anything is allocated:
// blocks of up to 8 MB (a plot's paint buffers, a column's chunks) come from the heap,
// and up to 64 MB that was freed stays there for the next use. Opening a recording frees
// the plots of the last one and builds the same again; taking every buffer fresh from
// the system cost a page fault per 4 KB, more than drawing the plot itself.
void TuneAllocatorForDesktop();

}  // namespace kv
