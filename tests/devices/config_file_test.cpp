// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>

#include <sys/resource.h>

#include <clocale>
#include <csignal>
#include <memory>

#include "base/ini_file.h"
#include "devices/device_properties_list.h"
#include "model/process_state.h"
#include "tests/devices/test_family.h"
#include "tests/support/test_support.h"

namespace kv {
namespace {

using test::TTestProperties;

// The factory the main window would supply: the test family for every known type.
TCreateDevicePropertiesObjectEvent Factory() {
  return [](TDevicePropertiesList*, TDeviceType t) -> std::unique_ptr<TDeviceProperties> {
    if (t == dtUnknown) return nullptr;
    return std::make_unique<TTestProperties>(t);
  };
}

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCurrentDeviceVersion(2, 0);
    SetOffline(true);
  }
  void TearDown() override { SetOffline(false); }
  QString Write(const QByteArray& text) { return Dir.Write(QStringLiteral("c.kvset"), text); }
  static QByteArray Read(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }

  test::TTempDir Dir;
  TDevicePropertiesList List{dtQVA, Factory()};
};

TEST_F(ConfigFile, ThreeDevicesRoundTripWithTheirAddressesAndValues) {
  for (int i = 0; i < 3; ++i) {
    TDeviceProperties* d = List.AddDevice();
    ASSERT_NE(d, nullptr);
    d->Params()->Items(test::tlDelay)->SetIntValue(100 + i);
    d->Params()->Items(test::tlSetpoint)->FValue = -2.5f;
    d->IOHandler(ioDigitalIn)->SetActiveOn(2, ooOff);
    d->IOHandler(ioAnalogIn)->IOList()->IO(1)->FIOMax = 12.5f;
  }
  const QString path = Dir.File(QStringLiteral("three.kvset"));
  QString err;
  ASSERT_TRUE(List.SaveToFile(path, &err)) << err.toStdString();
  const QByteArray text = Read(path);
  EXPECT_TRUE(text.contains("[General]\r\nPanelCount=3\r\nDeviceType_str=dtQVA\r\n"));
  EXPECT_TRUE(text.contains("[Properties_2_Parameters]"));
  // -2.5 with one decimal is the register word -25 in two's complement.
  EXPECT_TRUE(text.contains("r01=65511\r\n"));
  EXPECT_FALSE(text.contains("NW1="));  // the no-write list stays out of files

  TDevicePropertiesList loaded(dtQVA, Factory());
  ASSERT_TRUE(loaded.LoadFromFile(path, dtUnknown, &err)) << err.toStdString();
  ASSERT_EQ(loaded.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    TDeviceProperties* d = loaded[i];
    EXPECT_EQ(d->FDeviceAddress, uint32_t(i + 1));
    EXPECT_EQ(d->FDeviceType, dtQVA);
    EXPECT_EQ(d->MBWord(test::tlDelay), 100 + i);
    EXPECT_FLOAT_EQ(d->Params()->FloatVal(test::tlSetpoint), -2.5f);
    EXPECT_EQ(d->IOHandler(ioDigitalIn)->ActiveOn(2), ooOff);
    EXPECT_FLOAT_EQ(d->IOHandler(ioAnalogIn)->IOList()->IO(1)->FIOMax, 12.5f);
  }
}

TEST_F(ConfigFile, OneDeviceIsWrittenWithPrefixZero) {
  List.AddDevice();
  const QString path = Dir.File(QStringLiteral("one.kvset"));
  ASSERT_TRUE(List.SaveToFile(path));
  const QByteArray text = Read(path);
  EXPECT_TRUE(text.contains("PanelCount=1"));
  for (const char* s : {"[Properties_0_Parameters]", "[Properties_0_IO_DI]", "[Properties_0_IO_DO]",
                        "[Properties_0_IO_AI]", "[Properties_0_IO_AO]"})
    EXPECT_TRUE(text.contains(s)) << s;
  EXPECT_EQ(TDevicePropertiesList::ReadPanelCount(path), 1);
  EXPECT_EQ(TDevicePropertiesList::ReadDeviceType(path), dtQVA);
}

// Older files: no PanelCount, sections without prefix, the family under "DeviceType".
TEST_F(ConfigFile, OlderSingleDeviceFileLoadsAsOneDevice) {
  const QString path = Write(
      "[General]\nDeviceType=QVA\n[Parameters]\nd01=42\nr01=65511\n[IO_DI]\nPolarity=1280\nPhysAddr_0=3\n");
  EXPECT_EQ(TDevicePropertiesList::ReadDeviceType(path), dtQVA);
  EXPECT_EQ(TDevicePropertiesList::ReadPanelCount(path), 1);  // 0 counts as 1
  QString err;
  ASSERT_TRUE(List.LoadFromFile(path, dtUnknown, &err)) << err.toStdString();
  ASSERT_EQ(List.Count(), 1);
  TDeviceProperties* d = List[0];
  EXPECT_EQ(d->FDeviceAddress, 1u);
  EXPECT_EQ(d->FDeviceType, dtQVA);
  EXPECT_EQ(d->MBWord(test::tlDelay), 42);
  EXPECT_FLOAT_EQ(d->Params()->FloatVal(test::tlSetpoint), -2.5f);
  EXPECT_EQ(d->IOHandler(ioDigitalIn)->Polarity().WriteValue(), 0x0500);
  EXPECT_EQ(d->IOHandler(ioDigitalIn)->IOList()->IO(0)->FPhysicalIO, 3);
  // Keys that are missing keep the catalogue's factory values and the default I/O set-up.
  EXPECT_EQ(d->MBWord(test::tlNoWrite), 7);
  EXPECT_EQ(d->IOHandler(ioDigitalIn)->IOList()->IO(1)->FPhysicalIO, 2);
}

TEST_F(ConfigFile, FamilyFromFileOrFromTheCaller) {
  struct Case {
    const char* General;
    TDeviceType Force;
    bool Loads;
    TDeviceType Family;
  } cases[] = {
      {"DeviceType_str=dtRDC260", dtUnknown, true, dtRDC260},
      {"DeviceType_str=dtRDC260\nDeviceType=QVA", dtUnknown, true, dtRDC260},  // the newer key wins
      {"DeviceType=rdc210", dtUnknown, true, dtRDC210},
      {"DeviceType=Something", dtQVA, true, dtQVA},
      {"DeviceType_str=dtFoo", dtRDC210, true, dtRDC210},
      {"DeviceType_str=dtUnknown", dtUnknown, false, dtUnknown},
      {"", dtUnknown, false, dtUnknown},
  };
  for (const Case& c : cases) {
    const QString path = Write(QByteArray("[General]\nPanelCount=1\n") + c.General + "\n");
    List.AddDevice();  // loading empties the list first
    QString err;
    EXPECT_EQ(List.LoadFromFile(path, c.Force, &err), c.Loads) << c.General;
    if (c.Loads) {
      ASSERT_EQ(List.Count(), 1) << c.General;
      EXPECT_EQ(List[0]->FDeviceType, c.Family) << c.General;
    } else {
      EXPECT_EQ(List.Count(), 0) << c.General;
      EXPECT_EQ(err, QStringLiteral("Unknown device type in file you are attempting to load.")) << c.General;
    }
  }
}

// Reals go to the file with "." whatever the user's locale says.
TEST_F(ConfigFile, SavingUnderACommaLocaleWritesPoints) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const std::string cBefore = std::setlocale(LC_ALL, nullptr);
  const bool cComma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  TDeviceProperties* d = List.AddDevice();
  d->IOHandler(ioAnalogIn)->IOList()->IO(0)->FIOMin = -12.75f;
  const QString path = Dir.File(QStringLiteral("comma.kvset"));
  const bool saved = List.SaveToFile(path);
  QLocale::setDefault(before);
  std::setlocale(LC_ALL, cBefore.c_str());
  ASSERT_TRUE(saved);
  const QByteArray text = Read(path);
  EXPECT_TRUE(text.contains("IOMin_0=-12.75\r\n")) << text.toStdString();
  EXPECT_FALSE(text.contains("-12,75"));
  if (!cComma) GTEST_LOG_(INFO) << "no comma C locale installed; checked with the Qt locale only";
}

// A failed save never destroys the previous file. The write is made to fail by a file
// size limit, which holds even for root.
TEST_F(ConfigFile, FailedSaveKeepsThePreviousFile) {
  List.AddDevice();
  const QString path = Write("[General]\nPanelCount=1\nDeviceType_str=dtQVA\n");
  const QByteArray before = Read(path);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  QString err;
  const bool saved = List.SaveToFile(path, &err);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  EXPECT_FALSE(err.isEmpty());
  EXPECT_EQ(Read(path), before);
}

// A save keeps what the file holds besides the devices' own keys: sections and keys of
// other programs, keys of newer software in a device's sections. Sections of devices no
// longer in the list, the older unprefixed sections and another family's keys go.
TEST_F(ConfigFile, SaveKeepsWhatTheProgramDoesNotOwn) {
  const QString path = Dir.Write(QStringLiteral("keep.kvset"),
      "[Customer]\nName=Cold store 4\nPhone=123\n"
      "[General]\nPanelCount=3\nDeviceType_str=dtQVA\nNote=commissioned in May\n"
      "[Properties_0_Parameters]\nd01=77\nx99=5\n[Properties_0_IO_DI]\nPolarity=0\nFuture_0=3\n"
      "[Properties_1_Parameters]\nd01=78\ny01=1\n[Properties_2_Parameters]\nd01=79\nz01=1\n");
  QString err;
  ASSERT_TRUE(List.LoadFromFile(path, dtUnknown, &err)) << err.toStdString();
  ASSERT_EQ(List.Count(), 3);
  List[0]->Params()->Items(test::tlDelay)->SetIntValue(80);
  List.Delete(2);
  ASSERT_TRUE(List.SaveToFile(path, &err)) << err.toStdString();

  TIniFile ini;
  ini.SetText(Read(path).toStdString());
  EXPECT_EQ(ini.ReadString("Customer", "Name"), "Cold store 4");
  EXPECT_EQ(ini.ReadString("Customer", "Phone"), "123");
  EXPECT_EQ(ini.ReadString("General", "Note"), "commissioned in May");
  EXPECT_EQ(ini.ReadString("General", "PanelCount"), "2");
  EXPECT_EQ(ini.ReadString("Properties_0_Parameters", "d01"), "80");  // the program's value wins
  EXPECT_EQ(ini.ReadString("Properties_0_Parameters", "x99"), "5");
  EXPECT_EQ(ini.ReadString("Properties_0_IO_DI", "Future_0"), "3");
  EXPECT_EQ(ini.ReadString("Properties_1_Parameters", "y01"), "1");
  EXPECT_FALSE(ini.SectionExists("Properties_2_Parameters"));
  EXPECT_TRUE(ini.ReadSections().front() == "Customer" || ini.ReadSections().front() == "General");

  // An older single-device file: its unknown keys move to the device's new sections.
  const QString older = Dir.Write(QStringLiteral("older.kvset"), "[General]\nDeviceType=QVA\nSite=North\n[Parameters]\nd01=42\nx99=6\n[Extra]\na=b\n");
  ASSERT_TRUE(List.LoadFromFile(older, dtUnknown, &err)) << err.toStdString();
  ASSERT_TRUE(List.SaveToFile(older, &err)) << err.toStdString();
  ini.SetText(Read(older).toStdString());
  EXPECT_FALSE(ini.SectionExists("Parameters"));
  EXPECT_FALSE(ini.ValueExists("General", "DeviceType"));
  EXPECT_EQ(ini.ReadString("General", "DeviceType_str"), "dtQVA");
  EXPECT_EQ(ini.ReadString("General", "Site"), "North");
  EXPECT_EQ(ini.ReadString("Properties_0_Parameters", "d01"), "42");
  EXPECT_EQ(ini.ReadString("Properties_0_Parameters", "x99"), "6");
  EXPECT_EQ(ini.ReadString("Extra", "a"), "b");

  // Saved over another family's file: its device keys go, the rest stays.
  const QString other = Dir.Write(QStringLiteral("rdc.kvset"),
                                  "[General]\nPanelCount=1\nDeviceType_str=dtRDC210\n"
                                  "[Properties_0_Parameters]\nA01=3\n[Customer]\nName=X\n");
  ASSERT_TRUE(List.SaveToFile(other, &err)) << err.toStdString();
  ini.SetText(Read(other).toStdString());
  EXPECT_FALSE(ini.ValueExists("Properties_0_Parameters", "A01"));
  EXPECT_EQ(ini.ReadString("Customer", "Name"), "X");
  EXPECT_EQ(ini.ReadString("General", "DeviceType_str"), "dtQVA");

  TDevicePropertiesList back(dtQVA, Factory());
  ASSERT_TRUE(back.LoadFromFile(path, dtUnknown, &err)) << err.toStdString();
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back[0]->MBWord(test::tlDelay), 80);
  EXPECT_EQ(back[1]->MBWord(test::tlDelay), 78);
}

// Files that are no configuration: a clear error or what makes sense, nothing else.
TEST_F(ConfigFile, FilesThatAreNoConfigurationFailClearlyOrLoadWhatMakesSense) {
  QString err;
  // Binary junk names no family.
  QByteArray junk;
  for (int i = 0; i < 4096; ++i) junk += char((i * 131 + 7) & 0xFF);
  EXPECT_FALSE(List.LoadFromFile(Write(junk), dtUnknown, &err));
  EXPECT_EQ(List.Count(), 0);
  // ... and with a family chosen it gives one device of factory values.
  ASSERT_TRUE(List.LoadFromFile(Write(junk), dtQVA, &err)) << err.toStdString();
  EXPECT_EQ(List.Count(), 1);

  // A count that is there but no number of devices is a file error, never "one device
  // of factory values" (which a write would then send).
  for (const char* count : {"1000000000", "-1", "248", "two", "1.0", "9223372036854775808", "2 devices", ""}) {
    EXPECT_FALSE(List.LoadFromFile(Write(QByteArray("[General]\nDeviceType_str=dtQVA\nPanelCount=") + count +
                                         "\n[Properties_0_Parameters]\nd01=77\n[Properties_1_Parameters]\nd01=78\n"),
                                   dtQVA, &err))
        << count;
    EXPECT_TRUE(err.startsWith("The file gives an invalid number of devices: ")) << count << ": " << err.toStdString();
    EXPECT_EQ(List.Count(), 0) << count;
  }
  EXPECT_EQ(TDevicePropertiesList::ReadPanelCount(Write("[General]\nPanelCount=1000000000\n")), kMaxPanelCount);

  // Absurd values are ignored key by key.
  ASSERT_TRUE(List.LoadFromFile(Write("[General]\nPanelCount=1\nDeviceType_str=dtQVA\n"
                                      "[Properties_0_Parameters]\nd01=70000\nr01=nan\no02=-40000\nf01=1\n"
                                      "[Properties_0_IO_AI]\nPolarity=99999\nPhysAddr_0=1000000000\n"
                                      "SelectedType_0=77\nMin_0=1e300\nIOMax_0=inf\nMax_1=7.5\n"),
                                dtUnknown, &err))
      << err.toStdString();
  TDeviceProperties* d = List[0];
  EXPECT_EQ(d->MBWord(test::tlDelay), 30);
  EXPECT_FLOAT_EQ(d->Params()->FloatVal(test::tlSetpoint), 2.0f);
  EXPECT_EQ(d->MBWord(test::tlMode), 0);
  EXPECT_EQ(d->MBWord(test::tlFlag), 1);
  TModBusIO* ai = d->IOHandler(ioAnalogIn)->IOList()->IO(0);
  EXPECT_EQ(ai->FPhysicalIO, -1);  // a channel the device does not have is no channel
  EXPECT_EQ(ai->FSelectedType, 1);
  EXPECT_FLOAT_EQ(ai->FMin, -60.0f);
  EXPECT_FLOAT_EQ(d->IOHandler(ioAnalogIn)->IOList()->IO(1)->FMax, 7.5f);

  // A file far larger than any configuration is refused before it is parsed.
  QByteArray big(int(kMaxConfigFileSize) + 1, 'a');
  EXPECT_FALSE(List.LoadFromFile(Write(big), dtQVA, &err));
  EXPECT_TRUE(err.contains("too large")) << err.toStdString();
  // So is one section with more keys than any catalogue has.
  QByteArray many = "[General]\nDeviceType_str=dtQVA\n[Parameters]\n";
  for (int i = 0; i <= kMaxConfigKeysPerSection; ++i) many += "k" + QByteArray::number(i) + "=1\n";
  EXPECT_FALSE(List.LoadFromFile(Write(many), dtQVA, &err));
  EXPECT_FALSE(List.LoadFromFile(Dir.File(QStringLiteral("missing.kvset")), dtQVA, &err));

  // The key limit is what 247 devices of the largest family need, with room to spare:
  // such a file loads, one with far more keys (in sections within the per-section limit,
  // which took hundreds of megabytes) does not.
  auto devices = [](int count, int keysPerDevice) {
    QByteArray t = "[General]\nDeviceType_str=dtQVA\nPanelCount=" + QByteArray::number(count) + "\n";
    for (int i = 0; i < count; ++i) {
      int left = keysPerDevice;
      for (const char* kind : {"Parameters", "IO_DI", "IO_DO", "IO_AI", "IO_AO"}) {
        t += "[Properties_" + QByteArray::number(i) + "_" + kind + "]\n";
        const int n = std::min(left, kMaxConfigKeysPerSection);
        for (int k = 0; k < n; ++k) t += "k" + QByteArray::number(k) + "=1\n";
        left -= n;
      }
    }
    return t;
  };
  ASSERT_TRUE(List.LoadFromFile(Write(devices(kMaxPanelCount, 980)), dtQVA, &err)) << err.toStdString();
  EXPECT_EQ(List.Count(), kMaxPanelCount);
  EXPECT_FALSE(List.LoadFromFile(Write(devices(200, 3 * kMaxConfigKeysPerSection)), dtQVA, &err));
  EXPECT_EQ(err, "The file is not a configuration file.");
}

}  // namespace
}  // namespace kv
