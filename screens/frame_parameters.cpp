// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/frame_parameters.h"

#include <QApplication>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <exception>

#include "model/process_state.h"
#include "widgets/parameter_control_adapters.h"

namespace kv {

// Zero margins let the scroll box fill the whole page. With a resizable widget the content is
// resized with the viewport, so a page lays its controls out in Content() and gets a vertical
// scroll bar only when they are taller than the view.
TFrameParameters::TFrameParameters(QWidget* parent) : TFrameCommonBase(parent) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  FScrollBox = new QScrollArea(this);
  FScrollBox->setObjectName(QStringLiteral("ScrollBox"));
  FScrollBox->setWidgetResizable(true);
  FScrollBox->setFrameShape(QFrame::NoFrame);
  FContent = new QWidget;
  FContent->setObjectName(QStringLiteral("ScrollBoxContent"));
  FScrollBox->setWidget(FContent);
  lay->addWidget(FScrollBox);
  // The wheel over any control of the page moves the page, not the control's value:
  // watch wheel events before the control under the pointer takes them.
  qApp->installEventFilter(this);
}

// Removes the application-wide filter that the constructor installed.
TFrameParameters::~TFrameParameters() { qApp->removeEventFilter(this); }

void TFrameParameters::AddParamControl(int index, const TParameterControls& mainControls,
                                       const TParameterControls& others) {
  if (OnAddParamControl) OnAddParamControl(index, mainControls, others);
}

void TFrameParameters::UIEditExit(IParameterControl* sender) {
  if (OnUIEditExit) OnUIEditExit(sender);
}

void TFrameParameters::UIControlChange(IParameterControl* sender) {
  if (UIChangeEventsEnabled() && OnUIControlChange) OnUIControlChange(sender);
}

// Uses the same gate as UIControlChange and passes the page itself, not a control.
void TFrameParameters::ParamChangedManually() {
  if (UIChangeEventsEnabled() && OnParamChangedManually) OnParamChangedManually(this);
}

// A null handler, or an index with no parameter, does nothing. Otherwise the value is stored first
// and then pushed to every main control of the row. Only then is the manual change reported, which
// happens only while UI change events are enabled.
void TFrameParameters::SetParamZeroBasedEnum(TParameterHandler* handler, int index, int value) {
  if (!handler) return;
  TModbusParameter* p = handler->Param(index);
  if (!p) return;
  p->SetZeroBasedEnum(value);
  for (IParameterControl* c : p->FMainControls) handler->SetUIValue(p, c);
  ParamChangedManually();
}

// The sender is re-enabled before any message is shown. A std::exception whose text is empty
// re-enables the sender but shows no message.
void TFrameParameters::UIManualActionClick(IParameterControl* sender) {
  if (!sender) return;
  sender->SetEnabled(false);
  QString failure;
  try {
    if (OnManualActionClick) OnManualActionClick(sender);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  sender->SetEnabled(true);
  // Exceptions must not cross the event loop: a failed action ends in a message.
  if (!failure.isEmpty()) ShowMessageDlg(failure, QMessageBox::Critical);
}

// The viewport's client rectangle is built in screen coordinates to match globalPos. Example: one
// wheel notch forward gives a delta of 120, which lowers the bar's value by 120 and scrolls up. A
// hidden box returns false, so the wheel reaches the control.
bool TFrameParameters::ScrollBoxMouseWheel(const QPoint& globalPos, int delta) {
  if (!FScrollBox->isVisible()) return false;
  const QWidget* vp = FScrollBox->viewport();
  const QRect client(vp->mapToGlobal(QPoint(0, 0)), vp->size());
  if (!client.contains(globalPos)) return false;
  QScrollBar* bar = FScrollBox->verticalScrollBar();
  bar->setValue(bar->value() - delta);
  return true;
}

// Companion controls get no change hook.
void TFrameParameters::WireControl(TWidgetParameterControl* control) {
  switch (control->Kind()) {
    case pckCheckBox:
    case pckComboBox:
    case pckImagePicker:
      control->OnChange = [this](IParameterControl* c) { UIControlChange(c); };
      break;
    case pckSpinEdit:
    case pckNumericInput:
    case pckMaskedEdit:
      control->OnChange = [this](IParameterControl* c) { UIEditExit(c); };
      break;
    case pckButton:
      control->OnChange = [this](IParameterControl* c) { UIManualActionClick(c); };
      break;
    case pckCompanion:
      break;
  }
}

// The filter sits on the application, so it sees wheel events of every widget; only this page and
// its descendants are handled. Returning true keeps the control under the pointer from changing
// its value. When the pointer is outside the viewport, the event goes on to the base filter.
bool TFrameParameters::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    if (w == this || isAncestorOf(w)) {
      auto* we = static_cast<QWheelEvent*>(event);
      if (ScrollBoxMouseWheel(we->globalPosition().toPoint(), we->angleDelta().y())) {
        we->accept();
        return true;
      }
    }
  }
  return TFrameCommonBase::eventFilter(watched, event);
}

}  // namespace kv
