// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/frame_rules.h"

#include "base/ini_file.h"
#include "model/translate_qt.h"

namespace kv {

// A control with a change hook is never reported, whatever its kind. Otherwise its kind picks the
// handler named in the line. Masked edits and companions, like any kind without a case, fall
// through to the empty result.
QString MissingHandlerLine(const IParameterControl& control) {
  if (control.HasChangeHook()) return {};
  switch (control.Kind()) {
    case pckCheckBox:
    case pckButton:
      return control.Name() + QStringLiteral(" is missing OnClick event handler");
    case pckComboBox:
    case pckImagePicker:
      return control.Name() + QStringLiteral(" is missing OnChange event handler");
    case pckNumericInput:
    case pckSpinEdit:
      return control.Name() + QStringLiteral(" is missing OnExit event handler");
    case pckMaskedEdit:
    case pckCompanion:
      break;
  }
  return {};
}

// Null entries in either list are skipped, and the empty texts of controls that need nothing are
// dropped. The result therefore holds only real problems, with the main controls' lines before the
// others'.
QStringList ParamControlCheckLines(const TParameterControls& mainControls, const TParameterControls& others) {
  QStringList lines;
  for (const TParameterControls* list : {&mainControls, &others})
    for (const IParameterControl* c : *list)
      if (c) {
        const QString line = MissingHandlerLine(*c);
        if (!line.isEmpty()) lines << line;
      }
  return lines;
}

// With two collected lines the result is three lines joined by newlines: the translated header,
// then each line as given, with no trailing newline.
QString UIErrorMessage(const QStringList& errList) {
  if (errList.isEmpty()) return {};
  QStringList all = errList;
  all.prepend(TrQ("Error setting up following parameters in UI:"));
  return all.join(QLatin1Char('\n'));
}

namespace {
// Both keys of one panel share this prefix. For example, ukFrame with index 2 gives "Frame_2" and
// so "Frame_2_UndockW". Any kind other than ukFrame maps to "AddCtrl_".
QString Prefix(TUndockKind kind, int index) {
  return (kind == ukFrame ? QStringLiteral("Frame_") : QStringLiteral("AddCtrl_")) + QString::number(index);
}
constexpr int kUnset = 2147483647;
}  // namespace

QString UndockWidthKey(TUndockKind kind, int index) { return Prefix(kind, index) + QStringLiteral("_UndockW"); }
QString UndockHeightKey(TUndockKind kind, int index) { return Prefix(kind, index) + QStringLiteral("_UndockH"); }

// Each side falls back to kUnset on its own, so a stored width without a stored height gives a
// size whose height is still the unset value. Callers must check each side.
QSize ReadUndockSize(const TIniFile& ini, const QString& section, TUndockKind kind, int index) {
  const std::string s = section.toStdString();
  return QSize(ini.ReadInteger(s, UndockWidthKey(kind, index).toStdString(), kUnset),
               ini.ReadInteger(s, UndockHeightKey(kind, index).toStdString(), kUnset));
}

// Both sides are written as given, with no check of the size first.
void WriteUndockSize(TIniFile& ini, const QString& section, TUndockKind kind, int index, QSize size) {
  const std::string s = section.toStdString();
  ini.WriteInteger(s, UndockWidthKey(kind, index).toStdString(), size.width());
  ini.WriteInteger(s, UndockHeightKey(kind, index).toStdString(), size.height());
}

}  // namespace kv
