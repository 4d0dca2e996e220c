// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <string_view>

namespace kv {

// Replaces the file at `path` with `data` so that a crash or a full disk never leaves
// a truncated file: the bytes go to a temporary file beside it, are flushed to disk and
// then renamed over the old one. On failure the old file is untouched, the temporary
// file is removed, and `error` (when given) says why.
bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error = nullptr);

// Reads a whole file. Returns false (and sets `error`) when it cannot be opened, is no
// regular file or is larger than maxBytes.
bool ReadWholeFile(const std::string& path, std::string& out, std::string* error = nullptr,
                   size_t maxBytes = 256u * 1024u * 1024u);

// Every file the program reads or writes must be a regular file: a FIFO blocks the
// program until someone opens its other end, a device never ends, a folder is no file.
// Opens `path` with the open(2) `flags` (O_CLOEXEC is added) and refuses anything else;
// -1 with `error` on failure. The descriptor is blocking, as usual.
int OpenRegularFile(const std::string& path, int flags, std::string* error = nullptr, unsigned mode = 0644);
// For outputs that are replaced rather than opened: false with `error` when `path`
// exists and is not a regular file (a missing file is fine).
bool CheckRegularOrMissing(const std::string& path, std::string* error = nullptr);

}  // namespace kv
