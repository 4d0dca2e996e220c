// SPDX-License-Identifier: GPL-3.0-or-later
// Wall time from starting kelvanto to its main window after the first show (settings read,
// style applied, family chosen), with a fresh private home each time. Uses the display in
// DISPLAY (start_time.sh runs it under xvfb-run), else the offscreen platform.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

void BM_KelvantoStartToWindow(benchmark::State& state) {
  const QString program = QStringLiteral(KV_BIN_DIR "/kelvanto");
  for (auto _ : state) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
      const QString dir = home.path() + "/" + v;
      QDir().mkpath(dir);
      QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      env.insert(v, dir);
    }
    // No version check: it would wait for the network.
    QDir().mkpath(home.path() + "/XDG_DATA_HOME/Orrimet/Kelvanto");
    QFile ini(home.path() + "/XDG_DATA_HOME/Orrimet/Kelvanto/Kelvanto.ini");
    if (ini.open(QIODevice::WriteOnly)) ini.write("[General]\nAutomaticUpdates=0\n");
    ini.close();
    if (!env.contains("DISPLAY")) env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, {"--family", "rdc210", "--quit-after-show"});
    QByteArray out;
    while (!out.contains("started in") && p.waitForReadyRead(10000)) out += p.readAllStandardOutput();
    const double seconds = t.nsecsElapsed() / 1e9;
    p.waitForFinished(10000);
    if (!out.contains("started in")) {
      state.SkipWithError("kelvanto did not come up");
      break;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_KelvantoStartToWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
