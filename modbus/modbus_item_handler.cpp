// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/modbus_item_handler.h"

#include <algorithm>
#include <stdexcept>

#include "model/translate_qt.h"
#include "modbus/transaction_wait.h"

namespace kv {

// Turns item-list operations (selections, reads, downloads, alarm reads and writes) into requests
// on the Modbus link and gathers their results and errors. Reads sort items by register and cut
// them into runs of adjacent registers, one holding-register read per run; writes collect main and
// alternate addresses into runs of consecutive registers, one multiple-register write per run.
// Each completion captures a weak pointer to the handler and the generation current at issue time,
// so one that arrives after the handler is destroyed or after AbandonPendingOperations does
// nothing. Read completions count FNumOperations down to zero; a failure on the line zeroes it and
// discards the link's queue. Callers wait with WaitForTransactionsToFinish or
// WaitForTransactionsInWorker.
void TItemToWriteGroup::AddItem(uint16_t addr, uint16_t value, TModbusItem* item) {
  // Duplicates are dropped and the first entry for an address wins: AddItem(10, 5, a) then
  // AddItem(10, 7, b) leaves only {10, 5, a}.
  for (const auto& w : *this)
    if (w.Addr == addr) return;
  push_back({addr, value, item});
}

// Stable, so entries the comparer ranks equal keep the order they were added in.
void TItemToWriteGroup::SortAddresses() { std::stable_sort(begin(), end(), TItemToWriteComparer()); }

// Joins the addresses in their current order, for example "10, 11, 40".
QString TItemToWriteGroup::AddressStr() const {
  QStringList parts;
  for (const auto& w : *this) parts << QString::number(w.Addr);
  return parts.join(QStringLiteral(", "));
}

// Compares the value as a float for exact equality; GroupedWrite uses a hit to skip writing an
// item's value to its alternate address.
bool TWriteExceptionList::HasException(uint16_t altAddr, float writeValue) const {
  for (const auto& e : *this)
    if (e.ModBusAddress == altAddr && e.ExceptionValue == writeValue) return true;
  return false;
}

// FAlive holds the only lasting strong pointer to this handler; completions keep weak copies, so
// once the handler is destroyed their lock() fails and they return.
TModbusItemHandler::TModbusItemHandler(TModbusItemList* itemList, TModbusParameterList* paramList,
                                       TModbusConnectionHandler* mbHandler)
    : FItemList(itemList), FParamList(paramList), FMBHandler(mbHandler),
      FAlive(std::make_shared<TModbusItemHandler*>(this)) {}

TModbusItemHandler::~TModbusItemHandler() = default;

// Throws before touching any state. FNumOperations is left alone here: each operation sets its own
// count. When FAutoClearErrors is off, errors accumulate across operations.
void TModbusItemHandler::StartOperation() {
  if (!FItemList || !FMBHandler) throw std::logic_error("item handler without item list or link");
  FRequestItems.clear();
  if (FAutoClearErrors) FErrors.clear();
}

// ---- selections ----

TLabelList TModbusItemHandler::DownloadSelection() {
  FInvalidItems.clear();
  FValidItems.clear();
  TLabelList out;
  // A label goes to the download when its item is valid, at register 2 or above and not an alarm;
  // every other label lands in FInvalidItems, so the two lists together cover every label.
  for (int label = 0; label < FItemList->Count(); ++label) {
    TModbusItem* it = FItemList->Items(label);
    // Registers 0 and 1 are never part of a download.
    if (it->ValidItem() && it->FAddr >= 2 && !it->FIsAlarm) out.push_back(label);
    else FInvalidItems.push_back(label);
  }
  FValidItems = out;
  return out;
}

// Unlike DownloadSelection, a valid item that is not selected lands in neither list. Parameters
// are chosen by MainEnabledFunc (all of them when it is unset); other items by their visibility.
TLabelList TModbusItemHandler::UISelection() {
  FInvalidItems.clear();
  FValidItems.clear();
  for (int label = 0; label < FItemList->Count(); ++label) {
    TModbusItem* it = FItemList->Items(label);
    if (!it->ValidItem()) {
      FInvalidItems.push_back(label);
      continue;
    }
    bool selected;
    if (auto* p = dynamic_cast<TModbusParameter*>(it)) selected = !MainEnabledFunc || MainEnabledFunc(p);
    else selected = it->Visible(FParamList, true);
    if (selected) FValidItems.push_back(label);
  }
  return FValidItems;
}

// Both counts rebuild FValidItems and FInvalidItems as a side effect.
int TModbusItemHandler::DownloadParamCount() { return static_cast<int>(DownloadSelection().size()); }

int TModbusItemHandler::UIItemCount() { return static_cast<int>(UISelection().size()); }

// ---- issuing ----

TModbusItemHandler* TModbusItemHandler::Current(const std::weak_ptr<TModbusItemHandler*>& alive,
                                                quint64 generation) {
  // Null when the handler is gone or has moved to a newer generation since the request was issued.
  auto a = alive.lock();
  if (!a || (*a)->FGeneration != generation) return nullptr;
  return *a;
}

// Only single-item reads are recorded, so group reads, raw reads and writes yield nullptr.
TModbusItem* TModbusItemHandler::ItemOfRequest(quint32 id) const {
  const auto found = FRequestItems.find(id);
  return found == FRequestItems.end() ? nullptr : found->second;
}

// Requests already queued on the link still run; their completions carry the old generation and
// are ignored.
void TModbusItemHandler::AbandonPendingOperations() {
  ++FGeneration;
  FNumOperations = 0;
}

// The item pointer is taken before the context is moved into the completion. The link splits a
// count above one request's limit and completes it once.
void TModbusItemHandler::IssueRead(uint16_t start, int count, TRequestContext context) {
  std::weak_ptr<TModbusItemHandler*> alive = FAlive;
  const quint64 generation = FGeneration;
  TModbusItem* item = context.Kind == tkItem ? context.Item : nullptr;
  const quint32 id = FMBHandler->ReadHoldingRegisters(
      start, count,
      [alive, generation, context = std::move(context)](const TTransactionInfo& info, const QVector<quint16>& values,
                                                        int count, quint16) {
        TModbusItemHandler* h = Current(alive, generation);
        if (!h) return;
        // A raw read counts its words, every other read counts once.
        const int weight = context.Kind == tkRaw ? count : 1;
        // A line failure has its counter zeroed in Failed; a mismatch or exception reply only
        // subtracts its own weight, so the other groups of the operation still count down.
        if (info.Reply != mrSuccess) {
          h->Failed(info, context);
          if (info.Reply >= mrMismatch) h->FNumOperations = std::max(0, h->FNumOperations - weight);
          return;
        }
        switch (context.Kind) {
          case tkItem:
            // QVector::value yields 0 when the reply carried no words.
            context.Item->SetReadValue(values.value(0));
            break;
          case tkReadGroup: {
            // Items that share a register all take the same word.
            const TModbusItemGroup& group = *context.ReadGroup;
            // Offsets are measured from the lowest address: a group at 20, 21, 21, 22 reads three
            // words from 20, and both items at 21 take values[1]. The size check skips items past
            // a short reply.
            const uint16_t first = GroupFirstAddr(group);
            for (TModbusItem* it : group) {
              const int offset = int(it->FAddr) - int(first);
              if (offset < values.size()) it->SetReadValue(values[offset]);
            }
            break;
          }
          case tkRaw:
            // FRawValueList was cleared by ReadRawBlock, so after one raw read it holds just that
            // block.
            for (quint16 w : values) h->FRawValueList.push_back(w);
            if (context.TakeRaw) context.TakeRaw(values);
            break;
          default:
            // An unknown kind records an error but still counts down below, so the wait can end.
            h->FErrors << TrQ("Not found ID:") + QString::number(info.ID) + QStringLiteral(" @: ") +
                              QString::number(info.Address);
        }
        // A raw read of 10 words set FNumOperations to 10 and subtracts 10 here, reaching 0;
        // std::max keeps the counter from going negative.
        h->FNumOperations = std::max(0, h->FNumOperations - weight);
      });
  if (item) FRequestItems[id] = item;
}

// Writes are not counted in FNumOperations: success needs no handler, and a failure is recorded
// only while the generation is current.
void TModbusItemHandler::IssueSingleWrite(uint16_t addr, uint16_t value, TModbusItem* item) {
  std::weak_ptr<TModbusItemHandler*> alive = FAlive;
  const quint64 generation = FGeneration;
  TRequestContext context;
  context.Kind = item ? tkItem : tkNone;
  context.Item = item;
  FMBHandler->WriteSingleRegister(addr, value,
                                  [alive, generation, context](const TTransactionInfo& info, quint16, quint16) {
                                    if (info.Reply == mrSuccess) return;
                                    if (TModbusItemHandler* h = Current(alive, generation)) h->Failed(info, context);
                                  });
}

void TModbusItemHandler::IssueMultipleWrite(uint16_t start, const QVector<quint16>& values, TRequestContext context) {
  std::weak_ptr<TModbusItemHandler*> alive = FAlive;
  const quint64 generation = FGeneration;
  FMBHandler->WriteMultipleRegisters(
      start, values,
      [alive, generation, context = std::move(context)](const TTransactionInfo& info, const QVector<quint16>&, int,
                                                        quint16) {
        if (info.Reply == mrSuccess) return;
        if (TModbusItemHandler* h = Current(alive, generation)) h->Failed(info, context);
      });
}

// A mismatch or an exception reply is recorded and the operation goes on. No reply, a corrupted
// frame or a foreign server ends it; the link holds its queue until this completion is delivered,
// so the discard lands before anything more goes on the line.
void TModbusItemHandler::Failed(const TTransactionInfo& info, const TRequestContext& context) {
  FErrors << ErrorLine(info, context);
  if (info.Reply < mrMismatch) {
    // The line failed: the whole operation ends here.
    FNumOperations = 0;
    FMBHandler->DiscardPendingTransactions();
  }
}

// For a single item this gives "<label>.<name>", a newline, then the translated "Generated error:"
// and the status; an exception reply also carries its code text.
QString TModbusItemHandler::ErrorLine(const TTransactionInfo& info, const TRequestContext& context) const {
  QString s = ReplyStatusText(info.Reply);
  if (info.Reply == mrException) s += QStringLiteral(": ") + TModbusConnectionHandler::ExceptionCodeToStr(info.ExceptionCode);
  const QString error = TrQ("Error:") + QLatin1Char(' ');
  switch (context.Kind) {
    case tkWriteGroup: {
      if (!context.WriteGroup) return error + s;
      QString line = error + TrQ("Error in one of :") + QLatin1Char('\n');
      for (const auto& w : *context.WriteGroup) {
        // An entry without an item prints a corruption line in place of its name.
        if (w.Item)
          line += w.Item->WPXLabel() + QLatin1Char('.') + w.Item->Name() + TrQ(". PNU Addr = ") +
                  QString::number(w.Addr) + QLatin1Char('\n');
        else
          line += TrQ("Data corruption error") + QLatin1Char('\n');
      }
      return line + error + s;
    }
    case tkReadGroup: {
      if (!context.ReadGroup) return error + s;
      QString line = error + TrQ("Error in one of :") + QLatin1Char('\n');
      for (const TModbusItem* it : *context.ReadGroup) line += it->WPXLabel() + QLatin1Char('.') + it->Name() + QLatin1Char('\n');
      return line + error + s;
    }
    case tkItem: {
      const TModbusItem* it = context.Item;
      if (!it) return error + s;
      return it->WPXLabel() + QLatin1Char('.') + it->Name() + QStringLiteral("\n ") + TrQ("Generated error:") + s;
    }
    case tkRaw:
      return TrQ("Unknown object generated Modbus error: ") + s;
    default:
      return error + s;
  }
}

// ---- reads ----

std::vector<std::shared_ptr<TModbusItemGroup>> TModbusItemHandler::CutIntoGroups(std::vector<TModbusItem*> items) {
  // Items arrive by value, so the caller's order is untouched. Addresses 5, 6, 6, 7, 10 give
  // groups [5, 6, 6, 7] and [10]. The -1 step forces a group for the first item, so groups.back()
  // always exists; empty input yields no groups.
  std::stable_sort(items.begin(), items.end(),
                   [](const TModbusItem* a, const TModbusItem* b) { return a->FAddr < b->FAddr; });
  std::vector<std::shared_ptr<TModbusItemGroup>> groups;
  for (size_t i = 0; i < items.size(); ++i) {
    // Only a gap starts a new group: items on one address (a row and its read-out twin)
    // share the read of that register. The link cuts runs longer than one request.
    const int step = i == 0 ? -1 : int(items[i]->FAddr) - int(items[i - 1]->FAddr);
    if (step != 0 && step != 1) groups.push_back(std::make_shared<TModbusItemGroup>());
    groups.back()->push_back(items[i]);
  }
  return groups;
}

uint16_t TModbusItemHandler::GroupFirstAddr(const TModbusItemGroup& group) {
  // Takes the minimum rather than front(), because groups handed to ReadValuesFromDeviceInGroups
  // need not be sorted. The group must not be empty.
  uint16_t first = group.front()->FAddr;
  for (const TModbusItem* it : group) first = std::min(first, it->FAddr);
  return first;
}

int TModbusItemHandler::GroupRegisterCount(const TModbusItemGroup& group) {
  // Spans lowest to highest address: 5..7 gives 3. A gap inside a caller-supplied group is read as
  // well.
  uint16_t last = group.front()->FAddr;
  for (const TModbusItem* it : group) last = std::max(last, it->FAddr);
  return int(last) - int(GroupFirstAddr(group)) + 1;
}

// The shared group travels in the context, so it stays alive until its completion has run.
void TModbusItemHandler::IssueGroupRead(std::shared_ptr<const TModbusItemGroup> group) {
  const uint16_t first = GroupFirstAddr(*group);
  const int count = GroupRegisterCount(*group);
  IssueRead(first, count, GroupContext(std::move(group)));
}

void TModbusItemHandler::GroupedRead(const TLabelList& labels) {
  StartOperation();
  std::vector<TModbusItem*> items;
  items.reserve(labels.size());
  for (int label : labels) {
    TModbusItem* it = FItemList->Items(label);
    it->FUseAltAddr = false;  // reads always use Addr
    items.push_back(it);
  }
  FReadGroupList = CutIntoGroups(std::move(items));
  // One operation per group: each group completion subtracts one.
  FNumOperations = static_cast<int>(FReadGroupList.size());
  for (const auto& g : FReadGroupList) IssueGroupRead(g);
}

void TModbusItemHandler::ReadValueFromDevice(int label) {
  StartOperation();
  TModbusItem* it = FItemList->Items(label);
  FNumOperations = 1;
  IssueRead(it->FAddr, 1, ItemContext(it));
}

void TModbusItemHandler::ReadValuesFromDevice(const std::vector<int>& labels) {
  StartOperation();
  std::vector<TModbusItem*> items;
  for (int label : labels) items.push_back(FItemList->Items(label));
  FNumOperations = static_cast<int>(items.size());
  // One single-register read per item, even when items are adjacent or share a register.
  for (TModbusItem* it : items) IssueRead(it->FAddr, 1, ItemContext(it));
}

void TModbusItemHandler::ReadValuesFromDevice(const TLabelList& labels) { GroupedRead(labels); }

void TModbusItemHandler::ReadValuesFromDevice() { GroupedRead(UISelection()); }

void TModbusItemHandler::ReadValuesFromDevice(uint16_t firstAddr, int count) { ReadRawBlock(firstAddr, count, {}); }

void TModbusItemHandler::ReadRawBlock(uint16_t firstAddr, int count,
                                      std::function<void(const QVector<quint16>&)> take) {
  // Here the counter is in words, matching the raw weight in IssueRead.
  StartOperation();
  FReadGroupList.clear();
  FRawValueList.clear();
  FNumOperations = count;
  TRequestContext context;
  context.Kind = tkRaw;
  context.TakeRaw = std::move(take);
  // ReadHoldingRegisters throws on a bad count or a run past register 65535; the counter is reset
  // so no waiter waits on a read that never went out.
  try {
    IssueRead(firstAddr, count, std::move(context));
  } catch (...) {
    FNumOperations = 0;
    throw;
  }
}

void TModbusItemHandler::ReadValuesFromDeviceInGroups(const std::vector<TModbusItemGroup*>& groups) {
  StartOperation();
  // Empty groups are subtracted again. Others are copied, so later changes to the caller's groups
  // do not reach the read.
  FNumOperations = static_cast<int>(groups.size());
  for (TModbusItemGroup* g : groups)
    if (!g->empty())
      IssueGroupRead(std::make_shared<TModbusItemGroup>(*g));
    else
      --FNumOperations;
}

void TModbusItemHandler::DownloadDeviceParameters() { GroupedRead(DownloadSelection()); }

void TModbusItemHandler::DownloadDeviceInfo() {
  // Unlike DownloadDeviceParameters, every label is read, invalid ones and registers 0 and 1
  // included.
  TLabelList all;
  for (int label = 0; label < FItemList->Count(); ++label) all.push_back(label);
  GroupedRead(all);
}

void TModbusItemHandler::ReadAlarmsFromDevice(const TLabelList& labels) {
  StartOperation();
  // Alarm items share registers, one bit each: read each register once.
  FAlarmItems.clear();
  // Keeps the first item per address, and later ProcessAlarms reads the bits of each register from
  // that item.
  for (int label : labels) {
    TModbusItem* it = FItemList->Items(label);
    const bool known = std::any_of(FAlarmItems.begin(), FAlarmItems.end(),
                                   [&](const TModbusItem* a) { return a->FAddr == it->FAddr; });
    if (!known) FAlarmItems.push_back(it);
  }
  FAlarmGroups = CutIntoGroups(FAlarmItems);
  FNumOperations = static_cast<int>(FAlarmGroups.size());
  for (const auto& g : FAlarmGroups) IssueGroupRead(g);
}

// One flag per label, in label order; a hidden item gives false.
void TModbusItemHandler::ProcessAlarms(const TLabelList& labels, std::vector<bool>& flags) {
  flags.clear();
  for (int label : labels) {
    TModbusItem* it = FItemList->Items(label);
    if (!it->Visible(FParamList)) {
      flags.push_back(false);
      continue;
    }
    const TModbusItem* source = it;
    // The item that carried the register's read supplies the word; with no match the item's own
    // raw value is used.
    for (const TModbusItem* a : FAlarmItems)
      if (a->FAddr == it->FAddr) source = a;
    // The bit number is the low byte of the alternate address: FAltAddr 0x0103 selects bit 3, so a
    // raw value 0x0008 gives true. A bit of 16 or more gives false.
    const int bit = it->FAltAddr & 0xFF;
    flags.push_back(bit < 16 && ((static_cast<uint16_t>(source->FRawValue) >> bit) & 1) != 0);
  }
  // Cleared, so a second call without a new ReadAlarmsFromDevice falls back to each item's own
  // value.
  FAlarmItems.clear();
}

// ---- writes ----

void TModbusItemHandler::WriteValueToDevice(int label) {
  StartOperation();
  TModbusItem* it = FItemList->Items(label);
  // Writes the main address only; the alternate address is written only by GroupedWrite.
  IssueSingleWrite(it->FAddr, it->WriteValue(), it);
}

void TModbusItemHandler::WriteValueToDevice(int label, int value) {
  FItemList->Items(label)->SetIntValue(value);
  WriteValueToDevice(label);
}

void TModbusItemHandler::WriteValueToDevice(uint16_t startAddr, uint32_t value, bool bigEndian) {
  StartOperation();
  // For 0x00012345, big-endian sends {0x0001, 0x2345} and otherwise {0x2345, 0x0001}.
  const quint16 high = static_cast<quint16>(value >> 16), low = static_cast<quint16>(value & 0xFFFF);
  IssueMultipleWrite(startAddr, bigEndian ? QVector<quint16>{high, low} : QVector<quint16>{low, high}, {});
}

void TModbusItemHandler::WriteValuesToDevice(uint16_t startAddr, const TWordList& words) {
  StartOperation();
  QVector<quint16> v(words.begin(), words.end());
  IssueMultipleWrite(startAddr, v, {});
}

void TModbusItemHandler::WriteValuesToDevice(int startLabel, int count) {
  StartOperation();
  // The errors and request map are reset even when nothing is written.
  if (count < 1) return;
  QVector<quint16> v;
  // The words of consecutive labels go to consecutive registers from the first label's address,
  // whatever addresses the later items have.
  for (int i = 0; i < count; ++i) v << FItemList->Items(startLabel + i)->WriteValue();
  IssueMultipleWrite(FItemList->Items(startLabel)->FAddr, v, {});
}

// Appends to FValidItems and FInvalidItems without clearing them; callers decide what they hold
// beforehand.
void TModbusItemHandler::GroupedWrite(const TLabelList& labels) {
  TItemToWriteGroup work;
  for (int label : labels) {
    TModbusItem* it = FItemList->Items(label);
    const uint16_t value = it->WriteValue();
    work.AddItem(it->FAddr, value, it);
    FValidItems.push_back(label);
    if (it->FAltAddr != 0) {
      // An invalid alternate address lists the label as invalid, yet its main address is still
      // written.
      if (!it->ValidAltAddr()) FInvalidItems.push_back(label);
      else if (!FWriteExceptions.HasException(it->FAltAddr, static_cast<float>(value)))
        work.AddItem(it->FAltAddr, value, it);
    }
  }
  work.SortAddresses();
  FItemToWriteGroupList.clear();
  // A new group starts wherever the next address is not one above the previous: sorted addresses
  // 10, 11, 13 give [10, 11] and [13].
  for (size_t i = 0; i < work.size(); ++i) {
    if (i == 0 || work[i].Addr != work[i - 1].Addr + 1)
      FItemToWriteGroupList.push_back(std::make_shared<TItemToWriteGroup>());
    FItemToWriteGroupList.back()->push_back(work[i]);
  }
  for (const auto& g : FItemToWriteGroupList) {
    QVector<quint16> v;
    for (const auto& w : *g) v << w.Value;
    TRequestContext context;
    context.Kind = tkWriteGroup;
    // The shared group lets ErrorLine name every item of a failed write.
    context.WriteGroup = g;
    IssueMultipleWrite(g->front().Addr, v, std::move(context));
  }
}

void TModbusItemHandler::WriteValuesToDevice(const TLabelList& labels) {
  StartOperation();
  FValidItems.clear();
  FInvalidItems.clear();
  GroupedWrite(labels);
}

void TModbusItemHandler::WriteValuesToDevice() {
  StartOperation();
  // Registers the device needs first (a mode, a key), each alone and in list order.
  for (int label : FPriorityLabels) {
    TModbusItem* it = FItemList->Items(label);
    if (it->Visible(FParamList)) IssueSingleWrite(it->FAddr, it->WriteValue(), it);
  }
  const TLabelList selection = UISelection();  // fills FValidItems / FInvalidItems
  TLabelList rest;
  for (int label : selection) {
    TModbusItem* it = FItemList->Items(label);
    const bool priority = std::find(FPriorityLabels.begin(), FPriorityLabels.end(), label) != FPriorityLabels.end();
    // Priority labels and labels whose WPX label is in FNoWriteSystemLabels are set aside as
    // invalid so they are not written a second time.
    if (priority || FNoWriteSystemLabels.contains(it->WPXLabel())) FInvalidItems.push_back(label);
    else rest.push_back(label);
  }
  // Cleared so that after GroupedWrite it lists exactly the labels that were written.
  FValidItems.clear();
  GroupedWrite(rest);
}

void TModbusItemHandler::SetMainSwitch(bool value, bool unconditional) {
  // The label index comes from FMainSwitchWPXLabel. The write is skipped when the switch already
  // holds the value, unless it is unconditional.
  TModbusItem* it = FItemList->Items(FMainSwitchWPXLabel);
  if (!unconditional && it->BoolVal() == value) return;
  it->SetBoolVal(value);
  WriteValueToDevice(static_cast<int>(FMainSwitchWPXLabel));
}

void TModbusItemHandler::SetQuickApplMenuToUser(uint16_t address) {
  StartOperation();
  IssueSingleWrite(address, 0, nullptr);
}

void TModbusItemHandler::WriteRegisterToDevice(uint16_t address, uint16_t word) {
  StartOperation();
  IssueSingleWrite(address, word, nullptr);
}

// ---- waiting ----

bool WaitForTransactionsToFinish(TModbusItemHandler& handler, int timeoutMs) {
  // On a timeout the operation is abandoned: the counter drops to zero and late completions are
  // ignored.
  const bool done =
      WaitForTransactionsToFinish(*handler.MBHandler(), [&handler] { return handler.NumOperations(); }, timeoutMs);
  if (!done) handler.AbandonPendingOperations();
  return done;
}

bool WaitForTransactionsInWorker(TModbusItemHandler& handler, int timeoutMs) {
  TModbusConnectionHandler& link = *handler.MBHandler();
  // Waits until the link has nothing queued, running or undelivered, which also covers writes, and
  // the read counter is at zero; a timeout here abandons nothing.
  return link.WaitInWorker(
      [&] { return link.CountPendingTransactions() == 0 && handler.NumOperations() <= 0; }, timeoutMs);
}

}  // namespace kv
