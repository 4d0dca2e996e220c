// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/numerical_input.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

namespace kv {

namespace {
constexpr int kDefaultWidth = 56;
// QLineEdit keeps this much room on either side of its text.
constexpr int kLineEditTextMargin = 2;

// Popups (context menu, completer) and switching windows are no leaving of the field.
bool IsRealFocusChange(const QFocusEvent* e) {
  return e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason;
}
}  // namespace

void ShowNumericInputMessage(QWidget* parent, const std::function<void(const QString&)>& onMessage,
                             const QString& text) {
  if (onMessage) {
    onMessage(text);
    return;
  }
  QMessageBox::critical(parent ? parent->window() : nullptr, QApplication::applicationDisplayName(), text);
}

bool FilterNumericKeyPress(QLineEdit* edit, QKeyEvent* event, bool floating) {
  const QString typed = event->text();
  if ((event->modifiers() & Qt::ControlModifier) || typed.isEmpty()) return false;
  // Tab, Return, Escape, Delete and the like are no characters for the filter.
  if (typed.size() == 1 && typed[0] != QLatin1Char('\b') && (typed[0].unicode() < 0x20 || typed[0].unicode() == 0x7f))
    return false;
  const auto kept = FilterNumericKey(typed.toStdString(), false, floating);
  event->accept();
  if (!kept) return true;
  const QString insert = QString::fromStdString(*kept);
  if (insert == typed) return false;
  edit->insert(insert);  // the decimal separator in place of the key typed
  return true;
}

QString ElideNumericText(const QString& text, const QFont& font, int width) {
  const QFontMetrics fm(font);
  if (fm.horizontalAdvance(text) <= width) return text;
  static const QString dots = QStringLiteral("...");
  for (qsizetype n = text.size() - 1; n > 0; --n) {
    const QString cut = text.left(n) + dots;
    if (fm.horizontalAdvance(cut) <= width) return cut;
  }
  return dots;
}

TNumericalInput::TNumericalInput(QWidget* parent)
    : QLineEdit(parent), FNumericValueHandler(std::make_unique<TNumericValueHandler>()) {
  FNumericValueHandler->OnTextChange = [this] { DisplayChanged(); };
  FNumericValueHandler->OnMessage = [this](const std::string& m) {
    ShowNumericInputMessage(this, OnMessage, QString::fromStdString(m));
  };
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  resize(kDefaultWidth, QLineEdit::sizeHint().height());
  UpdateDisplay();  // "0"
}

TNumericalInput::~TNumericalInput() {
  // The handler outlives nothing of ours: no text updates while it goes.
  FNumericValueHandler->OnTextChange = nullptr;
  FNumericValueHandler->OnMessage = nullptr;
}

// Layouts give the field its design width unless the page asks for another.
QSize TNumericalInput::sizeHint() const { return {kDefaultWidth, QLineEdit::sizeHint().height()}; }

double TNumericalInput::Value() { return FNumericValueHandler->ValueFromText(text().toStdString()); }

void TNumericalInput::SetDefaultLimit(double v) {
  FNumericValueHandler->SetDefaultLimit(v);
  UpdateDisplay();
}

QString TNumericalInput::DefaultTextHint() const {
  return QString::fromStdString(FNumericValueHandler->DefaultTextHint());
}

void TNumericalInput::SetDefaultTextHint(const QString& v) {
  FNumericValueHandler->SetDefaultTextHint(v.toStdString());
  UpdateDisplay();
}

void TNumericalInput::SetAutoTextHint(bool v) {
  FAutoTextHint = v;
  UpdateDisplay();
}

void TNumericalInput::SetChangeColorOnTooManyDigits(bool v) {
  FChangeColorOnTooManyDigits = v;
  UpdateDisplay();
}

void TNumericalInput::SetMaxTypedLength(int n) {
  FMaxTypedLength = n;
  UpdateDisplay();
}

void TNumericalInput::DisplayChanged() {
  if (FInLeave) FTextChangedInLeave = true;
  UpdateDisplay();
}

void TNumericalInput::UpdateDisplay() {
  const QString full = QString::fromStdString(FNumericValueHandler->Text());
  const QString hint = QString::fromStdString(FNumericValueHandler->GetTextHint());
  setPlaceholderText(FAutoTextHint ? hint : QString());
  QString shown = full;
  FShowingDisabledHint = false;
  if (full.isEmpty() && FAutoTextHint && !isEnabled()) {
    // A disabled box shows no placeholder on every platform; the hint goes in as text.
    shown = hint;
    FShowingDisabledHint = true;
  } else if (FChangeColorOnTooManyDigits && parentWidget() && !hasFocus()) {
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).marginsRemoved(textMargins());
    shown = ElideNumericText(full, font(), r.width() - 2 * kLineEditTextMargin);
  }
  // The typing limit never cuts what the program shows.
  setMaxLength(std::max<int>(FMaxTypedLength, static_cast<int>(shown.size())));
  if (text() != shown) setText(shown);
}

void TNumericalInput::keyPressEvent(QKeyEvent* event) {
  if (FilterNumericKeyPress(this, event, IsFloatingType(DataType()))) return;
  QLineEdit::keyPressEvent(event);
}

void TNumericalInput::ApplyFocusStyle(TFontStyles style, bool focused) {
  if (!FFocusedControl) return;
  if (focused) {
    // The children keep their own font: only the container's caption changes.
    for (QWidget* child : FFocusedControl->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      QFont f = child->font();
      f.setBold(f.bold());
      f.setItalic(f.italic());
      f.setUnderline(f.underline());
      child->setFont(f);
    }
  }
  QFont f = FFocusedControl->font();
  f.setBold(style & fsBold);
  f.setItalic(style & fsItalic);
  f.setUnderline(style & fsUnderline);
  FFocusedControl->setFont(f);
}

void TNumericalInput::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A message box over an inactive window: the focus comes back with the window.
  if (FPendingReturn) FReturningFocus = true;
  FPendingReturn = false;
  if (!IsRealFocusChange(event) && !FReturningFocus) return;
  if (FReturningFocus) {
    // Back after a refused leave: the value stored on the first entry still counts.
    setText(FReturnText);
  } else {
    setText(QString::fromStdString(FNumericValueHandler->Enter()));
  }
  FShowingDisabledHint = false;
  ApplyFocusStyle(FFocusedStyle, true);
  const bool returning = FReturningFocus;
  FReturningFocus = false;
  if (FSelectAllOnEnter || returning) {
    selectAll();
    // A mouse click places the cursor after this; select once it is through.
    if (event->reason() == Qt::MouseFocusReason)
      QTimer::singleShot(0, this, [this] {
        if (hasFocus()) selectAll();
      });
  }
}

void TNumericalInput::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (!IsRealFocusChange(event)) return;
  ApplyFocusStyle(FNormalStyle, false);
  const std::string typed = text().toStdString();
  FTextChangedInLeave = false;
  FInLeave = true;
  std::function<void(double, bool&)> veto;
  if (OnValidate) veto = [this](double v, bool& ok) { OnValidate(this, v, ok); };
  const auto result = FNumericValueHandler->Leave(typed, veto);
  FInLeave = false;
  switch (result) {
    case TNumericValueHandler::TLeaveResult::lrExit:
      emit exited();
      break;
    case TNumericValueHandler::TLeaveResult::lrKeepFocus:
      FReturnText = FTextChangedInLeave ? QString::fromStdString(FNumericValueHandler->Text()) : QString::fromStdString(typed);
      ReturnFocus();
      break;
    case TNumericValueHandler::TLeaveResult::lrNoEvent:
      UpdateDisplay();  // cut again now that the field is no longer edited
      break;
  }
}

void TNumericalInput::ReturnFocus() {
  // Taking the focus back inside the focus change itself would confuse the widget that
  // is receiving it; once the change is through it is safe.
  QTimer::singleShot(0, this, [this] {
    FReturningFocus = true;
    setFocus(Qt::OtherFocusReason);
    FReturningFocus = false;
    if (!hasFocus()) {
      // The window is not active yet (a message box just closed): show what was refused
      // now and finish the return when the window gives the focus back.
      setText(FReturnText);
      FPendingReturn = true;
    }
  });
}

void TNumericalInput::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  switch (event->type()) {
    case QEvent::EnabledChange:
    case QEvent::FontChange:
    case QEvent::ParentChange:
    case QEvent::StyleChange:
      UpdateDisplay();
      break;
    default:
      break;
  }
}

void TNumericalInput::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  if (!hasFocus()) UpdateDisplay();
}

}  // namespace kv
