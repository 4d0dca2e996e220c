// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QTabWidget>

#include "devices/rdc210/models/page_rules.h"
#include "screens/rdc210/pages/rdc210_page.h"

namespace kv {

class TParameterHandler;
class TModbusParameter;
class TWidgetParameterControl;

// A parameter page built from the page table: one group box per group of the table (in
// tabs where the table names tabs), each row a caption, a control of the row's kind and a
// unit, bound through AddParamControl. Pages add what is theirs through the hooks below.
class TFrameRDC210GroupedPage : public TFrameRDC210Page {
  Q_OBJECT
 public:
  // The widgets of one bound row.
  struct TRowWidgets {
    QLabel* Caption = nullptr;
    QWidget* Control = nullptr;
    QLabel* Unit = nullptr;
    TWidgetParameterControl* Adapter = nullptr;
  };

  TFrameRDC210GroupedPage(const QString& pageName, QWidget* parent);

  const QString& PageName() const { return FPageName; }
  void SetupControls() override;
  void RefreshTemperatureUnit() override;

  // The widgets of a bound row; empty when the page does not show it.
  TRowWidgets Row(int row) const { return FRows.value(row); }
  QGroupBox* Group(const QString& caption, const QString& tab = QString()) const;
  QTabWidget* Tabs() const { return FTabs; }
  // The tab page of a tab caption (the page itself without tabs).
  QWidget* TabPage(const QString& tab) const { return FTabPages.value(tab); }

 protected:
  TParameterHandler* Handler() const;
  TModbusParameter* Param(int row) const;
  // Whether the row is currently shown (its condition holds for the device's software).
  bool RowShown(int row) const;

  // Creates the row's control and adapter; a command row becomes a button.
  virtual TRowWidgets CreateRow(int row, QWidget* parent);
  // Whether the page shows the row as a command button (the frame's command rows).
  virtual bool IsCommandRow(int row) const;
  // A command row's button caption.
  virtual QString ButtonCaption(int row) const;
  // Adds the page's own controls to a group after its bound rows (kept rows, buttons).
  virtual void FinishGroup(const rdc210::TPageGroup& group, QGroupBox* box, QGridLayout* grid) {
    (void)group, (void)box, (void)grid;
  }
  // A group whose rows the page positions itself (no layout; the defrost sequence).
  virtual bool IsManualGroup(const rdc210::TPageGroup& group) const { (void)group; return false; }
  // Sets the rows' controls to the factory values and reports each as edited, so that the
  // rows (and every other control bound to them) take the values.
  void ResetRowsToFactory(const std::vector<int>& rows);
  // Positions sequence rows in a manual group by a computed layout; hidden rows hide their
  // caption and unit. columnWidth answers the width one column needs.
  int SequenceColumnWidth(const std::vector<int>& rows) const;
  void PlaceSequenceRows(QGroupBox* box, const std::vector<int>& rows, const rdc210::TSequenceLayout& layout,
                         QWidget* resetButton);
  // The visibility of each row, for the layouts.
  std::vector<bool> RowsShown(const std::vector<int>& rows) const;
  // The page's order rules: false with the message shown when one is broken.
  bool CheckOrderRules();
  // Places the group boxes of one tab; by default in one column.
  virtual void PlaceGroups(const QString& tab, QWidget* container, const QList<QGroupBox*>& boxes);
  // Runs after every control exists and is bound.
  virtual void AfterSetup() {}

  void showEvent(QShowEvent* event) override;
  // The unit labels follow the program's temperature unit.
  void RefreshUnitLabels();
  // Adds one caption/control/unit line to a grid (at its end when line < 0), from column.
  static void AddLine(QGridLayout* grid, const TRowWidgets& w, int line = -1, int column = 0);
  // Hides or shows a row with its caption and unit.
  void SetRowHidden(int row, bool hidden);

  QHash<int, TRowWidgets> FRows;
  QList<int> FRowOrder;

 private:
  QString FPageName;
  QTabWidget* FTabs = nullptr;
  QHash<QString, QWidget*> FTabPages;
  QList<QPair<QString, QGroupBox*>> FGroups;
};

// The unit text shown beside a row, in the program's temperature unit where it applies.
QString RowUnitText(const TModbusParameter& p);

}  // namespace kv
