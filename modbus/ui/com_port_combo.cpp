// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/ui/com_port_combo.h"

#include <QLineEdit>

#include "base/ini_file.h"

namespace kv {

TCOMPortCombo::TCOMPortCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  // A typed path is a selection, not a new list entry.
  setInsertPolicy(QComboBox::NoInsert);
  // The box's width rests on a 16-character minimum instead of growing to its longest friendly
  // name.
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(16);
}

void TCOMPortCombo::Refresh() {
  TCOMInfoList ports;
  ports.Refresh();
  SetPorts(ports);
}

void TCOMPortCombo::SetPorts(const TCOMInfoList& ports) {
  // Read before clear(), which would otherwise lose the current text.
  const QString selected = SelectedCOMPort();
  FPorts = ports;
  clear();
  for (const TCOMInfo& p : FPorts) addItem(p.FriendlyName, p.Location);
  SetSelectedCOMPort(selected);
}

QString TCOMPortCombo::SelectedCOMPort() const {
  const QString text = currentText();
  // Example: the shown text "USB Serial (/dev/ttyUSB0)" matches an entry and returns its data
  // "/dev/ttyUSB0"; text that matches no entry is taken as a typed path.
  const int i = findText(text, Qt::MatchExactly);
  if (i >= 0) return itemData(i).toString();
  return text.trimmed();
}

void TCOMPortCombo::SetSelectedCOMPort(const QString& port) {
  const QString path = port.trimmed();
  // An empty path selects no entry; otherwise FPorts is searched for "(path)" in a friendly name.
  const int i = path.isEmpty() ? -1 : FPorts.IndexOfPort(path);
  setCurrentIndex(i);
  // An unlisted path stays visible as typed text with no entry selected.
  if (i < 0) setEditText(path);
}

void TCOMPortCombo::LoadSelectedCOMPort(const TIniFile& ini) {
  SetSelectedCOMPort(QString::fromStdString(ini.ReadString("General", "COM")));
}

void TCOMPortCombo::SaveSelectedCOMPort(TIniFile& ini) const {
  ini.WriteString("General", "COM", SelectedCOMPort().toStdString());
}

}  // namespace kv
