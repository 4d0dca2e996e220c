// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/file_in_use.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <unistd.h>

namespace kv {
namespace {

// A missing file counts as free, while a ".~lock.<name>#" file in the same folder or a file that
// cannot be written counts as in use.
TEST(FileInUse, LockFileBesideItOrNotWritable) {
  test::TTempDir dir;
  const QString book = dir.Write("plant.xlsx", "x");
  EXPECT_FALSE(IsFileInUse(book));
  EXPECT_FALSE(IsFileInUse(dir.File("missing.xlsx")));

  const QString lock = dir.Write(".~lock.plant.xlsx#", "user");
  EXPECT_TRUE(IsFileInUse(book));
  QFile::remove(lock);
  EXPECT_FALSE(IsFileInUse(book));

  if (::geteuid() != 0) {  // root may write to anything
    // With no lock file present, removing write permission alone must still make the file count as
    // in use.
    QFile::setPermissions(book, QFile::ReadOwner);
    EXPECT_TRUE(IsFileInUse(book));
  }
}

}  // namespace
}  // namespace kv
