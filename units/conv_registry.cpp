// SPDX-License-Identifier: GPL-3.0-or-later
#include "units/conv_registry.h"

#include <QString>
#include <cstdio>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "base/translate.h"
#include "units/text_fill.h"

namespace kv {

// Keeps the process-wide registry of conversion families, conversion types and unit symbols in
// three lists indexed by identifier, each guarded by its own shared mutex. Registration takes an
// exclusive lock and uses the current list size as the new identifier, so identifiers count up
// from 1, and removal empties a slot without reusing it. Lookups and conversions take shared
// locks, check the index against the list size and the slot for null, then read. Both type-adding
// functions go through AddType, which checks the family, stores the type with its identifier set
// through the friend struct, then records the symbol at the same index. No function holds two
// locks at once.
struct TConvRegistryAccess {
  static void SetType(TConvTypeInfo& t, TConvType id) { t.FConvType = id; }
};

namespace {

// Lists grow in steps of 16 slots; slot 0 stays empty because identifier 0 is reserved.
constexpr size_t kGrowStep = 16;

// Families and Types start with one null entry, which fills reserved slot 0. Symbols starts empty
// and is grown only when a type is added.
struct TRegistry {
  std::shared_mutex FamilyLock;
  std::vector<std::shared_ptr<const TConvFamilyInfo>> Families{nullptr};
  std::shared_mutex TypeLock;
  std::vector<std::shared_ptr<const TConvTypeInfo>> Types{nullptr};
  std::shared_mutex SymbolLock;
  std::vector<std::optional<TConvUnitInfo>> Symbols;
};

// Never destroyed: threads and static destructors may still convert at process end.
TRegistry& Reg() {
  static TRegistry* r = new TRegistry;
  return *r;
}

template <typename T>
void GrowFor(std::vector<T>& list, size_t index) {
  // Capacity grows in multiples of 16; for example, index 16 with capacity 16 reserves
  // (16/16+1)*16 = 32.
  if (index < list.capacity()) return;
  list.reserve((index / kGrowStep + 1) * kGrowStep);
}

// Goes through QString so that the case-insensitive comparison also covers non-ASCII letters.
bool SameDescription(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// Formats the identifier as eight uppercase hex digits, so 42 becomes "[$0000002A]".
std::string UnknownId(unsigned id) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "[$%.8X]", id);
  return buf;
}

TConvType AddType(TConvFamily family, std::unique_ptr<TConvTypeInfo> info, const std::string& symbol) {
  TRegistry& r = Reg();
  // The family's description is read first so that no two locks are ever held at once.
  std::string familyDesc = ConvFamilyDescription(family);
  // Descriptions are unique without regard to case, so a registered family finds itself again by
  // its description. An unknown identifier fails here because its description is the bracketed
  // placeholder.
  if (family == 0 || FindConvFamily(familyDesc) != family) throw EConversionError(FillText(_("Illegal family"), {}));
  TConvType id;
  {
    std::unique_lock lock(r.TypeLock);
    for (const auto& t : r.Types)
      if (t && t->ConvFamily() == family && SameDescription(t->Description(), info->Description()))
        throw EConversionError(
            FillText(_("Conversion type (%s) already registered in %s"), {info->Description(), familyDesc}));
    // Above 0xFFFF entries the next identifier would not fit in 16 bits and would wrap to 0.
    if (r.Types.size() > 0xFFFF) throw EConversionError("conversion type list full");
    // The identifier is the size before the push, so the slot index equals the identifier.
    id = static_cast<TConvType>(r.Types.size());
    TConvRegistryAccess::SetType(*info, id);
    GrowFor(r.Types, id);
    r.Types.push_back(std::move(info));
  }
  {
    std::unique_lock lock(r.SymbolLock);
    // Pads the symbol list to the next multiple of 16, so identifier 17 with size 16 grows it to
    // 32 empty slots. Between the two locked sections, a reader may see the type before its
    // symbol.
    if (r.Symbols.size() <= id) r.Symbols.resize((id / kGrowStep + 1) * kGrowStep);
    r.Symbols[id] = TConvUnitInfo{symbol};
  }
  return id;
}

}  // namespace

TConvFamily AddConvFamily(const std::string& description) {
  TRegistry& r = Reg();
  std::unique_lock lock(r.FamilyLock);
  for (const auto& f : r.Families)
    if (f && SameDescription(f->Description(), description))
      throw EConversionError(FillText(_("Conversion family (%s) already registered"), {description}));
  if (r.Families.size() > 0xFFFF) throw EConversionError("conversion family list full");
  auto id = static_cast<TConvFamily>(r.Families.size());
  GrowFor(r.Families, id);
  r.Families.push_back(std::make_shared<TConvFamilyInfo>(id, description));
  return id;
}

TConvType AddConvTypeByFactor(TConvFamily family, const std::string& description, const std::string& symbol,
                              double factor) {
  return AddType(family, std::make_unique<TConvTypeFactor>(family, description, factor), symbol);
}

TConvType AddConvTypeByProcs(TConvFamily family, const std::string& description, TConversionProc toCommon,
                             const std::string& symbol, TConversionProc fromCommon) {
  return AddType(family, std::make_unique<TConvTypeProcs>(family, description, std::move(toCommon), std::move(fromCommon)),
                 symbol);
}

// Types are removed first, then their symbols, then the family. Slots are reset, not erased, so
// the other identifiers keep their indexes.
void UnregisterConvFamily(TConvFamily family) {
  TRegistry& r = Reg();
  std::vector<TConvType> removed;
  {
    std::unique_lock lock(r.TypeLock);
    for (auto& t : r.Types)
      if (t && t->ConvFamily() == family) {
        removed.push_back(t->ConvType());
        t.reset();
      }
  }
  {
    std::unique_lock lock(r.SymbolLock);
    for (TConvType id : removed)
      if (id < r.Symbols.size()) r.Symbols[id].reset();
  }
  std::unique_lock lock(r.FamilyLock);
  if (family < r.Families.size()) r.Families[family].reset();
}

bool TryConvertBetweenTypes(TConvType from, TConvType to, double value, double& result) {
  TRegistry& r = Reg();
  std::shared_lock lock(r.TypeLock);
  // Slot 0 is null, so identifier 0 fails at the null check below.
  if (from >= r.Types.size() || to >= r.Types.size()) return false;
  const auto& a = r.Types[from];
  const auto& b = r.Types[to];
  if (!a || !b || a->ConvFamily() != b->ConvFamily()) return false;
  // Goes through the family's common unit. With factors 1000 and 1, the value 2 becomes 2000 in
  // common units and 2000 in the target.
  result = b->FromCommon(a->ToCommon(value));
  return true;
}

double ConvertBetweenTypes(TConvType from, TConvType to, double value) {
  double result;
  if (!TryConvertBetweenTypes(from, to, value, result))
    throw EConversionError(
        FillText(_("Incompatible conversion types [%s, %s]"), {ConvTypeDescription(from), ConvTypeDescription(to)}));
  return result;
}

std::string ConvTypeDescription(TConvType type) {
  if (type == 0) return _("Illegal type");
  TRegistry& r = Reg();
  std::shared_lock lock(r.TypeLock);
  if (type < r.Types.size() && r.Types[type]) return r.Types[type]->Description();
  return UnknownId(type);
}

std::string ConvFamilyDescription(TConvFamily family) {
  if (family == 0) return _("Illegal family");
  TRegistry& r = Reg();
  std::shared_lock lock(r.FamilyLock);
  if (family < r.Families.size() && r.Families[family]) return r.Families[family]->Description();
  return UnknownId(family);
}

std::string ConvTypeSymbol(TConvType type, bool addBrackets) {
  TRegistry& r = Reg();
  std::string s;
  {
    std::shared_lock lock(r.SymbolLock);
    // An identifier beyond the symbol list yields "-", while an emptied or unset slot yields an
    // empty string.
    if (type >= r.Symbols.size())
      s.assign(1, '-');
    else if (r.Symbols[type])
      s = r.Symbols[type]->FUnitStr;
  }
  return addBrackets ? "[" + s + "]" : s;
}

// AddType refuses family 0, so any stored type has a nonzero family.
bool ConvTypeExists(TConvType type) { return ConvTypeFamily(type) != 0; }

TConvFamily ConvTypeFamily(TConvType type) {
  TRegistry& r = Reg();
  std::shared_lock lock(r.TypeLock);
  if (type < r.Types.size() && r.Types[type]) return r.Types[type]->ConvFamily();
  return 0;
}

TConvType FindConvType(TConvFamily family, const std::string& description) {
  TRegistry& r = Reg();
  std::shared_lock lock(r.TypeLock);
  // Linear scan that returns the first match.
  for (const auto& t : r.Types)
    if (t && t->ConvFamily() == family && SameDescription(t->Description(), description)) return t->ConvType();
  return 0;
}

TConvFamily FindConvFamily(const std::string& description) {
  TRegistry& r = Reg();
  std::shared_lock lock(r.FamilyLock);
  for (const auto& f : r.Families)
    if (f && SameDescription(f->Description(), description)) return f->ConvFamily();
  return 0;
}

}  // namespace kv
