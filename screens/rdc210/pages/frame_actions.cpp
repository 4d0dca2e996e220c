// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/pages/frame_actions.h"

#include <QEvent>
#include <QGridLayout>
#include <QVBoxLayout>

#include "devices/rdc210/rdc210_labels.h"
#include "model/translate_qt.h"
#include "widgets/parameter_control_adapters.h"

namespace kv {

namespace {

// A button whose enabling the page decides: whatever enables it (the parameter handler
// following its row, the end of a manual action), it stays disabled while the page's rule
// says so.
class TGuardedButton : public QObject {
 public:
  // The guard is a child of the button, so it is destroyed with it.
  TGuardedButton(QPushButton* button, std::function<bool()> allowed)
      : QObject(button), FButton(button), FAllowed(std::move(allowed)) {
    button->installEventFilter(this);
  }

 protected:
  // Re-disables a button that was just enabled against the rule; the second EnabledChange finds
  // the button disabled and does nothing, so there is no loop. Returning false still lets the
  // button handle the event.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == FButton && event->type() == QEvent::EnabledChange && FButton->isEnabled() && !FAllowed())
      FButton->setEnabled(false);
    return false;
  }

 private:
  QPushButton* FButton;
  std::function<bool()> FAllowed;
};

}  // namespace

// The lock timer is single-shot and its interval is in milliseconds: a 5-minute lock gives 5 * 60
// * 1000 = 300000. Its timeout ends the lock.
TFrameActions::TFrameActions(QWidget* parent)
    : TFrameRDC210GroupedPage(QStringLiteral("Actions"), parent), FLockTimer(new QTimer(this)) {
  FLockTimer->setSingleShot(true);
  FLockTimer->setInterval(FLock.Minutes() * 60 * 1000);
  connect(FLockTimer, &QTimer::timeout, this, [this] { LockEnded(); });
}

// The interval is taken from FLock after SetMinutes, so it follows whatever value the lock keeps
// rather than the raw argument.
void TFrameActions::SetForcedCoolingLockMinutes(int minutes) {
  FLock.SetMinutes(minutes);
  FLockTimer->setInterval(FLock.Minutes() * 60 * 1000);
}

// The factory reset is a setting elsewhere; here it is a command like the others.
bool TFrameActions::IsCommandRow(int row) const {
  return row == rdc210::G14 || TFrameRDC210GroupedPage::IsCommandRow(row);
}

// Captions with & mnemonics for the command rows; any other row keeps the base caption.
QString TFrameActions::ButtonCaption(int row) const {
  switch (row) {
    case rdc210::D10: return TrQ("Start &defrost");
    case rdc210::D41: return TrQ("Sto&p defrost");
    case rdc210::G14: return TrQ("&Factory reset");
    case rdc210::L28: return TrQ("Start ad&justment");
    case rdc210::R07: return TrQ("Force cooling st&art");
    case rdc210::R06: return TrQ("Force cooling st&op");
    default: return TFrameRDC210GroupedPage::ButtonCaption(row);
  }
}

// Updates the header labels in place, up to the shorter of the two lists; no labels are added
// after PlaceGroups has built them.
void TFrameActions::SetDeviceName(const QString& name) {
  TFrameRDC210GroupedPage::SetDeviceName(name);
  const QStringList lines = rdc210::ActionsHeaderLines(name);
  for (int i = 0; i < FHeader.size() && i < lines.size(); ++i) FHeader[i]->setText(lines[i]);
}

// OnIsRowEnabled decides when set; otherwise a shown row counts as enabled.
bool TFrameActions::RowEnabled(int row) const {
  if (OnIsRowEnabled) return OnIsRowEnabled(row);
  return RowShown(row);
}

// Checked in order: no read-write access disables every button; a group button needs its group's
// rows to have controls and be shown; the forced-cooling buttons (R06, R07) are judged by the
// lock; any other row button needs its row shown.
bool TFrameActions::ButtonAllowed(QPushButton* button) const {
  if (!FReadWrite) return false;
  if (FGroupButtons.contains(button)) {
    // The stored value is the group's position in ActionGroups(), set by AddGroupButton.
    const rdc210::TActionGroup& g = rdc210::ActionGroups()[size_t(FGroupButtons.value(button))];
    return rdc210::ActionGroupEnabled(g, FReadWrite, [this](int row) {
      const TRowWidgets w = Row(row);
      return w.Control && RowShown(row);
    });
  }
  for (auto it = FRows.begin(); it != FRows.end(); ++it) {
    if (it->Control != button) continue;
    if (it.key() == rdc210::R06 || it.key() == rdc210::R07)
      return FLock.ButtonEnabled(FReadWrite, RowEnabled(it.key()));
    return RowShown(it.key());
  }
  // A button the page does not know is not restricted.
  return true;
}

// The index comes from pointer arithmetic, so group must be an element of ActionGroups() itself,
// not a copy; the third element gives 2.
void TFrameActions::AddGroupButton(const rdc210::TActionGroup& group, QGroupBox* box, QGridLayout* grid) {
  const auto& groups = rdc210::ActionGroups();
  const int index = int(&group - groups.data());
  auto* b = new QPushButton(group.Button, box);
  b->setObjectName(group.ButtonName);
  FGroupButtons.insert(b, index);
  new TGuardedButton(b, [this, b] { return ButtonAllowed(b); });
  // The click looks the group up again by index instead of holding the reference.
  connect(b, &QPushButton::clicked, this, [this, index] { SendGroup(rdc210::ActionGroups()[size_t(index)]); });
  // A new bottom row of the grid, spanning three columns.
  grid->addWidget(b, grid->rowCount(), 0, 1, 3, Qt::AlignLeft);
}

// Guards every push button in the group's bound rows and wraps the forced-cooling handlers. It
// adds the status label to "Cooling control:" and appends the "Set value(s)" buttons of action
// groups whose caption matches the box title.
void TFrameActions::FinishGroup(const rdc210::TPageGroup& group, QGroupBox* box, QGridLayout* grid) {
  if (!grid) return;
  for (int row : group.Bound) {
    const TRowWidgets w = Row(row);
    if (auto* b = qobject_cast<QPushButton*>(w.Control)) new TGuardedButton(b, [this, b] { return ButtonAllowed(b); });
    if (row != rdc210::R06 && row != rdc210::R07) continue;
    // A forced-cooling command starts the lock; a press during the lock is refused.
    auto report = w.Adapter->OnChange;
    w.Adapter->OnChange = [this, report](IParameterControl* c) {
      QString refusal;
      if (!FLock.Press(&refusal)) {
        ShowMessageDlg(refusal, QMessageBox::Information);
        return;
      }
      FStatus->setText(FLock.StatusText());
      // Each accepted press restarts the single-shot timer; LockEnded releases the lock when it
      // fires.
      FLockTimer->start();
      if (report) report(c);
      UpdateButtons();
    };
  }
  if (group.Caption == QLatin1String("Cooling control:")) {
    FStatus = new QLabel(FLock.StatusText(), box);
    FStatus->setObjectName(QStringLiteral("LblForcedCoolingStatus"));
    grid->addWidget(FStatus, grid->rowCount(), 0, 1, 3);
  }
  for (const rdc210::TActionGroup& g : rdc210::ActionGroups())
    if (g.Caption == box->title()) AddGroupButton(g, box, grid);
}

// Builds the header lines, the critical alarm box and the group columns. Boxes are sorted by the
// fixed order below; the first four go in the left column and the rest in the right.
void TFrameActions::PlaceGroups(const QString& tab, QWidget* container, const QList<QGroupBox*>& boxes) {
  (void)tab;
  auto* lay = new QVBoxLayout(container);
  for (const QString& line : rdc210::ActionsHeaderLines(DeviceName())) {
    auto* l = new QLabel(line, container);
    l->setWordWrap(true);
    lay->addWidget(l);
    FHeader << l;
  }
  // Needs ActionsHeaderLines to return at least one line.
  FHeader.front()->setObjectName(QStringLiteral("LblHeader"));
  // The critical alarm has no row of its own on the page: its group holds the button.
  FCriticalGroup = new QGroupBox(TrQ("Critical alarm:"), container);
  FCriticalGroup->setObjectName(QStringLiteral("GrpCriticalalarm"));
  auto* critGrid = new QGridLayout(FCriticalGroup);
  for (const rdc210::TActionGroup& g : rdc210::ActionGroups())
    if (g.Caption == FCriticalGroup->title()) AddGroupButton(g, FCriticalGroup, critGrid);
  // The order an operator works in: day and night, defrost, cooling, thermostat, pressure,
  // superheat, alarms, system, TrimFeed; two columns.
  static const QStringList order = {"Day/Night operation:", "Defrost control:", "Cooling control:",
                                    "Thermostat settings:", "Evaporation pressure control:", "Superheat control:",
                                    "Critical alarm:", "System:", "TrimFeed:"};
  QList<QGroupBox*> all = boxes;
  all << FCriticalGroup;
  // A title missing from the list gets indexOf -1 and sorts before every listed one.
  std::sort(all.begin(), all.end(), [&](QGroupBox* a, QGroupBox* b) {
    return order.indexOf(a->title()) < order.indexOf(b->title());
  });
  auto* grid = new QGridLayout;
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  // With all nine boxes: Day/Night, defrost, cooling and thermostat go left; pressure, superheat,
  // critical alarm, system and TrimFeed go right.
  for (int i = 0; i < all.size(); ++i) (i < 4 ? left : right)->addWidget(all[i]);
  left->addStretch(1);
  right->addStretch(1);
  grid->addLayout(left, 0, 0);
  grid->addLayout(right, 0, 1);
  // The empty third column takes the spare width, so the two box columns keep their natural width
  // on the left.
  grid->setColumnStretch(2, 1);
  lay->addLayout(grid);
  auto* note = new QLabel(rdc210::ActionsBottomNote(), container);
  note->setObjectName(QStringLiteral("LblBottomNote"));
  note->setWordWrap(true);
  lay->addWidget(note);
  lay->addStretch(1);
}

// Buttons get their first state once every row and group exists.
void TFrameActions::AfterSetup() { UpdateButtons(); }

// Refreshed before every show, because the rows may have changed while the page was hidden.
void TFrameActions::showEvent(QShowEvent* event) {
  UpdateButtons();
  TFrameRDC210GroupedPage::showEvent(event);
}

// Every button is re-judged, because losing read-write access disables them all.
void TFrameActions::SetReadWriteEnabled(bool enabled) {
  FReadWrite = enabled;
  UpdateButtons();
}

// A linear search over the group buttons; returns nullptr when no group has that caption.
QPushButton* TFrameActions::GroupButton(const QString& groupCaption) const {
  for (auto it = FGroupButtons.begin(); it != FGroupButtons.end(); ++it)
    if (rdc210::ActionGroups()[size_t(it.value())].Caption == groupCaption) return it.key();
  return nullptr;
}

// Covers the group buttons plus each row control that is a push button. Each setEnabled goes
// through its guard, which agrees because both use ButtonAllowed.
void TFrameActions::UpdateButtons() {
  QList<QPushButton*> buttons = FGroupButtons.keys();
  for (const TRowWidgets& w : FRows)
    if (auto* b = qobject_cast<QPushButton*>(w.Control)) buttons << b;
  for (QPushButton* b : buttons) b->setEnabled(ButtonAllowed(b));
}

// OnExecuteActions gets the group's rows to send, in the group's order.
void TFrameActions::SendGroup(const rdc210::TActionGroup& group) {
  // The critical alarm is cleared by setting its row to true and sending it, without the
  // password check of the global writes.
  if (group.SetsTrueFirst && OnSetBoolRow)
    for (int row : group.Sent) OnSetBoolRow(row, true);
  if (OnExecuteActions) OnExecuteActions(QList<int>(group.Sent.begin(), group.Sent.end()));
}

// FStatus exists only if a "Cooling control:" group was built, hence the null check.
void TFrameActions::LockEnded() {
  FLock.Release();
  if (FStatus) FStatus->setText(FLock.StatusText());
  UpdateButtons();
}

}  // namespace kv
