// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QTemporaryDir>

#include "base/ini_file.h"
#include "devices/rdc210/rdc210_properties.h"
#include "diagram/request/diagram_request.h"
#include "model/process_state.h"

using namespace kv;

namespace {
struct DiagramRequest : ::testing::Test {
  std::unique_ptr<TRDC210Properties> device;
  TModBusIOList* ai = nullptr;
  void SetUp() override {
    SetCurrentDeviceVersion(2, 5);
    SetOffline(false);
    device = TDeviceProperties::Create<TRDC210Properties>();
    ai = device->IOHandler(ioAnalogIn)->IOList();
    for (int i = 0; i < ai->Count(); ++i) ai->IO(i)->FPhysicalIO = -1;
    TModbusParameterList* p = device->Params();
    p->Items(p->IndexOfLabel("B01"))->FValue = 2;  // the air sensor is in use
    p->Items(p->IndexOfLabel("T02"))->FValue = 0;  // no second air sensor
  }
  void TearDown() override { SetOffline(true); }
  TModBusIO* Function(const QString& description) {
    for (int i = 0; i < ai->Count(); ++i)
      if (ai->IO(i)->FDescription == description) return ai->IO(i);
    return nullptr;
  }
};
}  // namespace

TEST_F(DiagramRequest, AssignmentBecomesPagesOfModulesAndCaptions) {
  TModBusIO* air = Function("Ther. air");
  TModBusIO* air2 = Function("Ther. air 2");
  ASSERT_TRUE(air && air2);
  ASSERT_TRUE(air->Visible(device->Params()));
  ASSERT_FALSE(air2->Visible(device->Params()));
  air->FPhysicalIO = 2;
  air->FSelectedType = air->FIOType.indexOf("PT1000");
  air2->FPhysicalIO = 3;  // hidden: its terminal stays empty
  TModBusIO* beyond = Function("Defrost temp");
  if (beyond) beyond->FPhysicalIO = 9;  // above the terminal count: not written

  QTemporaryDir dir;
  QString request = dir.filePath("PDFCreation.ini");
  QFile old(request);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("[Page_9]\nConnection_0=Stale\n");
  old.close();
  QString error;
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
  EXPECT_EQ(ini.ReadSection("Page_3").size(), 16u);  // 8 terminals, module and caption each
  EXPECT_EQ(ini.ReadSection("Page_4").size(), 8u);   // 4 analogue outputs
  EXPECT_FALSE(ini.ValueExists("Page_3", "Connection_8"));
}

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
    io.SetIOTypes(c.types, c.selected);
    EXPECT_EQ(DiagramModuleID(c.kind, io), c.id) << c.description;
  }
}

TEST_F(DiagramRequest, LintraceDrawsTheRequestedDiagram) {
  const QString bin = qEnvironmentVariable("KV_BIN_DIR", QCoreApplication::applicationDirPath());
  QTemporaryDir programDir;
  ASSERT_TRUE(QFile::copy(bin + "/ElectricalDiagrams.db", programDir.filePath("ElectricalDiagrams.db")));
  QString pdf = programDir.filePath("wiring.pdf");

  // Without the renderer nothing is created.
  EXPECT_FALSE(CreateElectricalDiagram(*device, pdf, programDir.path()));
  EXPECT_FALSE(QFile::exists(pdf));

  ASSERT_TRUE(QFile::copy(bin + "/lintrace", programDir.filePath("lintrace")));
  QFile(programDir.filePath("lintrace")).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  Function("Ther. air")->FPhysicalIO = 1;
  QString error;
  EXPECT_TRUE(CreateElectricalDiagram(*device, pdf, programDir.path(), &error)) << error.toStdString();
  QFile out(pdf);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_TRUE(out.read(5) == "%PDF-");
}
