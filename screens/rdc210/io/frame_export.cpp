// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rdc210/io/frame_export.h"

namespace kv {

TFrameExport::TFrameExport(QWidget* parent) : QWidget(parent) {}
TFrameExport::~TFrameExport() = default;

bool TFrameExport::ExportToExcel(const QImage&, int, QString&, TKvGrid*, TKvGrid*, TKvGrid*, TKvGrid*, int,
                                 const QString&, const QString&, const QString&, const std::vector<int>&,
                                 TParameterHandler*, TDeviceType, bool) {
  return false;
}

}  // namespace kv
