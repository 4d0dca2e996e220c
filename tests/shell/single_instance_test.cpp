// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QUuid>

#include <sys/wait.h>
#include <unistd.h>

#include "shell/single_instance.h"

using namespace kv;

namespace {
// A fresh unique key per test keeps runs from colliding with each other or with any other
// instance's lock and server.
QString TestKey() { return "kv-test-" + QUuid::createUuid().toString(QUuid::Id128); }
}  // namespace

// The refused second start makes the first emit RaiseRequested. The test pumps the event loop for
// up to 5 s until exactly one arrives.
TEST(SingleInstance, SecondStartRaisesTheFirstAndMustExit) {
  const QString key = TestKey();
  TSingleInstance first(key);
  int raised = 0;
  QObject::connect(&first, &TSingleInstance::RaiseRequested, [&] { ++raised; });
  ASSERT_TRUE(first.Start());
  EXPECT_TRUE(first.IsFirst());
  EXPECT_TRUE(first.ServerName().startsWith('/'));  // never the shared temporary name space

  {
    TSingleInstance second(key);
    EXPECT_FALSE(second.Start());
    EXPECT_FALSE(second.IsFirst());
  }
  QElapsedTimer t;
  t.start();
  while (raised == 0 && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(raised, 1);

  // The lock file stays on disk while the first instance lives.
  const QString lock = first.LockFileName();
  EXPECT_TRUE(QFileInfo::exists(lock));
}

TEST(SingleInstance, TheLockIsFreedAtTheEndAndAStaleOneIsTakenOver) {
  const QString key = TestKey();
  QString lockName;
  {
    TSingleInstance a(key);
    ASSERT_TRUE(a.Start());
    lockName = a.LockFileName();
  }
  // Destroying the instance removed its lock file, so a later instance starts as first.
  EXPECT_FALSE(QFileInfo::exists(lockName));
  {
    TSingleInstance b(key);
    EXPECT_TRUE(b.Start());
  }

  // A crashed first instance: a process that takes the lock and dies without freeing it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    QLockFile l(lockName);
    _exit(l.tryLock(0) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(QFileInfo::exists(lockName));
  TSingleInstance c(key);
  EXPECT_TRUE(c.Start());
}
