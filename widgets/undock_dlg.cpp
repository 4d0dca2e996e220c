// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/undock_dlg.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QStackedLayout>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv {

namespace {
const char* const kUndockWidth = "kvUndockWidth";
const char* const kUndockHeight = "kvUndockHeight";
}  // namespace

QSize UndockSize(const QWidget* control) {
  const QVariant w = control->property(kUndockWidth), h = control->property(kUndockHeight);
  if (!w.isValid() || !h.isValid()) return QSize(kUndockSizeUnset, kUndockSizeUnset);
  return QSize(w.toInt(), h.toInt());
}

void SetUndockSize(QWidget* control, QSize size) {
  control->setProperty(kUndockWidth, size.width());
  control->setProperty(kUndockHeight, size.height());
}

TUndockDlg::TUndockDlg(TUndockDlgList* list, QWidget* control, const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowStaysOnTopHint), FList(list), FControl(control) {
  setObjectName(QStringLiteral("UndockDlg"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(caption);
  FPreviousParent = control->parentWidget();
  // A page of a tab control is taken out as the page, and its tab goes with it: its place,
  // caption, hint and icon are remembered for the way back. Elsewhere the control's place
  // in the layout is remembered so it comes back where it was.
  QTabWidget* tabs = FPreviousParent ? qobject_cast<QTabWidget*>(FPreviousParent->parentWidget()) : nullptr;
  if (tabs && tabs->indexOf(control) >= 0) {
    FTabs = tabs;
    FPreviousIndex = tabs->indexOf(control);
    FTabText = tabs->tabText(FPreviousIndex);
    FTabToolTip = tabs->tabToolTip(FPreviousIndex);
    FTabIcon = tabs->tabIcon(FPreviousIndex);
  } else if (FPreviousParent && FPreviousParent->layout()) {
    FPreviousIndex = FPreviousParent->layout()->indexOf(control);
  }
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  const QSize oldSize = control->size();
  control->setParent(this);
  lay->addWidget(control);
  control->show();
  const QSize remembered = UndockSize(control);
  if (remembered.width() != kUndockSizeUnset && remembered.height() != kUndockSizeUnset)
    resize(remembered);
  else if (oldSize.isValid() && !oldSize.isEmpty())
    resize(oldSize);
  list->FItems.append(this);
}

TUndockDlg::~TUndockDlg() { DockBack(); }

void TUndockDlg::closeEvent(QCloseEvent* event) {
  DockBack();
  QDialog::closeEvent(event);
}

void TUndockDlg::DockBack() {
  if (FDocked) return;
  FDocked = true;
  if (FControl) {
    FControl->setProperty(kUndockWidth, width());
    FControl->setProperty(kUndockHeight, height());
    if (FTabs) {
      // Back into its tab, without taking the user away from the page shown now.
      QWidget* shown = FTabs->currentWidget();
      FTabs->insertTab(std::min(FPreviousIndex, FTabs->count()), FControl, FTabIcon, FTabText);
      FTabs->setTabToolTip(FTabs->indexOf(FControl), FTabToolTip);
      if (shown) FTabs->setCurrentWidget(shown);
      FControl->show();
    } else if (FPreviousParent) {
      FControl->setParent(FPreviousParent);
      if (auto* box = qobject_cast<QBoxLayout*>(FPreviousParent->layout()))
        box->insertWidget(FPreviousIndex < 0 ? box->count() : std::min(FPreviousIndex, box->count()), FControl);
      else if (auto* stack = qobject_cast<QStackedLayout*>(FPreviousParent->layout()))
        stack->insertWidget(FPreviousIndex < 0 ? stack->count() : FPreviousIndex, FControl);
      else if (FPreviousParent->layout())
        FPreviousParent->layout()->addWidget(FControl);
      FControl->show();
    }
  }
  if (FList) FList->FItems.removeAll(this);
}

TUndockDlgList::~TUndockDlgList() { DockAll(); }

int TUndockDlgList::IndexOfControl(const QWidget* control) const {
  for (int i = 0; i < FItems.size(); ++i)
    if (FItems[i]->Control() == control) return i;
  return -1;
}

int TUndockDlgList::IndexOfPreviousParent(const QWidget* parent) const {
  for (int i = 0; i < FItems.size(); ++i)
    if (FItems[i]->PreviousParent() == parent) return i;
  return -1;
}

void TUndockDlgList::DockWinControl(int index) {
  if (index < 0 || index >= FItems.size()) return;
  TUndockDlg* d = FItems[index];
  d->close();  // deletes itself later; docking back happens at once
}

void TUndockDlgList::DockWinControl(const QWidget* control) { DockWinControl(IndexOfControl(control)); }

void TUndockDlgList::DockAll() {
  for (int i = FItems.size() - 1; i >= 0; --i) {
    TUndockDlg* d = FItems[i];
    d->close();
    // A window that is not shown gets no close event: dock it back directly.
    if (FItems.contains(d)) delete d;
  }
}

void TUndockDlgList::EnableDialogs(bool enabled) {
  for (TUndockDlg* d : FItems) d->setEnabled(enabled);
}

TUndockDlg* ToggleUndock(TUndockDlgList& list, QWidget* control, const QString& caption, QWidget* parent) {
  const int idx = list.IndexOfControl(control);
  if (idx >= 0) {
    list.DockWinControl(idx);
    return nullptr;
  }
  auto* d = new TUndockDlg(&list, control, caption, parent ? parent : control->window());
  d->show();
  return d;
}

TUndockDlg* ToggleUndockTabContent(TUndockDlgList& list, QTabWidget* tabs, QWidget* parent) {
  QWidget* page = tabs ? tabs->currentWidget() : nullptr;
  if (!page) return nullptr;
  // While the content is out, the page holds nothing of it: its window is found by the page.
  if (const int out = list.IndexOfPreviousParent(page); out >= 0) {
    list.DockWinControl(out);
    return nullptr;
  }
  QWidget* content = page->layout() && page->layout()->count() > 0 ? page->layout()->itemAt(0)->widget() : nullptr;
  if (!content) return nullptr;
  return ToggleUndock(list, content, tabs->tabText(tabs->currentIndex()).remove(QLatin1Char('&')), parent);
}

}  // namespace kv
