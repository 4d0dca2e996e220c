// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

#include "base/atomic_file.h"
#include "base/ini_file.h"

namespace fs = std::filesystem;

namespace {

fs::path TempDir() {
  fs::path d = fs::temp_directory_path() / ("kv_atomic_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// Runs fn in a thread; when it is still blocked on the FIFO after two seconds, opens the
// FIFO's other ends so that it returns, and reports the hang as a failure.
bool ReturnsWithoutAPartner(const std::string& fifo, const std::function<bool()>& fn, bool* result) {
  auto f = std::async(std::launch::async, fn);
  if (f.wait_for(std::chrono::seconds(2)) == std::future_status::ready) {
    *result = f.get();
    return true;
  }
  for (int i = 0; i < 50 && f.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready; ++i) {
    int r = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) ::close(w);
    if (r >= 0) ::close(r);
  }
  *result = f.get();
  return false;
}

}  // namespace

// A FIFO (or a device) given as a file would block the program until someone opens the
// other end, or never end: every reader and writer refuses it at once, with a message.
TEST(RegularFilesOnly, FifosAndDevicesAreRefusedAtOnce) {
  const fs::path dir = TempDir();
  const std::string fifo = (dir / "pipe.kvset").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  std::string out, err;
  bool result = true;
  EXPECT_TRUE(ReturnsWithoutAPartner(fifo, [&] { return kv::ReadWholeFile(fifo, out, &err); }, &result));
  EXPECT_FALSE(result);
  EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;

  kv::TIniFile* ini = nullptr;
  EXPECT_TRUE(ReturnsWithoutAPartner(fifo, [&] { ini = new kv::TIniFile(fifo); return true; }, &result));
  ASSERT_NE(ini, nullptr);
  EXPECT_NE(ini->LoadError().find("not a regular file"), std::string::npos) << ini->LoadError();
  delete ini;

  // A write would replace the FIFO with a file. (Not tried on /dev/null: a regression
  // run as root would replace the system's device.)
  err.clear();
  EXPECT_FALSE(kv::WriteFileAtomically(fifo, "x", &err));
  EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_FALSE(kv::ReadWholeFile("/dev/zero", out, &err));
  EXPECT_FALSE(kv::ReadWholeFile(dir.string(), out, &err));

  int fd = -1;
  EXPECT_TRUE(ReturnsWithoutAPartner(fifo, [&] { fd = kv::OpenRegularFile(fifo, O_WRONLY | O_CREAT, &err); return fd >= 0; },
                                     &result));
  EXPECT_FALSE(result);
  if (fd >= 0) ::close(fd);

  // Regular files, new or existing, still work.
  const std::string file = (dir / "a.kvset").string();
  ASSERT_TRUE(kv::WriteFileAtomically(file, "[A]\r\nb=1\r\n", &err)) << err;
  ASSERT_TRUE(kv::ReadWholeFile(file, out, &err)) << err;
  EXPECT_EQ(out, "[A]\r\nb=1\r\n");
  EXPECT_FALSE(kv::ReadWholeFile(file, out, &err, 4));
  EXPECT_NE(err.find("too large"), std::string::npos) << err;
  fs::remove_all(dir);
}
