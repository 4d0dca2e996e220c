// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <QProcess>

#include <csignal>

#include "tests/support/test_support.h"

namespace kv {
namespace {

QString DevSim() { return test::BinDir() + "/kelvanto-devsim"; }

TEST(DevSim, HelpAndBadCommandLines) {
  QProcess p;
  p.start(DevSim(), {"--help"});
  ASSERT_TRUE(p.waitForFinished(5000));
  EXPECT_EQ(p.exitCode(), 0);
  const QString help = QString::fromUtf8(p.readAllStandardOutput());
  for (const char* option : {"--tcp", "--serial", "--baud", "--parity", "--stop", "--id", "--fault", "--log", "--map",
                             "--family", "--version", "--password-file", "--state", "--seed", "--freeze",
                             "KELVANTO_DEVSIM_SERVICE_PASSWORD"})
    EXPECT_TRUE(help.contains(option)) << option;

  const QStringList bad[] = {{},
                             {"--tcp", "nohost"},
                             {"--tcp", "127.0.0.1:0", "--id", "0"},
                             {"--tcp", "127.0.0.1:0", "--fault", "1:explode"},
                             {"--tcp", "127.0.0.1:0", "--map", "/nonexistent/map.txt"},
                             {"--baud", "9600", "--serial", "/dev/null"},
                             {"--tcp", "127.0.0.1:0", "--family", "rdc999"},
                             {"--tcp", "127.0.0.1:0", "--family", "rdc210", "--version", "2"},
                             {"--tcp", "127.0.0.1:0", "--family", "qva", "--password-file", "/nonexistent/pw"},
                             {"--bogus"}};
  for (const QStringList& args : bad) {
    p.start(DevSim(), args);
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
    EXPECT_FALSE(p.readAllStandardError().isEmpty()) << args.join(' ').toStdString();
  }
}

// Several clients at once, each with its own connection; SIGTERM ends the simulator
// cleanly even while they are still connected.
TEST(DevSim, ServesSeveralTcpClientsAndStopsOnSigterm) {
  test::TDevSim sim;
  QString err;
  ASSERT_TRUE(sim.StartTcp("0-9 4\n", {}, &err)) << err.toStdString();
  modbus_t* a = modbus_new_tcp("127.0.0.1", sim.TcpPort());
  modbus_t* b = modbus_new_tcp("127.0.0.1", sim.TcpPort());
  ASSERT_EQ(modbus_connect(a), 0);
  ASSERT_EQ(modbus_connect(b), 0);
  uint16_t v[2] = {0, 0};
  EXPECT_EQ(modbus_write_register(a, 3, 77), 1);
  EXPECT_EQ(modbus_read_registers(b, 2, 2, v), 2);
  EXPECT_EQ(v[0], 4);
  EXPECT_EQ(v[1], 77);
  EXPECT_EQ(modbus_read_registers(a, 20, 1, v), -1);
  EXPECT_EQ(errno, EMBXILADD);

  ::kill(static_cast<pid_t>(sim.Process().Pid()), SIGTERM);
  EXPECT_EQ(sim.Process().WaitForExit(3000), 0);
  modbus_close(a);
  modbus_close(b);
  modbus_free(a);
  modbus_free(b);
}

}  // namespace
}  // namespace kv
