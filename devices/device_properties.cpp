// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/device_properties.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/number_text.h"
#include "model/process_state.h"

namespace kv {

namespace {

// The fixed order of the four IO kinds for setup, loading and saving. size_t(kind) indexes the
// per-kind arrays.
constexpr std::array<TIOKind, 4> kKinds = {ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut};

std::string Std(const QString& s) { return s.toStdString(); }

// An empty prefix gives the bare suffix ("Parameters"). A prefix "Dev1" gives "Dev1_Parameters".
QString SectionName(const QString& prefix, const QString& suffix) {
  return prefix.isEmpty() ? suffix : prefix + QLatin1Char('_') + suffix;
}

// The keys of one section by upper-case name: one pass over the section instead of one
// search per key.
QHash<QByteArray, std::string> SectionMap(const TIniFile& ini, const QString& section) {
  QHash<QByteArray, std::string> map;
  for (const std::string& kv : ini.ReadSectionValues(Std(section))) {
    const size_t eq = kv.find('=');
    // Lines without "=" are skipped.
    if (eq == std::string::npos) continue;
    const QByteArray key = QByteArray::fromStdString(UpperAscii(kv.substr(0, eq)));
    // Keys are upper-cased, so "physaddr_0" and "PhysAddr_0" collide, and the first occurrence
    // wins.
    if (!map.contains(key)) map.insert(key, kv.substr(eq + 1));
  }
  return map;
}

const std::string* Find(const QHash<QByteArray, std::string>& map, const QString& key) {
  auto it = map.constFind(QByteArray::fromStdString(UpperAscii(Std(key))));
  return it == map.constEnd() ? nullptr : &it.value();
}

// A register word: 0..65535, negative values down to -32768 as their two's complement.
std::optional<uint16_t> Word(const std::string* text) {
  if (!text) return std::nullopt;
  auto v = ParseInt64(*text);
  // "-1" becomes 0xFFFF, the same word as "65535". "65536" and "-32769" are rejected, which leaves
  // the current value in place.
  if (!v || *v < -32768 || *v > 65535) return std::nullopt;
  return static_cast<uint16_t>(static_cast<uint64_t>(*v) & 0xFFFFu);
}

std::optional<int64_t> Integer(const std::string* text) { return text ? ParseInt64(*text) : std::nullopt; }

// A real that fits the single-precision fields.
std::optional<float> Real(const std::string* text) {
  if (!text) return std::nullopt;
  auto v = ParseDouble(*text);
  // Values outside float range are rejected rather than turned into infinity.
  if (!v || std::fabs(*v) > double(std::numeric_limits<float>::max())) return std::nullopt;
  return static_cast<float>(*v);
}

// The shortest text that reads back as the same single-precision value, with ".".
std::string FloatText(float v) {
  char buf[64];
  // to_chars with no format gives the shortest text that reads back to the same float, independent
  // of locale. 64 bytes is ample for any float.
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

}  // namespace

QString DeviceTypeEnumName(TDeviceType t) {
  switch (t) {
    case dtRDC210: return QStringLiteral("dtRDC210");
    case dtQVA: return QStringLiteral("dtQVA");
    case dtRDC260: return QStringLiteral("dtRDC260");
    case dtUnknown: break;
  }
  return QStringLiteral("dtUnknown");
}

std::optional<TDeviceType> DeviceTypeFromEnumName(const QString& name) {
  // Matching ignores case and surrounding blanks, so " DTQVA" gives dtQVA. "dtUnknown" yields
  // dtUnknown; only unmatched names yield nullopt.
  for (TDeviceType t : {dtUnknown, dtRDC210, dtQVA, dtRDC260})
    if (name.trimmed().compare(DeviceTypeEnumName(t), Qt::CaseInsensitive) == 0) return t;
  return std::nullopt;
}

QString IOSectionName(TIOKind kind) {
  switch (kind) {
    case ioDigitalIn: return QStringLiteral("IO_DI");
    case ioDigitalOut: return QStringLiteral("IO_DO");
    case ioAnalogIn: return QStringLiteral("IO_AI");
    case ioAnalogOut: return QStringLiteral("IO_AO");
  }
  return QString();
}

TDeviceProperties::TDeviceProperties(TDeviceType deviceType, int numDigitalIn, int numDigitalOut, int numAnalogIn,
                                     int numAnalogOut, uint16_t mainSwitchWPXLabel,
                                     const TIOConfigAddresses& ioConfigAddr, const QStringList& ssrdoNames,
                                     const QStringList& noWriteSystemLabels)
    : FDeviceType(deviceType),
      FNumIO{numDigitalIn, numDigitalOut, numAnalogIn, numAnalogOut},
      FMainSwitchWPXLabel(mainSwitchWPXLabel),
      FIOConfigAddr(ioConfigAddr),
      FSSRDONames(ssrdoNames),
      FNoWriteSystemLabels(noWriteSystemLabels) {}

TDeviceProperties::~TDeviceProperties() = default;

void TDeviceProperties::Setup() {
  // A second call returns at once, so Setup builds the handlers only once.
  if (FParamHandler) return;
  FDeviceAddress = 1;
  auto ph = std::make_unique<TParameterHandler>();
  ph->FMainSwitchWPXLabel = FMainSwitchWPXLabel;
  ph->FNoWriteSystemLabels = FNoWriteSystemLabels;
  // The callbacks capture this. The handlers are owned by this object and do not outlive it.
  ph->FOnAddParameters = [this](TModbusItemList* sender) {
    DoAddParameters(static_cast<TModbusParameterList*>(sender));
  };
  TParameterHandler* raw = ph.get();
  // The handler is stored, and its list given the version source, before Initialize runs. Code
  // reached from Initialize through the callbacks therefore finds both set.
  FParamHandler = std::move(ph);
  raw->Params()->SetVersionSource(&FVersion);
  raw->Initialize();
  for (TIOKind kind : kKinds) {
    // IO handlers are built only after the parameter list is initialised, because each one takes
    // that list.
    auto io = std::make_unique<TIOHandler>(Params(), kind, FNumIO[size_t(kind)]);
    io->FIOConfigAddr = FIOConfigAddr;
    io->FSSRDONames += FSSRDONames;
    io->FOnAddIOValues = [this, kind](TModbusItemList* sender) {
      DoAddIOValues(static_cast<TModBusIOList*>(sender), kind);
    };
    io->FOnAddIOValues_1_6 = [this](TModbusItemList* sender) {
      DoAddIOValues_1_6(static_cast<TModBusIOList*>(sender));
    };
    io->IOList()->SetVersionSource(&FVersion);
    FIOHandler[size_t(kind)] = std::move(io);
    if (kind == ioAnalogIn) InitializeAnalogInputs();
    else FIOHandler[size_t(kind)]->Initialize();
  }
  // The relay channels first: the default assignment leaves them free.
  FIOHandler[size_t(ioDigitalOut)]->SetSSRChannels(FSSRChannel, FSSRChannel2);
  // Defaults come last, after every handler exists and the relay channels are set.
  for (auto& io : FIOHandler) io->DefaultIOConfig();
}

// Requires Setup first, since the handlers are dereferenced without a check.
void TDeviceProperties::SetMBHandler(TModbusConnectionHandler* mbHandler) {
  FParamHandler->SetMBHandler(mbHandler);
  for (auto& io : FIOHandler) io->SetMBHandler(mbHandler);
}

void TDeviceProperties::LoadFromFile(const TIniFile& ini, const QString& prefix) {
  TModbusParameterList* params = Params();
  const auto values = SectionMap(ini, SectionName(prefix, QStringLiteral("Parameters")));
  // Only parameters present in the list are read; file keys naming no parameter are ignored.
  for (int i = 0; i < params->Count(); ++i) {
    TModbusItem* p = params->Items(i);
    // A missing or senseless key keeps the current value.
    if (auto w = Word(Find(values, p->WPXLabel()))) p->SetReadValue(*w);
  }
  for (TIOKind kind : kKinds) {
    TIOHandler* h = IOHandler(kind);
    const auto map = SectionMap(ini, SectionName(prefix, IOSectionName(kind)));
    TModBusIOList* list = h->IOList();
    // Reset on every load, so a missing section reports 0 functions.
    FIOFileCount[size_t(kind)] = 0;
    if (map.isEmpty()) {
      // Visibility depends on the settings just loaded, so the default is made now, not
      // the one made for the factory values.
      FIOFileState[size_t(kind)] = iofsDefault;
      h->DefaultIOConfig();
      continue;
    }
    // The functions the section lists: one past its highest "PhysAddr_" number.
    int count = 0, keys = 0;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
      // Map keys are upper-case, hence the upper-case prefix. mid(9) skips its nine characters.
      if (!it.key().startsWith("PHYSADDR_")) continue;
      const auto n = ParseInt64(it.key().mid(9).toStdString());
      // Non-numeric suffixes, negatives and numbers above 100000 do not count.
      if (!n || *n < 0 || *n > 100000) continue;
      count = std::max(count, int(*n) + 1);
      ++keys;
    }
    FIOFileCount[size_t(kind)] = count;
    // Keys PhysAddr_0..7 with a list of 8 give iofsFile. Keys PhysAddr_0 and PhysAddr_9 give count
    // 10 but only 2 keys, so iofsOtherLayout. Matching indices are read either way.
    FIOFileState[size_t(kind)] = count == list->Count() && keys == count ? iofsFile : iofsOtherLayout;
    if (auto w = Word(Find(map, QStringLiteral("Polarity")))) h->Polarity().SetReadValue(*w);
    for (int j = 0; j < list->Count(); ++j) {
      TModBusIO* io = list->IO(j);
      const QString n = QString::number(j);
      // An address outside -1..MaxIO is stored as -1 (unassigned) rather than leaving the old
      // value.
      if (auto ch = Integer(Find(map, QStringLiteral("PhysAddr_") + n)))
        io->FPhysicalIO = (*ch >= -1 && *ch <= h->MaxIO()) ? static_cast<int>(*ch) : -1;
      // Type 0 is accepted even when FIOType is empty; any other type must index FIOType.
      if (auto t = Integer(Find(map, QStringLiteral("SelectedType_") + n)))
        if (*t >= 0 && (*t < io->FIOType.size() || *t == 0)) io->FSelectedType = static_cast<int>(*t);
      if (auto v = Real(Find(map, QStringLiteral("Min_") + n))) io->FMin = *v;
      if (auto v = Real(Find(map, QStringLiteral("Max_") + n))) io->FMax = *v;
      if (auto v = Real(Find(map, QStringLiteral("IOMin_") + n))) io->FIOMin = *v;
      if (auto v = Real(Find(map, QStringLiteral("IOMax_") + n))) io->FIOMax = *v;
    }
  }
}

void TDeviceProperties::SaveToFile(TIniFile& ini, const QString& prefix) const {
  TModbusParameterList* params = Params();
  const std::string section = Std(SectionName(prefix, QStringLiteral("Parameters")));
  for (int i = 0; i < params->Count(); ++i) {
    const TModbusItem* p = params->Items(i);
    // Labels marked no-write are left out, so LoadFromFile keeps their current values.
    if (FParamHandler->FNoWriteSystemLabels.contains(p->WPXLabel())) continue;
    ini.WriteInteger(section, Std(p->WPXLabel()), p->WriteValue());
  }
  for (TIOKind kind : kKinds) {
    const TIOHandler* h = IOHandler(kind);
    const std::string s = Std(SectionName(prefix, IOSectionName(kind)));
    ini.WriteInteger(s, "Polarity", h->Polarity().WriteValue());
    const TModBusIOList* list = h->IOList();
    for (int j = 0; j < list->Count(); ++j) {
      const TModBusIO* io = list->IO(j);
      const std::string n = std::to_string(j);
      ini.WriteInteger(s, "PhysAddr_" + n, io->FPhysicalIO);
      ini.WriteInteger(s, "SelectedType_" + n, io->FSelectedType);
      // Min and Max are written through Minimum and Maximum with the parameters, while IOMin and
      // IOMax are written from the stored fields.
      ini.WriteString(s, "Min_" + n, FloatText(io->Minimum(params)));
      ini.WriteString(s, "Max_" + n, FloatText(io->Maximum(params)));
      ini.WriteString(s, "IOMin_" + n, FloatText(io->FIOMin));
      ini.WriteString(s, "IOMax_" + n, FloatText(io->FIOMax));
    }
  }
}

void TDeviceProperties::InitializeAnalogInputs() {
  // Controllers of major version 1 below 1.70 number their analog inputs the old way.
  TIOHandler* io = IOHandler(ioAnalogIn);
  if (FVersion.LegacyAnalogLayout()) io->InitializeVersion_1_6();
  else io->Initialize();
}

void TDeviceProperties::SetVersion(TDeviceVersion version) {
  // The layout is rebuilt only after Setup and only when the legacy flag changes. Moving between
  // two versions with the same layout keeps the analog configuration.
  const bool relayout = IsSetUp() && version.LegacyAnalogLayout() != FVersion.LegacyAnalogLayout();
  // Must be assigned before InitializeAnalogInputs, which reads FVersion to choose the layout.
  FVersion = version;
  if (!relayout) return;
  InitializeAnalogInputs();
  // A rebuilt layout gets the default configuration, since the old assignments describe the other
  // numbering.
  IOHandler(ioAnalogIn)->DefaultIOConfig();
}

void TDeviceProperties::AssignValues(const TDeviceProperties& other) {
  Params()->AssignValues(*other.Params());
  for (TIOKind kind : kKinds) IOHandler(kind)->AssignValues(*other.IOHandler(kind));
}

QString TDeviceProperties::ParamStr(int idx) const {
  const TModbusItem* p = Params()->Items(idx);
  // An excluded parameter or an alarm shows "-" instead of a value.
  if (!p->FIncluded || p->FIsAlarm) return QStringLiteral("-");
  return p->DisplayValueStr();
}

void TDeviceProperties::SetMBDWord(uint32_t value, int lbl1, int lbl2) {
  // The high word goes to lbl1 and the low word to lbl2: 0x00012345 gives 1 and 0x2345.
  MBItem(lbl1)->SetIntValue(static_cast<int>(value >> 16));
  MBItem(lbl2)->SetIntValue(static_cast<int>(value & 0xFFFFu));
}

void TDeviceProperties::SetParamFromJsonStr(const QString& label, const QString& value) {
  const int idx = Params()->IndexOfLabel(label);
  // An unknown label, a read-only parameter or a non-integer text is ignored without any report.
  if (idx < 0) return;
  TModbusItem* p = Params()->Items(idx);
  if (p->FRO) return;
  bool ok = false;
  // Base 10 only, so "0x10" fails and changes nothing.
  const int v = value.trimmed().toInt(&ok, 10);
  if (ok) p->SetIntValue(v);
}

QString TDeviceProperties::GetParamAsJsonStr(const QString& label) const {
  const int idx = Params()->IndexOfLabel(label);
  if (idx < 0) return QString();
  const TModbusItem* p = Params()->Items(idx);
  // Empty for unknown and read-only labels, the same labels the setter ignores.
  if (p->FRO) return QString();
  return QString::number(p->IntValue());
}

}  // namespace kv
