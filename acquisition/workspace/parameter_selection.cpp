// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/workspace/parameter_selection.h"

#include <algorithm>
#include <set>

#include "devices/device_properties.h"
#include "model/translate_qt.h"

namespace kv {
namespace {

// Maps each input/output kind to the selection group of the same kind.
TSelectionGroupKind GroupOfIO(TIOKind k) {
  switch (k) {
    case ioDigitalIn: return sgkDigitalIn;
    case ioDigitalOut: return sgkDigitalOut;
    case ioAnalogIn: return sgkAnalogIn;
    case ioAnalogOut: return sgkAnalogOut;
  }
  // A value outside the four enumerators falls back to the digital-input group.
  return sgkDigitalIn;
}

// Status variables and parameters share one collection when copying (both are parameters).
int CopyBucket(TSelectionGroupKind k) { return k == sgkStatus ? int(sgkParameters) : int(k); }

// The rule is trimmed and compared case-insensitively with exactly two phrases. Any other text, an
// empty rule included, does not count as never visible.
bool NeverVisible(const QString& rule) {
  const QString r = rule.trimmed();
  return r.compare(QLatin1String("Never"), Qt::CaseInsensitive) == 0 ||
         r.compare(QLatin1String("Never (accessible only via serial comm.)"), Qt::CaseInsensitive) == 0;
}

// Only an item of type mitParam that is not read-only is editable, and the entry text depends on
// that. Checked starts from the item's current FInDataAcquision flag, so the dialog opens showing
// what is already being recorded.
TSelectionEntry Entry(TModbusItem* item, int label) {
  TSelectionEntry e;
  e.Item = item;
  e.Label = label;
  e.Editable = ModbusItemTypeOf(item) == mitParam && !item->FRO;
  e.Text = SelectionEntryText(item, e.Editable);
  e.Checked = item->FInDataAcquision;
  return e;
}

}  // namespace

QString SelectionGroupCaption(TSelectionGroupKind k) {
  switch (k) {
    case sgkStatus: return TrQ("Status parameters");
    case sgkDigitalIn: return TrQ("Digital input");
    case sgkDigitalOut: return TrQ("Digital output");
    case sgkAnalogIn: return TrQ("Analog input");
    case sgkAnalogOut: return TrQ("Analog output");
    case sgkParameters: return TrQ("Parameters");
  }
  // A value outside the enumeration gives an empty caption.
  return QString();
}

// For name "P1", description "Speed" and label "L" this gives "P1. (Speed. L)". An editable entry
// also gets a tab and the translated note appended.
QString SelectionEntryText(const TModbusItem* item, bool editable) {
  QString t = item->FName + QStringLiteral(". (") + item->FDescription + QStringLiteral(". ") + item->FWPXLabel +
              QStringLiteral(")");
  if (editable) t += QLatin1Char('\t') + TrQ("Can be changed when data acquisition is running");
  return t;
}

// Every page gets six groups in a fixed order: status, the four input/output kinds, then
// parameters. Empty groups are still added. Status and parameter entries are labelled with the
// parameter's index in Params(), and input/output entries with the index in their own IO list.
TSelectionPage BuildSelectionPage(TDeviceProperties* device, int configIndex, const QString& name,
                                  const TLabelList* statusVars, const TControlVisibleFunc& controlVisible) {
  TSelectionPage page;
  page.Name = name;
  page.ConfigIndex = configIndex;
  page.Address = device->FDeviceAddress;
  TModbusParameterList* params = device->Params();
  std::set<int> status;

  TSelectionGroup sg{sgkStatus, SelectionGroupCaption(sgkStatus), {}};
  if (statusVars)
    for (int lbl : *statusVars) {
      // Labels outside the parameter list give no item and are skipped.
      TModbusItem* it = lbl >= 0 && lbl < params->Count() ? params->Items(lbl) : nullptr;
      // A repeated label is skipped once it is in the set. The label enters the set before the
      // visibility test, so an invisible status variable is still kept out of the parameters group
      // below.
      if (!it || !status.insert(lbl).second) continue;
      if (it->Visible(params)) sg.Entries.push_back(Entry(it, lbl));
    }
  page.Groups.push_back(std::move(sg));

  for (TIOKind k : {ioDigitalIn, ioDigitalOut, ioAnalogIn, ioAnalogOut}) {
    TSelectionGroup g{GroupOfIO(k), SelectionGroupCaption(GroupOfIO(k)), {}};
    // A device without a handler or IO list for this kind gets an empty group.
    if (TIOHandler* h = device->IOHandler(k))
      if (TModBusIOList* list = h->IOList())
        for (int i = 0; i < list->Count(); ++i) {
          TModbusItem* it = list->Items(i);
          if (it && it->Visible(params)) g.Entries.push_back(Entry(it, i));
        }
    page.Groups.push_back(std::move(g));
  }

  TSelectionGroup pg{sgkParameters, SelectionGroupCaption(sgkParameters), {}};
  for (int i = 0; i < params->Count(); ++i) {
    // Items that are not TModbusParameter are never offered in the parameters group.
    auto* p = dynamic_cast<TModbusParameter*>(params->Items(i));
    if (!p) continue;
    // Additional parameters are always listed and skip every filter below.
    bool listed = p->FAdditionalParam;
    if (!listed)
      listed = !p->FRO && !status.count(i) && !p->FStatusVar && !NeverVisible(p->FVisibleFuncStr) &&
               !device->ParamHandler()->FNoWriteSystemLabels.contains(p->FWPXLabel) && (!controlVisible || controlVisible(i)) &&
               p->Visible(params) && !p->FLockable;
    if (listed) pg.Entries.push_back(Entry(p, i));
  }
  page.Groups.push_back(std::move(pg));
  return page;
}

// An out-of-range `from` changes nothing.
void CopySelectionsToOtherPages(std::vector<TSelectionPage>& pages, int from) {
  if (from < 0 || from >= int(pages.size())) return;
  // There is one set per CopyBucket value. Status and parameter labels share a bucket because both
  // are indexes into the parameter list. For example, label 5 checked as a status variable on the
  // source also checks label 5 in another page's parameters group. Label 2 of digital input says
  // nothing about label 2 of analog input.
  std::set<int> checked[6];
  for (const auto& g : pages[size_t(from)].Groups)
    for (const auto& e : g.Entries)
      if (e.Checked) checked[CopyBucket(g.Kind)].insert(e.Label);
  for (int p = 0; p < int(pages.size()); ++p) {
    if (p == from) continue;
    for (auto& g : pages[size_t(p)].Groups)
      for (auto& e : g.Entries) e.Checked = checked[CopyBucket(g.Kind)].count(e.Label) > 0;
  }
}

// A null item gives an empty title. With several devices, device "Pump" and item "Speed" give
// "Pump.Speed".
QString CurveTitle(const QString& deviceName, const TModbusItem* item, bool severalDevices) {
  if (!item) return QString();
  return severalDevices ? deviceName + QLatin1Char('.') + item->FName : item->FName;
}

void ApplySelection(const std::vector<TSelectionPage>& pages, TDataAcquisitionDeviceList& devices) {
  // The acquisition is rebuilt from scratch, so curves not checked on any page disappear.
  devices.Clear();
  // Whether titles carry the device name is decided from the number of pages, before pages without
  // checked entries are dropped.
  const bool several = pages.size() > 1;
  for (const TSelectionPage& page : pages) {
    TDataAcquisitionDevice* d = devices.Add(page.Address, page.Name, page.ConfigIndex);
    std::set<const TModbusItem*> seen;
    for (const auto& g : page.Groups)
      for (const auto& e : g.Entries) {
        // The flag is written for every entry, checked or not, so unchecked items are cleared too.
        e.Item->FInDataAcquision = e.Checked;
        // The same item appearing in more than one group of a page gets only one curve.
        if (!e.Checked || !seen.insert(e.Item).second) continue;
        d->AddItem(e.Item)->SetTitle(CurveTitle(page.Name, e.Item, several));
      }
    // The last index is taken as the device just added for this page, so a page with no checked
    // entries leaves no device behind.
    if (d->Count() == 0) devices.Delete(devices.Count() - 1);
  }
}

// Titles prefix the device name when the list holds more than one device.
void ApplyNames(TDataAcquisitionDeviceList& devices, const std::vector<TDeviceNameRow>& rows) {
  const bool several = devices.Count() > 1;
  for (int i = 0; i < devices.Count(); ++i) {
    TDataAcquisitionDevice* d = devices.Items(i);
    // The first row with a matching address wins. A device with no matching row keeps its current
    // name.
    for (const auto& r : rows)
      if (r.Address == d->FDeviceAddress) {
        d->FDeviceName = r.Name;
        break;
      }
    for (int k = 0; k < d->Count(); ++k) {
      TDataAcquisitionItem* c = d->Items(k);
      // Every curve with a device item is retitled from the possibly new device name. Curves
      // without one keep their title.
      if (c->FModbusItem) c->SetTitle(CurveTitle(d->FDeviceName, c->FModbusItem, several));
    }
  }
}

}  // namespace kv
