// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/io/frame_io_config.h"

#include <QVBoxLayout>

#include "widgets/grid.h"

namespace kv {

TFrameIOConfig::TFrameIOConfig(QWidget* parent) : TFrameCommonBase(parent) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  FGrid = new TKvGrid(this);
  lay->addWidget(FGrid);
}

TFrameIOConfig::~TFrameIOConfig() = default;

void TFrameIOConfig::SetHandler(TIOHandler* handler) { FHandler = handler; }

void TFrameIOConfig::SetIO(bool& tooMany, bool& wrongAnalogType) {
  tooMany = false;
  wrongAnalogType = false;
}

void TFrameIOConfig::GetIO() {}
void TFrameIOConfig::MoveUp() {}
void TFrameIOConfig::MoveDown() {}
void TFrameIOConfig::SelectRow(int) {}
int TFrameIOConfig::SelectedRow() const { return -1; }
void TFrameIOConfig::UpdateButtons() {}
void TFrameIOConfig::FillRow(int) {}
void TFrameIOConfig::CellEdited(int, int) {}
void TFrameIOConfig::Renumber() {}
int TFrameIOConfig::FunctionRow(int) const { return -1; }
bool TFrameIOConfig::IsFixedRow(int) const { return false; }

}  // namespace kv
