// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/atomic_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {
std::string ErrnoText(const std::string& what, const std::string& path) {
  // Reads errno, so it must be called before any other call that could change it.
  return what + " \"" + path + "\": " + std::strerror(errno);
}

std::string NotRegularText(const std::string& path) {
  return "\"" + path + "\" is not a regular file (a pipe, device or folder cannot be read or written as a file)";
}
}  // namespace

bool CheckRegularOrMissing(const std::string& path, std::string* error) {
  struct stat st {};
  // A failed stat still passes; the open that follows then reports the real reason.
  if (::stat(path.c_str(), &st) != 0) return true;  // missing (or unreachable: the open will say why)
  if (S_ISREG(st.st_mode)) return true;
  if (error) *error = NotRegularText(path);
  return false;
}

int OpenRegularFile(const std::string& path, int flags, std::string* error, unsigned mode) {
  if (!CheckRegularOrMissing(path, error)) return -1;
  // Non-blocking, so that a FIFO put in place after the check cannot hang the open.
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode_t(mode));
  if (fd < 0) {
    // ENXIO is what a non-blocking open of a FIFO for writing returns when nobody reads it, so it
    // is reported as a file that is not regular.
    if (error) *error = errno == ENXIO ? NotRegularText(path) : ErrnoText("Cannot open", path);
    return -1;
  }
  struct stat st {};
  // Checking the descriptor itself catches a file swapped in between the check and the open.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    if (error) *error = NotRegularText(path);
    return -1;
  }
  const int fl = ::fcntl(fd, F_GETFL);
  // Makes the descriptor blocking again, as the header promises.
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error) {
  std::string dir = ".";
  std::string base = path;
  // "a/b.ini" gives folder "a" and base "b.ini", "/b.ini" gives "/", and a bare name gives ".";
  // the temporary file sits in the same folder, so the rename stays on one file system.
  if (auto slash = path.find_last_of('/'); slash != std::string::npos) {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    base = path.substr(slash + 1);
  }
  // Renaming over a FIFO or a device would replace it, not write to it.
  if (!CheckRegularOrMissing(path, error)) return false;
  std::string tmpl = dir + "/." + base + ".tmp-XXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0) {
    if (error) *error = ErrnoText("Cannot create a temporary file beside", path);
    return false;
  }
  // Keep the permissions of the file we replace; new files get the usual 0644 less umask.
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    fchmod(fd, st.st_mode & 07777);
  } else {
    // The umask can only be read by setting it, so it is set to 0 and put back at once; with a
    // mask of 022 a new file gets 0644.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  const char* p = data.data();
  size_t left = data.size();
  // write may store only part of the data or be interrupted, so the loop goes on until every byte
  // is written.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = ErrnoText("Cannot write", path);
      ::close(fd);
      ::unlink(tmpl.c_str());
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The data is on disk before the rename, so the new name never points at bytes that were not
  // written.
  if (::fsync(fd) != 0) {
    if (error) *error = ErrnoText("Cannot flush", path);
    ::close(fd);
    ::unlink(tmpl.c_str());
    return false;
  }
  ::close(fd);
  if (std::rename(tmpl.c_str(), path.c_str()) != 0) {
    if (error) *error = ErrnoText("Cannot replace", path);
    ::unlink(tmpl.c_str());
    return false;
  }
  // Make the rename itself durable.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& out, std::string* error, size_t maxBytes) {
  out.clear();
  int fd = OpenRegularFile(path, O_RDONLY, error);
  if (fd < 0) return false;
  struct stat st {};
  // The size is checked once before reading, to refuse a large file early, and again during the
  // loop.
  if (::fstat(fd, &st) == 0 && uint64_t(st.st_size) > maxBytes) {
    ::close(fd);
    if (error) *error = "File \"" + path + "\" is too large";
    return false;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = ErrnoText("Cannot read", path);
      ::close(fd);
      out.clear();
      return false;
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (out.size() + size_t(n) > maxBytes) {
      ::close(fd);
      out.clear();
      if (error) *error = "File \"" + path + "\" is too large";
      return false;
    }
    out.append(buf, size_t(n));
  }
  ::close(fd);
  return true;
}

}  // namespace kv
