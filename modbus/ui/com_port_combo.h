// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QComboBox>

#include "modbus/ui/com_info_list.h"

namespace kv {

class TIniFile;

// The port box: lists the present ports by friendly name and takes a typed device path
// as well (pseudo-terminals and adapters the system does not list).
class TCOMPortCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit TCOMPortCombo(QWidget* parent = nullptr);

  // Re-reads the present ports and keeps the selected port.
  void Refresh();
  // Shows the given ports (for a list read elsewhere) and keeps the selected port.
  void SetPorts(const TCOMInfoList& ports);
  const TCOMInfoList& Ports() const { return FPorts; }

  // The device path of the listed port shown, else the typed text (trimmed).
  QString SelectedCOMPort() const;
  // Selects the listed port of that path, else shows the path as typed text.
  void SetSelectedCOMPort(const QString& port);

  // The selection kept in the settings file as General/COM.
  void LoadSelectedCOMPort(const TIniFile& ini);
  void SaveSelectedCOMPort(TIniFile& ini) const;

 private:
  TCOMInfoList FPorts;
};

}  // namespace kv
