// SPDX-License-Identifier: GPL-3.0-or-later
// Floating windows for parts of a device frame: a page can be taken out into a window of
// its own and is put back when that window closes.
#pragma once
#include <QDialog>
#include <QIcon>
#include <QList>
#include <QPointer>

class QTabWidget;

namespace kv {

class TUndockDlgList;

// A stay-on-top window holding one control; closing it puts the control back into its
// previous parent and remembers the window's client size on the control.
class TUndockDlg : public QDialog {
  Q_OBJECT
 public:
  TUndockDlg(TUndockDlgList* list, QWidget* control, const QString& caption, QWidget* parent = nullptr);
  ~TUndockDlg() override;
  QWidget* Control() const { return FControl; }
  // Where the control came from (and goes back to).
  QWidget* PreviousParent() const { return FPreviousParent; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void DockBack();
  TUndockDlgList* FList;
  QPointer<QWidget> FControl;
  QPointer<QWidget> FPreviousParent;
  int FPreviousIndex = -1;  // position in the previous parent's layout
  // A page of a tab control leaves its tab while undocked and comes back as that tab.
  QPointer<QTabWidget> FTabs;
  QString FTabText, FTabToolTip;
  QIcon FTabIcon;
  bool FDocked = false;
};

// The open undock windows of one frame.
class TUndockDlgList {
 public:
  TUndockDlgList() = default;
  ~TUndockDlgList();
  TUndockDlgList(const TUndockDlgList&) = delete;
  TUndockDlgList& operator=(const TUndockDlgList&) = delete;

  int Count() const { return int(FItems.size()); }
  TUndockDlg* Items(int i) const { return FItems.at(i); }
  // −1 when the control is not undocked.
  int IndexOfControl(const QWidget* control) const;
  // The window of a control taken out of `parent` (a tab's page), −1 when there is none.
  int IndexOfPreviousParent(const QWidget* parent) const;
  void DockWinControl(int index);
  void DockWinControl(const QWidget* control);
  // Closes every window, last first, and returns when all are gone.
  void DockAll();
  void EnableDialogs(bool enabled);

 private:
  friend class TUndockDlg;
  QList<TUndockDlg*> FItems;
};

// The remembered size of an undocked control, unset (2147483647) until its window was
// closed once.
inline constexpr int kUndockSizeUnset = 2147483647;
QSize UndockSize(const QWidget* control);
// Gives a control the size its next undock window opens with (as kept in the settings
// file); kUndockSizeUnset in either dimension leaves the window at the control's size.
void SetUndockSize(QWidget* control, QSize size);

// Undocks the control into a new window with that caption (a child of `parent`, by default
// of the control's window), or docks it back when it is already undocked. Returns the new
// window (nullptr when it docked back).
TUndockDlg* ToggleUndock(TUndockDlgList& list, QWidget* control, const QString& caption, QWidget* parent = nullptr);
// The same for the content of the current tab (the first widget of its page's layout),
// with the tab's caption: a second call, while that content is out, brings it back.
TUndockDlg* ToggleUndockTabContent(TUndockDlgList& list, QTabWidget* tabs, QWidget* parent = nullptr);

}  // namespace kv
