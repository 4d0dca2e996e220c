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

// Reads a whole file. Returns false (and sets `error`) when it cannot be opened or is
// larger than maxBytes.
bool ReadWholeFile(const std::string& path, std::string& out, std::string* error = nullptr,
                   size_t maxBytes = 256u * 1024u * 1024u);

}  // namespace kv
