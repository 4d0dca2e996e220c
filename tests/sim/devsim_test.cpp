// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "sim_client.h"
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
                             "--family", "--version", "--password-file", "--state", "--seed", "--freeze", "--speed", "--max-clients",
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
                             {"--tcp", "127.0.0.1:0", "--max-clients", "0"},
                             {"--tcp", "127.0.0.1:0", "--speed", "0"},
                             {"--bogus"}};
  for (const QStringList& args : bad) {
    p.start(DevSim(), args);
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
    EXPECT_FALSE(p.readAllStandardError().isEmpty()) << args.join(' ').toStdString();
  }
}

// A demonstration cold room fast-forwarded: a defrost comes every three simulated minutes,
// so at 600 times the clock several have run within a couple of real seconds.
TEST(DevSim, DemoRoomFastForwarded) {
  test::TDevSim sim;
  QString err;
  ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0", "--family", "rdc210", "--demo", "--speed", "600"}, 1, &err))
      << err.toStdString();
  simtest::TClient c(sim.TcpPort());
  ASSERT_TRUE(c.Connected);
  // S19, the defrost count; the defrost heater's output (17723) follows the fast-forwarded
  // room too, on and off.
  std::set<int> heater;
  EXPECT_TRUE(test::PumpUntil(
      [&] {
        heater.insert(c.Read(17723));
        return c.Read(3180) >= 3 && heater.count(0) && heater.count(1);
      },
      10000))
      << c.Read(3180) << " " << heater.size();

  // The demonstration valve fast-forwarded: its opening degree sweeps within seconds.
  test::TDevSim qva;
  ASSERT_TRUE(qva.Start({"--tcp", "127.0.0.1:0", "--family", "qva", "--demo", "--speed", "60"}, 1, &err))
      << err.toStdString();
  simtest::TClient v(qva.TcpPort());
  ASSERT_TRUE(v.Connected);
  int low = 1 << 20, high = -1;
  EXPECT_TRUE(test::PumpUntil(
      [&] {
        const int od = v.Read(3040);
        if (od >= 0) low = std::min(low, od), high = std::max(high, od);
        return high - low > 3000;  // 30 %
      },
      10000))
      << low << " " << high;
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

// A raw loopback connection, for clients that misbehave in ways libmodbus would not.
int Connect(quint16 port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A small receive window, so that unread replies pile up in the simulator soon.
  const int small = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// User plus system CPU time a process has used so far, in milliseconds.
long CpuMs(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray stat = f.readAll();
  // The fields after the command name, which may hold blanks, start behind its ')'.
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  const long ticks = fields.value(11).toLong() + fields.value(12).toLong();
  return ticks * 1000 / ::sysconf(_SC_CLK_TCK);
}

// A client that sends read after read and never reads a reply: the simulator's send
// buffers fill up. SIGTERM must still end it at once.
TEST(DevSim, SigtermEndsTheSimulatorDespiteAClientThatNeverReads) {
  test::TDevSim sim;
  QString err;
  ASSERT_TRUE(sim.StartTcp("0-199 1\n", {}, &err)) << err.toStdString();
  const int fd = Connect(sim.TcpPort());
  ASSERT_GE(fd, 0);
  // Reads of 125 registers: 12 bytes out, 259 back each.
  std::vector<uint8_t> stream;
  for (int i = 0; i < 1000; ++i)
    stream.insert(stream.end(), {uint8_t(i >> 8), uint8_t(i), 0, 0, 0, 6, 1, 3, 0, 0, 0, 125});
  size_t offset = 0;
  long long sent = 0;
  int stalls = 0;
  // Sends until the simulator takes no more requests (its replies are stuck).
  while (stalls < 3 && sent < 256LL * 1024 * 1024) {
    const ssize_t n = ::send(fd, stream.data() + offset, stream.size() - offset, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += n;
      offset = (offset + static_cast<size_t>(n)) % stream.size();
      stalls = 0;
      continue;
    }
    ASSERT_TRUE(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) << std::strerror(errno);
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 200) == 0) ++stalls;
  }
  ASSERT_EQ(stalls, 3) << "the simulator kept reading";
  EXPECT_TRUE(sim.Process().Running());

  ::kill(static_cast<pid_t>(sim.Process().Pid()), SIGTERM);
  EXPECT_EQ(sim.Process().WaitForExit(2000), 0);
  ::close(fd);
}

// Clients beyond --max-clients are closed as soon as they connect, while those already
// served keep working; a place that frees up is taken by the next client.
TEST(DevSim, ClientsBeyondTheLimitAreRefused) {
  test::TDevSim sim;
  QString err;
  ASSERT_TRUE(sim.StartTcp("0-9 4\n", {"--max-clients", "2"}, &err)) << err.toStdString();
  auto a = std::make_unique<simtest::TClient>(sim.TcpPort());
  simtest::TClient b(sim.TcpPort());
  ASSERT_EQ(a->Read(0), 4);
  ASSERT_EQ(b.Read(0), 4);
  {
    simtest::TClient c(sim.TcpPort());
    EXPECT_EQ(c.Read(0), -1);
  }
  EXPECT_EQ(a->Read(1), 4);
  EXPECT_EQ(b.Read(1), 4);
  a.reset();
  EXPECT_TRUE(simtest::WaitFor(
      [&] {
        simtest::TClient d(sim.TcpPort(), "127.0.0.1", 1);
        return d.Read(2) == 4;
      },
      3000));
  EXPECT_EQ(b.Read(3), 4);
}

// Out of file descriptors, a queued connection cannot be accepted: the simulator waits
// instead of trying again at full speed, and still stops on SIGTERM.
TEST(DevSim, OutOfDescriptorsTheAcceptLoopDoesNotSpin) {
  test::TTempDir dir;
  const QString map = dir.Write("map.txt", "0-9 4\n");
  const QString limited = QStringLiteral("ulimit -n \"$1\" && shift && exec \"$@\"");
  auto start = [&](test::TChildProcess& p, int fds) {
    QString error;
    const QStringList args{"-c", limited, "sh", QString::number(fds), test::BinDir() + "/kelvanto-devsim",
                           "--tcp", "127.0.0.1:0", "--map", map};
    QStringList lines;
    return p.Start("/bin/sh", args, &error) && p.WaitForLines("ready tcp", 1, 10000, &lines)
               ? static_cast<quint16>(lines.value(0).section(':', -1).toUInt())
               : quint16(0);
  };
  // The limit counts descriptor numbers: the lowest number the ready simulator leaves
  // free is the limit that leaves none for a client.
  int needed = 0;
  {
    test::TChildProcess probe;
    ASSERT_NE(start(probe, 1024), 0);
    const QStringList open = QDir(QStringLiteral("/proc/%1/fd").arg(probe.Pid()))
                                 .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (open.contains(QString::number(needed))) ++needed;
  }
  ASSERT_GT(needed, 3);
  test::TChildProcess sim;
  const quint16 port = start(sim, needed);
  ASSERT_NE(port, 0) << sim.StdErr().toStdString();
  const int a = Connect(port);
  const int b = Connect(port);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  QThread::msleep(200);
  const long before = CpuMs(sim.Pid());
  QThread::msleep(1000);
  const long used = CpuMs(sim.Pid()) - before;
  // Spinning takes a whole core; waiting between tries almost nothing.
  EXPECT_LT(used, 100) << "CPU time in one second: " << used << " ms";
  ::kill(static_cast<pid_t>(sim.Pid()), SIGTERM);
  EXPECT_EQ(sim.WaitForExit(2000), 0);
  ::close(a);
  ::close(b);
}

}  // namespace
}  // namespace kv
