// SPDX-License-Identifier: GPL-3.0-or-later
// The two visual styles of the program, "Orrimet" (light) and "Onyx Blue" (dark): Fusion
// with a palette and a style sheet. Controls that draw themselves take their colours from
// TKvStyle::Colors() at paint time, so a style switch reaches widgets that already exist.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kv {

inline constexpr const char* kStyleLight = "Orrimet";
inline constexpr const char* kStyleDark = "Onyx Blue";

// The colours of one style; every one comes from a Windows colour value.
struct TKvStyleColors {
  QColor Window, WindowText, LabelText, DisabledText;
  QColor ButtonFace, ButtonHot, ButtonPressed, ButtonBorder, ButtonFocusBorder;
  QColor ButtonText, ButtonHotText, ButtonPressedText, ButtonFocusedText;
  QColor EditBack, EditText, EditBorder;
  QColor GridBack, GridAltBack, GridCellText, GridFixedCell, GridFixedCellText, GridLine;
  QColor Highlight, HighlightText;
  QColor Title;          // table titles, group captions
  QColor NeutralPanel;   // panels behind exported and information grids
  QColor ToggleOn, ToggleOff, ToggleKnob;
  QColor IndicatorBorder;  // check boxes and radio buttons
};

class TKvStyle : public QObject {
  Q_OBJECT
 public:
  static TKvStyle& Instance();
  // Applies a style by name; false (and nothing changed) for an unknown name.
  bool Apply(const QString& name);
  const QString& Name() const { return FName; }
  bool IsDark() const { return FName == QLatin1String(kStyleDark); }
  const TKvStyleColors& Colors() const { return FColors; }
  static QStringList Names();
  static TKvStyleColors ColorsOf(const QString& name);
  // Black or white, whichever reads better on the given fill.
  static QColor ContrastText(const QColor& fill);

 signals:
  void Changed(const QString& name);

 private:
  TKvStyle();
  QString FName;
  TKvStyleColors FColors;
};

// Shorthands used by the program and the controls.
bool ApplyVisualStyle(const QString& name);
inline const TKvStyleColors& StyleColors() { return TKvStyle::Instance().Colors(); }

}  // namespace kv
