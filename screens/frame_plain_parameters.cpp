// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/frame_plain_parameters.h"

#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "devices/device_properties.h"
#include "model/translate_qt.h"
#include "operations/device_link.h"
#include "operations/read_settings.h"
#include "screens/plain_parameter_rows.h"
#include "widgets/grid.h"
#include "widgets/grid_model.h"

namespace kv {

namespace {
// Column indices of the grid; colCount is their number and sizes the model and the loops.
enum { colCode, colName, colValue, colVisible, colCount };
}

// Watching the viewport lets the column widths be refitted on every resize. The initial refresh
// builds the header row, plus one row per parameter only if a description is already set.
TFramePlainParameters::TFramePlainParameters(QWidget* parent) : TFrameDeviceBase(parent) {
  setObjectName(QStringLiteral("FramePlainParameters"));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(4, 4, 4, 4);
  FGrid = new TKvGrid(this);
  FGrid->setObjectName(QStringLiteral("GridParameters"));
  FGrid->setAccessibleName(TrQ("Parameters"));
  lay->addWidget(FGrid);
  FGrid->viewport()->installEventFilter(this);
  RefreshGrid();
}

TFramePlainParameters::~TFramePlainParameters() = default;

// The model is rebuilt from scratch. Row 0 is the fixed header and rows[i] goes to grid row i+1,
// so 3 parameters give a 4 × 4 grid. The auto-sized widths of the name and value columns are saved
// so that FitColumns always starts from the natural widths and not from widths it stretched
// earlier.
void TFramePlainParameters::RefreshGrid() {
  const std::vector<TPlainParameterRow> rows =
      DeviceProperties ? PlainParameterRows(*DeviceProperties) : std::vector<TPlainParameterRow>{};
  TKvGridModel* m = FGrid->Model();
  m->Clear();
  m->SetSize(int(rows.size()) + 1, colCount);
  m->SetFixedRows(1);
  m->SetCell(0, colCode, TrQ("Code"));
  m->SetCell(0, colName, TrQ("Name"));
  m->SetCell(0, colValue, TrQ("Value"));
  m->SetCell(0, colVisible, TrQ("Visible"));
  for (int i = 0; i < int(rows.size()); ++i) {
    const TPlainParameterRow& r = rows[size_t(i)];
    m->SetCell(i + 1, colCode, r.Code);
    m->SetCell(i + 1, colName, r.Name);
    m->SetCell(i + 1, colValue, r.Value);
    m->SetCell(i + 1, colVisible, r.Visible ? TrQ("Yes") : TrQ("No"));
    m->SetAlignment(i + 1, colValue, Qt::AlignRight | Qt::AlignVCenter);
    // Rows the device does not show now stay listed, greyed.
    if (!r.Visible)
      for (int c = 0; c < colCount; ++c) m->SetFontColor(i + 1, c, palette().color(QPalette::Disabled, QPalette::Text));
  }
  FGrid->AutoSizeColumns();
  FNameWidth = FGrid->columnWidth(colName);
  FValueWidth = FGrid->columnWidth(colValue);
  FitColumns();
}

namespace {
// Pixel widths below which the name and value columns are never shrunk.
constexpr int kMinNameWidth = 140;
constexpr int kMinValueWidth = 110;
}  // namespace

// Example: code 60, name 200, value 150 and visible 50 use 460 px. A 600 px viewport gives the
// name 340. At 350 px, spare is −110: the name gives up 60 (to 140), and the value gives up 40 (to
// 110). The remaining 10 px are left to the horizontal scroll bar.
void TFramePlainParameters::FitColumns() {
  int used = 0;
  for (int c = 0; c < colCount; ++c)
    used += c == colName ? FNameWidth : c == colValue ? FValueWidth : FGrid->columnWidth(c);
  // The name column takes what is spare. On a narrow window the name and then the value
  // column give up width (down to a readable minimum) before the grid needs a horizontal
  // scroll bar.
  int spare = FGrid->viewport()->width() - used;
  int name = FNameWidth, value = FValueWidth;
  if (spare >= 0) {
    name += spare;
  } else {
    const int fromName = std::min(-spare, std::max(0, FNameWidth - kMinNameWidth));
    name -= fromName;
    spare += fromName;
    value -= std::min(-spare, std::max(0, FValueWidth - kMinValueWidth));
  }
  FGrid->SetColWidth(colName, name);
  FGrid->SetColWidth(colValue, value);
}

bool TFramePlainParameters::eventFilter(QObject* watched, QEvent* event) {
  // The resize is not consumed; the base filter still gets it.
  if (watched == FGrid->viewport() && event->type() == QEvent::Resize) FitColumns();
  return TFrameDeviceBase::eventFilter(watched, event);
}

void TFramePlainParameters::StyleChanged(const QString& styleName) {
  (void)styleName;
  RefreshGrid();  // the grey of hidden rows comes from the style's palette
}

// Both flags are ignored; the grid is rebuilt from the new description.
void TFramePlainParameters::UpdateUIFromProperties(TDeviceProperties* properties, bool defaultIOConfig,
                                                   bool loadedFromFile) {
  (void)defaultIOConfig;
  (void)loadedFromFile;
  DeviceProperties = properties;
  RefreshGrid();
}

void TFramePlainParameters::ExportToExcel(const QString& fileName, int deviceNum, bool lastDevice) {
  (void)fileName;
  (void)deviceNum;
  (void)lastDevice;
}

// Succeeds exactly when a description is set; both flags are ignored.
bool TFramePlainParameters::InitTransaction(bool globalTransAction, bool checkValidPassword) {
  (void)globalTransAction;
  (void)checkValidPassword;
  return DeviceProperties != nullptr;
}

// Errors are cleared on each call. The grid is refreshed even after a failed read, so it shows
// whatever the description holds at that point.
bool TFramePlainParameters::ReadParameters() {
  ParamErrors.clear();
  if (!DeviceProperties || !Link) {
    ParamErrors << TrQ("No device connected");
    return false;
  }
  bool ok = true;
  try {
    // The I/O messages are remarks, not failures of the read.
    ReadSettings(*DeviceProperties, *Link);
  } catch (const EOperationError& e) {
    ParamErrors << e.Lines();
    ok = false;
  }
  RefreshGrid();
  return ok;
}

// The device's state is read before planning. A plan with problems returns false before anything
// is written. Unlike reading, any messages returned by the execution count as failure, since the
// result is true only when ParamErrors stays empty.
bool TFramePlainParameters::WriteParameters(bool turnOffAutomatically) {
  ParamErrors.clear();
  if (!DeviceProperties || !Link) {
    ParamErrors << TrQ("No device connected");
    return false;
  }
  try {
    const TWriteState state = ReadWriteState(*DeviceProperties, *Link);
    const TWritePlan plan =
        PlanWrite(*DeviceProperties, state, CommissioningPassword, turnOffAutomatically, FPasswordCheck);
    if (!plan.Ok()) {
      ParamErrors << plan.Problems;
      return false;
    }
    ParamErrors << ExecuteWritePlan(plan, *Link);
  } catch (const EOperationError& e) {
    ParamErrors << e.Lines();
  }
  return ParamErrors.isEmpty();
}

// The base class takes the new version before the rows are rebuilt.
void TFramePlainParameters::DeviceVersionChanged(int major, int minor) {
  TFrameDeviceBase::DeviceVersionChanged(major, minor);
  // Which rows the device shows depends on its software.
  RefreshGrid();
}

}  // namespace kv
