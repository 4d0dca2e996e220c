// SPDX-License-Identifier: GPL-3.0-or-later
// The text export writes exactly what a plain cell-by-cell writer gives, for every time
// format and delimiter: the quick writer must not change a byte of what users have.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "acquisition/data_acquisition_device.h"
#include "acquisition/data_acquisition_item.h"
#include "acquisition/export_data_options.h"
#include "acquisition/sample_file.h"
#include "tests/acquisition/acq_test_util.h"
#include "tests/support/test_support.h"

namespace kv {
namespace {

// One cell as a spreadsheet reads it back: quoted when it holds the delimiter, a quote
// or a line break (nothing can be quoted with a quote as the delimiter).
std::string Cell(const std::string& text, const std::string& delim) {
  if (delim == "\"") return text;
  if (text.find(delim) == std::string::npos && text.find_first_of("\"\r\n") == std::string::npos) return text;
  std::string q = "\"";
  for (char c : text) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + '"';
}

// The plain writer: one cell at a time through the per-cell formatting functions.
std::string PlainExport(const TDataAcquisitionDeviceList& list, TExportDataOptions o) {
  const std::string delim = QString(o.Delimiter()).toStdString();
  const char dp = QLocale::system().decimalPoint().at(0).toLatin1();
  const TDeviceSamples& times = list.Items(list.Count() - 1)->Samples();
  const size_t n = times.Count();
  size_t first = 0;
  while (first < n && !(IsExportableTime(times.Time(first)) && times.Time(first) >= o.FromDateTime)) ++first;
  size_t last = first;
  while (last < n && !(IsExportableTime(times.Time(last)) && times.Time(last) >= o.ToDateTime)) ++last;
  if (last >= n) last = n - 1;
  std::string out = Cell("Time", delim);
  for (int d = 0; d < list.Count(); ++d)
    for (int c = 0; c < list.Items(d)->Count(); ++c) out += delim + Cell(list.Items(d)->Items(c)->Title().toStdString(), delim);
  out += "\r\n";
  o.InitSamples();
  for (size_t r = first; r <= last; ++r) {
    if (!IsExportableTime(times.Time(r))) continue;
    out += Cell(o.DateTimeValue(times.Time(r)).toStdString(), delim);
    for (int d = 0; d < list.Count(); ++d) {
      const TDataAcquisitionDevice* dev = list.Items(d);
      for (int c = 0; c < dev->Count(); ++c) {
        out += delim;
        if (r < dev->Samples().Count())
          out += Cell(FixedPrec7Text(dev->Samples().Value(c, r), dev->Items(c)->NumDecimals(), dp), delim);
      }
    }
    out += "\r\n";
  }
  return out;
}

class AcqExportBytes : public ::testing::Test {
 protected:
  // Device A: three curves over the first rows; device B (which gives the times): two
  // curves over more rows, with a few damaged times, across midnight, past 1 MB of text and
  // into the second chunk of the store.
  void SetUp() override {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> any(-3e4f, 3e4f), small(-1.f, 1.f);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), -0.0001f, -0.f, 1.5e8f, -2.5e9f,
                              12345.678f, 0.5f, 2.5f, 1e-9f, 9999999.f};
    const double t0 = test::Days(2024, 3, 5, 23, 59, 30) + 0.25 / 86400;
    auto value = [&](size_t r, int c) {
      if ((r + size_t(c)) % 37 == 0) return specials[(r / 37 + size_t(c)) % std::size(specials)];
      return c % 2 ? small(rng) : any(rng);
    };
    struct Dev {
      const char* Name;
      size_t Rows;
      std::vector<int> Decimals;
      std::vector<const char*> Titles;
    };
    const Dev devs[] = {{"A", 66000, {0, 2, 7}, {"Suction; \"p0\"", "T,air 1.5", "x"}},
                        {"B", 67000, {1, 3}, {"Valve\ttab", "Line\r\nbreak"}}};
    for (int i = 0; i < 2; ++i) {
      const Dev& dv = devs[i];
      TDataAcquisitionDevice* d = list.Add(uint32_t(i + 1), dv.Name, i);
      for (size_t c = 0; c < dv.Decimals.size(); ++c) {
        TDataAcquisitionItem* item = d->AddItem(nullptr);
        item->SetNumDecimals(uint16_t(dv.Decimals[c]));
        item->SetTitle(dv.Titles[c]);
      }
      const QString file = dir.File(QString("%1.kvsmp").arg(i));
      TSampleFileWriter w;
      ASSERT_TRUE(w.Open(file.toStdString(), int(dv.Decimals.size()), 120));
      std::vector<float> v(dv.Decimals.size());
      for (size_t r = 0; r < dv.Rows; ++r) {
        for (size_t c = 0; c < v.size(); ++c) v[c] = value(r, int(c));
        double t = t0 + double(r) * 0.37 / 86400;
        if (i == 1 && r % 16001 == 7) t = r % 2 ? std::numeric_limits<double>::quiet_NaN() : 1e300;
        ASSERT_TRUE(w.WriteRecord(t, v.data()));
      }
      ASSERT_TRUE(w.Close());
      ASSERT_TRUE(d->LoadFile(file));
      ASSERT_EQ(d->Samples().Count(), dv.Rows);
    }
  }
  test::TTempDir dir;
  TDataAcquisitionDeviceList list;
};

TEST_F(AcqExportBytes, EveryTimeFormatAndDelimiterMatchesThePlainWriter) {
  const QChar dp = QLocale::system().decimalPoint().at(0);
  struct Case {
    TAcqExportTimeFormat Time;
    TAcqExportColDelimiter Delim;
    QChar Custom;
    bool Whole;  // the whole recording, else a few hundred rows from its middle
  };
  const Case cases[] = {
      {etfDefault, ecdSemicolon, {}, true},  {etfSeconds, ecdComma, {}, true},
      {etfSample, ecdTab, {}, false},        {etfCustom, ecdSpace, {}, false},
      {etfDefault, ecdCustom, dp, false},    {etfSeconds, ecdCustom, '"', false},
      {etfSample, ecdCustom, '1', false},    {etfCustom, ecdCustom, QChar(0xE4), false},
      {etfCustom, ecdSemicolon, {}, false},  {etfDefault, ecdCustom, 'e', false},
      {etfSeconds, ecdCustom, '-', false},   {etfSample, ecdCustom, 'N', false},
  };
  const TDeviceSamples& times = list.Items(1)->Samples();
  const QString file = dir.File("out.csv");
  for (const Case& k : cases) {
    TExportDataOptions o;
    o.TimeFormat = k.Time;
    o.ColDelimiter = k.Delim;
    if (k.Delim == ecdCustom) o.CustomDelim = k.Custom;
    // Milliseconds, a literal with the delimiter in it, and a 12-hour clock.
    o.CustomFormat = k.Delim == ecdSemicolon ? "yyyy/mm/dd hh:nn:ss.zzz 'at; x'" : "d.m.yy h:nn:s am/pm";
    o.FromDateTime = k.Whole ? 0 : times.Time(65400) - 1e-9;
    o.ToDateTime = k.Whole ? 1e9 : times.Time(65800) - 1e-9;
    const std::string expected = PlainExport(list, o);
    QString err;
    ASSERT_TRUE(ExportDataToText(list, o, file, &err)) << err.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray got = f.readAll();
    const std::string label = "time format " + std::to_string(k.Time) + ", delimiter " + std::to_string(k.Delim) +
                              " '" + QString(o.Delimiter()).toStdString() + "'";
    // The first differing line, rather than two megabytes of text.
    if (got.toStdString() != expected) {
      size_t at = 0;
      while (at < size_t(got.size()) && at < expected.size() && got[qsizetype(at)] == expected[at]) ++at;
      const size_t from = expected.rfind('\n', at) == std::string::npos ? 0 : expected.rfind('\n', at) + 1;
      FAIL() << label << ", " << got.size() << " bytes for " << expected.size() << "\n got: " << got.mid(qsizetype(from), 120).toStdString()
             << "\nwant: " << expected.substr(from, 120);
    }
    if (k.Whole) {
      EXPECT_GT(expected.size(), size_t(1) << 20) << "the buffer is flushed at least once";
    }
  }
}

}  // namespace
}  // namespace kv
