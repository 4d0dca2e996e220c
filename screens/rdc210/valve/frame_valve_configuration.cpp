// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/valve/frame_valve_configuration.h"

#include <QLabel>
#include <QVBoxLayout>

#include "model/translate_qt.h"

namespace kv {

TFrameValveConfiguration::TFrameValveConfiguration(QWidget* parent) : TFrameRDC210Page(parent) {
  setObjectName(QStringLiteral("FrameValveConfiguration"));
}

TFrameValveConfiguration::~TFrameValveConfiguration() = default;

void TFrameValveConfiguration::SetupControls() {
  if (Content()->layout()) return;
  auto* lay = new QVBoxLayout(Content());
  lay->addWidget(new QLabel(TrQ("Valve configuration"), Content()));
  lay->addStretch(1);
}

bool TFrameValveConfiguration::ModeChosen() const { return true; }

QWidget* TFrameValveConfiguration::ValvePanel() const { return Content(); }

}  // namespace kv
