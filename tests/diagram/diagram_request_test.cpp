// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

#include <sqlite3.h>

#include "base/ini_file.h"
#include "diagram/render/png_image.h"
#include "devices/rdc210/rdc210_properties.h"
#include "diagram/request/diagram_request.h"
#include "model/process_state.h"

using namespace kv;

namespace {
// Fixture: a fresh RDC 210 device for version 2.5, online, with every analogue input taken off its
// terminal. B01=2 makes "Ther. air" visible and T02=0 hides "Ther. air 2", so each test starts
// from one visible air sensor and no assigned inputs. TearDown sets the program offline again.
struct DiagramRequest : ::testing::Test {
  std::unique_ptr<TRDC210Properties> device;
  TModBusIOList* ai = nullptr;
  void SetUp() override {
    // The version is set before Create, so the device is built for 2.5.
    SetCurrentDeviceVersion(2, 5);
    SetOffline(false);
    device = TDeviceProperties::Create<TRDC210Properties>();
    ai = device->IOHandler(ioAnalogIn)->IOList();
    // A value of -1 means no terminal, so only the inputs a test assigns itself reach the request.
    for (int i = 0; i < ai->Count(); ++i) ai->IO(i)->FPhysicalIO = -1;
    TModbusParameterList* p = device->Params();
    p->Items(p->IndexOfLabel("B01"))->FValue = 2;  // the air sensor is in use
    p->Items(p->IndexOfLabel("T02"))->FValue = 0;  // no second air sensor
  }
  void TearDown() override { SetOffline(true); }
  // Linear search by exact description. It returns nullptr when nothing matches, so callers assert
  // or check the pointer before using it.
  TModBusIO* Function(const QString& description) {
    for (int i = 0; i < ai->Count(); ++i)
      if (ai->IO(i)->FDescription == description) return ai->IO(i);
    return nullptr;
  }
};
}  // namespace

// Writes a request over a stale file and checks the [General] paths and the analogue-input page,
// where terminal N becomes key N-1.
TEST_F(DiagramRequest, AssignmentBecomesPagesOfModulesAndCaptions) {
  TModBusIO* air = Function("Ther. air");
  TModBusIO* air2 = Function("Ther. air 2");
  ASSERT_TRUE(air && air2);
  ASSERT_TRUE(air->Visible(device->Params()));
  ASSERT_FALSE(air2->Visible(device->Params()));
  // Terminal 2 is written under index 1: Connection_1=PT1000 and Caption_1=Ther. air.
  air->FPhysicalIO = 2;
  // The selected type is an index into FIOType, and that type name becomes the module ID written
  // for the terminal.
  air->FSelectedType = air->FIOType.indexOf("PT1000");
  air2->FPhysicalIO = 3;  // hidden: its terminal stays empty
  TModBusIO* beyond = Function("Defrost temp");
  // The device may have no such input, hence the check. Terminal 9 lies past the eight terminals,
  // so no Connection_8 key appears.
  if (beyond) beyond->FPhysicalIO = 9;  // above the terminal count: not written

  QTemporaryDir dir;
  QString request = dir.filePath("PDFCreation.ini");
  QFile old(request);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // A stale section is written first so that its absence afterwards shows the file is replaced,
  // not merged.
  old.write("[Page_9]\nConnection_0=Stale\n");
  old.close();
  QString error;
  // The database and PDF paths are only copied into [General]; neither file has to exist.
  ASSERT_TRUE(WriteDiagramRequest(request, "/opt/kv/ElectricalDiagrams.db", "/tmp/out.pdf", *device, &error));
  TIniFile ini(request.toStdString());
  EXPECT_FALSE(ini.SectionExists("Page_9"));  // the old request is gone
  EXPECT_FALSE(ini.SectionExists("Page_0"));  // the cover is drawn bare
  EXPECT_EQ(ini.ReadString("General", "DBFilename"), "/opt/kv/ElectricalDiagrams.db");
  EXPECT_EQ(ini.ReadString("General", "PDFFilename"), "/tmp/out.pdf");
  EXPECT_EQ(ini.ReadString("Page_3", "Connection_1"), "PT1000");
  EXPECT_EQ(ini.ReadString("Page_3", "Caption_1"), "Ther. air");
  EXPECT_EQ(ini.ReadString("Page_3", "Connection_2"), "NotDefined");
  EXPECT_EQ(ini.ReadString("Page_3", "Caption_2"), "");
  // 16 keys come from Connection_0..7 plus Caption_0..7, written even for empty terminals.
  EXPECT_EQ(ini.ReadSection("Page_3").size(), 16u);  // 8 terminals, module and caption each
  // Four outputs times a module and a caption each.
  EXPECT_EQ(ini.ReadSection("Page_4").size(), 8u);   // 4 analogue outputs
  EXPECT_FALSE(ini.ValueExists("Page_3", "Connection_8"));
}

// Module IDs come from the kind, the description and the selected type together. "Alarm air" gives
// "TE 4-20 mA" with 4-20 mA but "NotDefined" with 0-10 V, and an unknown analogue input falls back
// to "Relay".
TEST_F(DiagramRequest, ModuleIDsByKindDescriptionAndType) {
  TModBusIOList list;
  struct Case { TIOKind kind; const char* description; const char* types; const char* selected; const char* id; };
  const Case cases[] = {
      {ioDigitalIn, "Main switch", "", "", "Relay"},
      {ioDigitalOut, "wr/sl SOL gliva", "", "", "EV2"},
      {ioDigitalOut, "LFPULVA", "", "", "EV1"},
      {ioDigitalOut, "Fan output", "", "", "Relay"},
      {ioAnalogOut, "Mod MOVA", "", "", "QVA"},
      {ioAnalogOut, "EC Fan out", "", "", "Fan"},
      {ioAnalogIn, "Defrost temp", "NTC-10K;PT1000", "NTC-10K", "NTC"},
      {ioAnalogIn, "Alarm air", "0-10 V;4-20 mA", "4-20 mA", "TE 4-20 mA"},
      {ioAnalogIn, "Alarm air", "0-10 V;4-20 mA", "0-10 V", "NotDefined"},
      {ioAnalogIn, "Pe Evap. press", "0-5 V;PRESSIQR 5 V", "PRESSIQR 5 V", "PRESSIQR 5 V"},
      {ioAnalogIn, "Pressure sensor", "0-5 V;4-20 mA", "0-5 V", "PE 0-5 V"},
      {ioAnalogIn, "Humidity sens.", "2-10 V", "2-10 V", "GeneralV"},
      {ioAnalogIn, "Gas Conc.tra.", "4-20 mA", "4-20 mA", "GeneralA"},
      {ioAnalogIn, "HG feedback", "0-20 mA", "0-20 mA", "GeneralQVA"},
      {ioAnalogIn, "Something else", "0-10 V", "0-10 V", "Relay"},
  };
  for (const auto& c : cases) {
    TModBusIO io(c.kind);
    io.FDescription = c.description;
    // The types are a semicolon-separated list, and the second argument picks the selected entry.
    io.SetIOTypes(c.types, c.selected);
    EXPECT_EQ(DiagramModuleID(c.kind, io), c.id) << c.description;
  }
}

// With only the database in the folder, creation fails and writes nothing. Once lintrace is copied
// beside it, a real PDF is produced.
TEST_F(DiagramRequest, LintraceDrawsTheRequestedDiagram) {
  // KV_BIN_DIR overrides the folder holding the built database and lintrace; otherwise the test
  // executable's folder is used.
  const QString bin = qEnvironmentVariable("KV_BIN_DIR", QCoreApplication::applicationDirPath());
  QTemporaryDir programDir;
  ASSERT_TRUE(QFile::copy(bin + "/ElectricalDiagrams.db", programDir.filePath("ElectricalDiagrams.db")));
  QString pdf = programDir.filePath("wiring.pdf");

  // Without the renderer nothing is created.
  EXPECT_FALSE(CreateElectricalDiagram(*device, pdf, programDir.path()));
  EXPECT_FALSE(QFile::exists(pdf));

  ASSERT_TRUE(QFile::copy(bin + "/lintrace", programDir.filePath("lintrace")));
  // The copy is marked readable and executable for the owner so it can be started.
  QFile(programDir.filePath("lintrace")).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  Function("Ther. air")->FPhysicalIO = 1;
  QString error;
  EXPECT_TRUE(CreateElectricalDiagram(*device, pdf, programDir.path(), &error)) << error.toStdString();
  QFile out(pdf);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  // Every PDF starts with "%PDF-", so the first five bytes show the output is a PDF without
  // parsing it.
  EXPECT_TRUE(out.read(5) == "%PDF-");
}

// Several diagrams at once (two windows, or the command line next to the desktop
// program) each get their PDF; the program folder is only read, so an installed,
// read-only one works.
TEST_F(DiagramRequest, RunsAtOnceEachGetTheirPdfAndLeaveTheProgramFolderAlone) {
  const QString bin = qEnvironmentVariable("KV_BIN_DIR", QCoreApplication::applicationDirPath());
  QTemporaryDir programDir, outDir;
  ASSERT_TRUE(QFile::copy(bin + "/lintrace", programDir.filePath("lintrace")));
  {
    // A one-page database keeps the runs short; they overlap all the same.
    sqlite3* db = nullptr;
    // A database with only a Pages table and one cover page with no connections.
    ASSERT_EQ(sqlite3_open(programDir.filePath("ElectricalDiagrams.db").toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE Pages(NumConnections INTEGER, PageName TEXT, Image BLOB,"
                           " DXConnectionCaption INTEGER, DYConnectionCaption INTEGER);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // A 400 x 300 white PNG serves as the cover drawing.
    const std::string page = TPngImage::Filled(400, 300, 1, 1, 1).SaveToBytes();
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO Pages VALUES(0, 'Cover', ?1, 0, 0);", -1, &st, nullptr), SQLITE_OK);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so `page` need not outlive the statement.
    sqlite3_bind_blob(st, 1, page.data(), static_cast<int>(page.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  // The listing taken before the runs is compared with the one after them.
  const QStringList shipped = QDir(programDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  // Root may write anywhere: there the unchanged listing below shows the same.
  const bool readOnly = ::geteuid() != 0;
  // Owner read and execute but no write, so any file created in the program folder would fail the
  // run.
  if (readOnly) QFile::setPermissions(programDir.path(), QFile::ReadOwner | QFile::ExeOwner);

  constexpr int kRuns = 3;
  std::unique_ptr<TRDC210Properties> devices[kRuns];
  std::unique_ptr<QThread> runs[kRuns];
  // Atomic because worker threads write these and the main thread reads them after the waits.
  std::atomic<bool> created[kRuns] = {};
  QString errors[kRuns];
  for (int i = 0; i < kRuns; ++i) {
    devices[i] = TDeviceProperties::Create<TRDC210Properties>();
    const QString pdf = outDir.filePath(QString("wiring %1.pdf").arg(i));
    // The lambda takes i and pdf by value, so each thread keeps its own index and output path; the
    // arrays are shared by reference.
    runs[i].reset(QThread::create([&, i, pdf] {
      created[i] = CreateElectricalDiagram(*devices[i], pdf, programDir.path(), &errors[i]);
    }));
  }
  // All threads are created before any starts, so the three runs overlap.
  for (auto& t : runs) t->start();
  // Each run gets up to 60 seconds before the test fails.
  for (auto& t : runs) ASSERT_TRUE(t->wait(60000));
  // Write permission comes back before QTemporaryDir tries to delete the folder's contents.
  if (readOnly) QFile::setPermissions(programDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  for (int i = 0; i < kRuns; ++i) {
    EXPECT_TRUE(created[i]) << i << " " << errors[i].toStdString();
    QFile out(outDir.filePath(QString("wiring %1.pdf").arg(i)));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << i;
    EXPECT_TRUE(out.read(5) == "%PDF-");
  }
  // An unchanged listing shows that no request file or PDF was left in the program folder.
  EXPECT_EQ(QDir(programDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), shipped);
}
