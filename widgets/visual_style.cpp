// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/visual_style.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include "widgets/win_color.h"

#include <algorithm>

namespace kv {
namespace {

// Shorthand so each table entry below is just the raw value handed to ColorFromWinColor.
QColor W(uint32_t bgr) { return ColorFromWinColor(bgr); }

// Light style. The fixed grid cells and the neutral panel keep the program's long-standing
// values; the rest is chosen for at least 4.5:1 text contrast.
TKvStyleColors LightColors() {
  // Every field of TKvStyleColors is assigned here and in DarkColors; a new field must be set in
  // both, or that style leaves it as an invalid QColor.
  TKvStyleColors c;
  c.Window = W(0xF3F0EE);
  c.WindowText = c.LabelText = W(0x28231F);
  c.DisabledText = W(0x857C76);
  c.ButtonFace = W(0xEBE7E4);
  c.ButtonHot = W(0xF5E4D6);
  c.ButtonPressed = W(0xEED0B9);
  c.ButtonBorder = W(0xB8AFA9);
  c.ButtonFocusBorder = W(0xB56D2F);
  c.ButtonText = c.ButtonFocusedText = W(0x28231F);
  c.ButtonHotText = W(0x5F3510);
  c.ButtonPressedText = W(0x47270B);
  c.EditBack = W(0xFFFFFF);
  c.EditText = W(0x28231F);
  c.EditBorder = W(0xB8AFA9);
  c.GridBack = W(0xFFFFFF);
  c.GridAltBack = W(0xFBF9F7);
  c.GridCellText = W(0x28231F);
  c.GridFixedCell = W(0xF3F3F3);
  c.GridFixedCellText = W(0x28231F);
  c.GridLine = W(0xDED9D5);
  c.Highlight = W(0xB56D2F);
  c.HighlightText = W(0xFFFFFF);
  c.Title = W(0x9E5A1D);
  c.NeutralPanel = W(0xE2E2E2);
  c.ToggleOn = W(0x3F7F27);
  c.ToggleOff = W(0x9A918A);
  c.ToggleKnob = W(0xFFFFFF);
  c.IndicatorBorder = W(0x80766E);
  return c;
}

// Dark style "Onyx Blue": grey-blue surfaces, light text.
TKvStyleColors DarkColors() {
  // Same fields in the same order as LightColors, so the two tables can be compared line by line.
  TKvStyleColors c;
  c.Window = W(0x322D2A);
  c.WindowText = c.LabelText = W(0xEAE6E3);
  c.DisabledText = W(0x958C85);
  c.ButtonFace = W(0x473F3A);
  c.ButtonHot = W(0x6A5444);
  c.ButtonPressed = W(0x935C2D);
  c.ButtonBorder = W(0x6E645E);
  c.ButtonFocusBorder = W(0xE69B5B);
  c.ButtonText = c.ButtonFocusedText = W(0xEAE6E3);
  c.ButtonHotText = W(0xFFFFFF);
  c.ButtonPressedText = W(0xFFFFFF);
  c.EditBack = W(0x25211E);
  c.EditText = W(0xEAE6E3);
  c.EditBorder = W(0x6E645E);
  c.GridBack = W(0x25211E);
  c.GridAltBack = W(0x2D2824);
  c.GridCellText = W(0xEAE6E3);
  c.GridFixedCell = W(0x514C49);
  c.GridFixedCellText = W(0xF4F2F0);
  c.GridLine = W(0x48413C);
  c.Highlight = W(0xBF6F2D);
  c.HighlightText = W(0xFFFFFF);
  c.Title = W(0xF2BD8C);
  c.NeutralPanel = W(0xEACBB6);
  c.ToggleOn = W(0x64A43F);
  c.ToggleOff = W(0x7A7069);
  c.ToggleKnob = W(0xF4F2F0);
  c.IndicatorBorder = W(0xB3A8A0);
  return c;
}

// setColor without a group sets all colour groups; the Disabled overrides at the end must stay
// after these, or they would be overwritten.
QPalette MakePalette(const TKvStyleColors& c, bool dark) {
  QPalette p;
  p.setColor(QPalette::Window, c.Window);
  p.setColor(QPalette::WindowText, c.WindowText);
  p.setColor(QPalette::Base, c.EditBack);
  p.setColor(QPalette::AlternateBase, c.GridAltBack);
  p.setColor(QPalette::Text, c.EditText);
  p.setColor(QPalette::Button, c.ButtonFace);
  p.setColor(QPalette::ButtonText, c.ButtonText);
  // BrightText takes the knob colour in the dark style and the highlight text colour in the light
  // one.
  p.setColor(QPalette::BrightText, dark ? c.ToggleKnob : c.HighlightText);
  p.setColor(QPalette::Highlight, c.Highlight);
  p.setColor(QPalette::HighlightedText, c.HighlightText);
  p.setColor(QPalette::ToolTipBase, c.ButtonFace);
  p.setColor(QPalette::ToolTipText, c.ButtonText);
  p.setColor(QPalette::PlaceholderText, c.DisabledText);
  p.setColor(QPalette::Link, c.Title);
  // Fusion draws bevels and frames from these.
  p.setColor(QPalette::Light, c.ButtonFace.lighter(dark ? 130 : 110));
  // Lighter factors 130/115 in dark and 110/105 in light keep Light above Midlight above Button in
  // both styles.
  p.setColor(QPalette::Midlight, c.ButtonFace.lighter(dark ? 115 : 105));
  p.setColor(QPalette::Mid, c.ButtonBorder);
  p.setColor(QPalette::Dark, c.ButtonBorder.darker(130));
  // Shadow is plain black on dark surfaces; in light it is the border darkened to 160.
  p.setColor(QPalette::Shadow, dark ? QColor(Qt::black) : c.ButtonBorder.darker(160));
  // Disabled text, window text and button text all share one colour.
  for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, c.DisabledText);
  // A disabled edit field takes the window colour as its background instead of the edit
  // background.
  p.setColor(QPalette::Disabled, QPalette::Base, c.Window);
  p.setColor(QPalette::Disabled, QPalette::Highlight, c.ButtonBorder);
  return p;
}

QString StyleSheet(const TKvStyleColors& c) {
  // name() gives #rrggbb, so any alpha in a style colour is dropped from the sheet.
  auto n = [](const QColor& col) { return col.name(); };
  // The focus rule swaps a 1 px border with 4/14 px padding for 2 px with 3/13, so 1+4 = 2+3 and
  // 1+14 = 2+13 keep the button the same size. %3 recurs in several rules, and each arg call fills
  // the lowest placeholders still left: %1–%9 first, then %10–%13.
  return QStringLiteral(
             "QPushButton { background-color: %1; color: %2; border: 1px solid %3; border-radius: 3px;"
             " padding: 4px 14px; min-height: 18px; }"
             "QPushButton:hover { background-color: %4; color: %5; }"
             "QPushButton:pressed, QPushButton:checked { background-color: %6; color: %7; }"
             "QPushButton:focus { border: 2px solid %8; color: %9; padding: 3px 13px; }"
             "QPushButton:disabled { color: %10; }"
             "QGroupBox { border: 1px solid %3; border-radius: 4px; margin-top: 1.4em; padding: 6px 4px 4px 4px; }"
             "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px;"
             " padding: 0 4px; color: %11; font-weight: bold; }"
             "QLabel { color: %12; }"
             "QLabel:disabled { color: %10; }"
             "QTableView { gridline-color: %13; }"
             // the edges of a grid's fixed bands, drawn over the scrolled cells
             "QTableView#GridFixedRows { border: none; border-bottom: 1px solid %3; }"
             "QTableView#GridFixedCols { border: none; border-right: 1px solid %3; }"
             "QTableView#GridFixedCorner { border: none; border-bottom: 1px solid %3; border-right: 1px solid %3; }")
      .arg(n(c.ButtonFace), n(c.ButtonText), n(c.ButtonBorder), n(c.ButtonHot), n(c.ButtonHotText),
           n(c.ButtonPressed), n(c.ButtonPressedText), n(c.ButtonFocusBorder), n(c.ButtonFocusedText))
      .arg(n(c.DisabledText), n(c.Title), n(c.LabelText), n(c.GridLine));
}

// Fusion draws the outlines of check boxes and radio buttons darker than the window, which
// vanishes on a dark window; ours are drawn from the style's colours in both styles.
class TKvProxyStyle : public QProxyStyle {
 public:
  // QStyleFactory::create returns null when Fusion is unavailable; Apply checks the base style's
  // name and throws the proxy away in that case.
  TKvProxyStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
    // Only the three check and radio indicators are redrawn; every other primitive is left to
    // Fusion.
    if (pe == PE_IndicatorCheckBox || pe == PE_IndicatorItemViewItemCheck || pe == PE_IndicatorRadioButton) {
      DrawIndicator(pe == PE_IndicatorRadioButton, opt, p);
      return;
    }
    QProxyStyle::drawPrimitive(pe, opt, p, w);
  }

  static void DrawIndicator(bool radio, const QStyleOption* opt, QPainter* p) {
    const TKvStyleColors& c = StyleColors();
    const bool enabled = opt->state & QStyle::State_Enabled;
    const bool on = opt->state & QStyle::State_On;
    const bool partial = opt->state & QStyle::State_NoChange;
    // Draws a centred square. A 16×20 rect gives side 16, offset 2 px down; the +0.5 and side − 1
    // put the 1 px pen on pixel centres.
    const int side = std::min(opt->rect.width(), opt->rect.height());
    const QRectF r(opt->rect.x() + (opt->rect.width() - side) / 2.0 + 0.5,
                   opt->rect.y() + (opt->rect.height() - side) / 2.0 + 0.5, side - 1, side - 1);
    const QColor accent = enabled ? c.Highlight : c.DisabledText;
    // The fill follows the palette handed in, so a grid cell on a light row colour can ask
    // for a light indicator under the dark style too; the border follows the fill.
    const QColor base = enabled ? opt->palette.color(QPalette::Base) : c.Window;
    // The border follows the fill's contrast: a white base (luminance 1.0) gets the light style's
    // border even under the dark style, a dark base gets the dark one.
    QColor border = !enabled                                ? c.DisabledText
                    : TKvStyle::ContrastText(base) == Qt::black ? TKvStyle::ColorsOf(QString::fromLatin1(kStyleLight)).IndicatorBorder
                                                            : TKvStyle::ColorsOf(QString::fromLatin1(kStyleDark)).IndicatorBorder;
    // Hover overrides the contrast-chosen border, but only on enabled indicators.
    if (enabled && (opt->state & QStyle::State_MouseOver)) border = c.ButtonFocusBorder;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (radio) {
      p->setPen(QPen(on ? accent : border, 1));
      p->setBrush(base);
      p->drawEllipse(r);
      if (on) {
        p->setPen(Qt::NoPen);
        p->setBrush(accent);
        // The dot radius is 27% of the side: 4.32 px for side 16.
        p->drawEllipse(r.center(), side * 0.27, side * 0.27);
      }
    } else {
      // A partial check is filled like a full one; only the mark drawn on top differs.
      const bool filled = on || partial;
      p->setPen(QPen(filled ? accent : border, 1));
      p->setBrush(filled ? accent : base);
      p->drawRoundedRect(r, 2, 2);
      // The mark's pen scales with size: side 16 gives 2.0 px, and anything below 12 stays at 1.5
      // px.
      p->setPen(QPen(c.HighlightText, std::max(1.5, side / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p->setBrush(Qt::NoBrush);
      if (on) {
        QPainterPath tick;
        // The tick's three points are fractions of the side, so it scales with the indicator.
        tick.moveTo(r.left() + side * 0.22, r.top() + side * 0.52);
        tick.lineTo(r.left() + side * 0.42, r.top() + side * 0.72);
        tick.lineTo(r.left() + side * 0.78, r.top() + side * 0.30);
        p->drawPath(tick);
      } else if (partial) {
        p->drawLine(QPointF(r.left() + side * 0.25, r.center().y()), QPointF(r.right() - side * 0.25, r.center().y()));
      }
    }
    // Restores pen, brush and antialiasing so the caller's painter is left as it was.
    p->restore();
  }
};

}  // namespace

TKvStyle& TKvStyle::Instance() {
  static TKvStyle* instance = new TKvStyle();  // lives as long as the process
  return *instance;
}

// Until Apply succeeds, the instance reports the light style and its colours.
TKvStyle::TKvStyle() : FName(QString::fromLatin1(kStyleLight)), FColors(LightColors()) {}

QStringList TKvStyle::Names() { return {QString::fromLatin1(kStyleLight), QString::fromLatin1(kStyleDark)}; }

// Any name other than the dark one, unknown names included, yields the light colours; Apply
// filters names through Names first.
TKvStyleColors TKvStyle::ColorsOf(const QString& name) {
  return name == QLatin1String(kStyleDark) ? DarkColors() : LightColors();
}

// The weights are applied to the encoded channel values directly. Mid grey 0.5 gives l = 0.5, not
// above 0.5, so white; pure green gives 0.7152, so black.
QColor TKvStyle::ContrastText(const QColor& fill) {
  // Relative luminance in the sRGB sense is enough to pick black or white.
  const double l = 0.2126 * fill.redF() + 0.7152 * fill.greenF() + 0.0722 * fill.blueF();
  return l > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

bool TKvStyle::Apply(const QString& name) {
  // qApp is null before the QApplication exists; nothing is changed then.
  if (!Names().contains(name) || !qApp) return false;
  // Installed once; the style sheet wraps it, so QApplication::style() is not ours any more.
  static bool installed = false;
  if (!installed) {
    auto* style = new TKvProxyStyle();
    if (!style->baseStyle() || style->baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
      delete style;
      return false;
    }
    // QApplication takes ownership of the proxy; installed stays false on the failure path, so a
    // later call tries again.
    QApplication::setStyle(style);
    installed = true;
  }
  // Colours are stored before the palette and sheet change, so widgets that repaint and Changed
  // handlers already read the new StyleColors.
  FName = name;
  FColors = ColorsOf(name);
  QApplication::setPalette(MakePalette(FColors, IsDark()));
  qApp->setStyleSheet(StyleSheet(FColors));
  // Emitted on every successful Apply, even when the name is unchanged.
  emit Changed(FName);
  return true;
}

// Free-function form of Instance().Apply.
bool ApplyVisualStyle(const QString& name) { return TKvStyle::Instance().Apply(name); }

}  // namespace kv
