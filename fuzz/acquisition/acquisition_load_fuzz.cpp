// SPDX-License-Identifier: GPL-3.0-or-later
// A whole recording from arbitrary bytes: an acquisition description and the sample
// files of its first three devices (parts separated by "@@@" lines; an empty part is a
// missing file), loaded the way the program opens a recording. Every complete record of
// each file loads, a missing file ends the load at its device, and the description that
// was read saves and reads back to the same devices and curves.
#include <QFile>

#include "acquisition/data_acquisition_device.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kv;
  const auto parts = fuzz::SplitParts(fuzz::Bytes(data, size), 4);
  const QString description = fuzz::WriteFile(QStringLiteral("rec.kvacq"), parts[0]);
  std::vector<qint64> fileSizes;
  for (int i = 0; i < 3; ++i) {
    const QString name = QStringLiteral("rec. %1.kvsmp").arg(i, 2, 10, QLatin1Char('0'));
    QFile::remove(fuzz::WorkDir().filePath(name));
    if (!parts[size_t(i + 1)].empty()) {
      fuzz::WriteFile(name, parts[size_t(i + 1)]);
      fileSizes.push_back(qint64(parts[size_t(i + 1)].size()));
    } else {
      fileSizes.push_back(-1);
    }
  }

  TDataAcquisitionDeviceList list;
  if (!list.LoadFile(description)) KV_FUZZ_FAIL();  // a readable file always loads
  bool missing = false;
  for (int i = 0; i < list.Count(); ++i) {
    const TDataAcquisitionDevice* d = list.Items(i);
    const TDeviceSamples& s = d->Samples();
    KV_FUZZ_CHECK(d->Count() == s.CurveCount());
    const qint64 bytes = i < 3 ? fileSizes[size_t(i)] : -1;
    missing = missing || bytes < 0;
    const size_t expected = missing ? 0 : size_t(bytes) / (8 + 4 * size_t(d->Count()));
    KV_FUZZ_CHECK(s.Count() == expected);
    if (s.Count()) {
      (void)s.IndexRange(s.Time(0), s.LastTime());
      for (int c = 0; c < s.CurveCount(); ++c) (void)s.BucketMinMax(c, 0, s.Count(), 5);
    }
  }

  const QString again = fuzz::WorkDir().filePath(QStringLiteral("again.kvacq"));
  if (!list.WriteDataConfig(again)) KV_FUZZ_FAIL();
  TDataAcquisitionDeviceList back;
  if (!back.ReadDataConfig(again)) KV_FUZZ_FAIL();
  KV_FUZZ_CHECK(back.Count() == list.Count());
  for (int i = 0; i < list.Count(); ++i) {
    const TDataAcquisitionDevice* a = list.Items(i);
    const TDataAcquisitionDevice* b = back.Items(i);
    KV_FUZZ_CHECK(a->Count() == b->Count() && a->FDeviceAddress == b->FDeviceAddress);
    for (int k = 0; k < a->Count(); ++k)
      KV_FUZZ_CHECK(a->Items(k)->Title() == b->Items(k)->Title() && a->Items(k)->Color() == b->Items(k)->Color());
  }
  return 0;
}
