// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/link_labels.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrlQuery>

#include "model/outside_programs.h"
#include "widgets/visual_style.h"

namespace kv {

// Implements the two link labels. The e-mail label keeps one state field that enter, leave, press
// and release events change. Each change rewrites its style sheet. It builds a mailto address that
// goes to OnExecuteMail when set, or otherwise to OpenUrl. The URL label shows its address as a
// rich-text anchor and sends each activated link to OpenUrl, which hands it to OutsidePrograms().
bool OpenUrl(const QUrl& url) { return OutsidePrograms().OpenUrl(url); }

// StrongFocus lets Tab and a click both give the label focus, so keyPressEvent can open it. The
// SetState call applies the first style sheet.
TpkzEMailLabel::TpkzEMailLabel(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  SetState(TState::Normal);
}

// The path is the address, or the visible text when no address is set. A query is added only for a
// non-empty subject, so address A with subject S gives mailto:A?subject=S, and with no subject
// just mailto:A.
QUrl TpkzEMailLabel::MailUrl() const {
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  url.setPath(EMailAddress.isEmpty() ? text() : EMailAddress);
  if (!Subject.isEmpty()) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("subject"), Subject);
    url.setQuery(q);
  }
  return url;
}

// The whole style sheet is replaced on each call. The Normal colour follows the style's label
// text, and the Hot colour depends on whether the style is dark.
void TpkzEMailLabel::SetState(TState s) {
  FState = s;
  QString color;
  switch (s) {
    case TState::Normal: color = StyleColors().LabelText.name(); break;
    case TState::Hot: color = TKvStyle::Instance().IsDark() ? QStringLiteral("#6fb3ff") : QStringLiteral("#0000ff"); break;
    case TState::Pressed: color = QStringLiteral("#ff0000"); break;
  }
  // Focus also underlines a Normal label. This is read only when a state is set.
  const bool underline = s != TState::Normal || hasFocus();
  setStyleSheet(QStringLiteral("color: %1; text-decoration: %2;").arg(color, underline ? "underline" : "none"));
}

void TpkzEMailLabel::enterEvent(QEnterEvent* event) {
  SetState(TState::Hot);
  QLabel::enterEvent(event);
}
void TpkzEMailLabel::leaveEvent(QEvent* event) {
  SetState(TState::Normal);
  QLabel::leaveEvent(event);
}
void TpkzEMailLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) SetState(TState::Pressed);
  QLabel::mousePressEvent(event);
}
void TpkzEMailLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged out and released outside leaves the label Normal and opens nothing.
  const bool inside = rect().contains(event->position().toPoint());
  SetState(inside ? TState::Hot : TState::Normal);
  if (event->button() == Qt::LeftButton && inside) Execute();
  QLabel::mouseReleaseEvent(event);
}
void TpkzEMailLabel::keyPressEvent(QKeyEvent* event) {
  // These keys are consumed here and never reach QLabel.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    Execute();
    return;
  }
  QLabel::keyPressEvent(event);
}
void TpkzEMailLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    // setStyleSheet itself raises a StyleChange. Once reapplied, the sheet holds the current label
    // colour, so the contains test stops a second reapply and any loop.
    if (FState == TState::Normal && !styleSheet().contains(StyleColors().LabelText.name())) SetState(FState);
  }
}

void TpkzEMailLabel::Execute() {
  const QUrl url = MailUrl();
  // A set handler replaces opening the link entirely.
  if (OnExecuteMail)
    OnExecuteMail(url);
  else
    OpenUrl(url);
}

TFrisellaURLLabel::TFrisellaURLLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::RichText);
  setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // Without this, QLabel would open links itself and bypass OpenUrl.
  setOpenExternalLinks(false);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QLabel::linkActivated, this, [](const QString& link) { OpenUrl(QUrl(link)); });
}

void TFrisellaURLLabel::SetURL(const QString& url) {
  FURL = url;
  Refresh();
}

void TFrisellaURLLabel::SetCaption(const QString& caption) {
  FCaption = caption;
  Refresh();
}

// Both parts are HTML-escaped, so an ampersand or angle bracket in the address or caption cannot
// break the anchor markup.
void TFrisellaURLLabel::Refresh() {
  const QString caption = FCaption.isEmpty() ? FURL : FCaption;
  setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(FURL.toHtmlEscaped(), caption.toHtmlEscaped()));
  setAccessibleName(caption);
}

}  // namespace kv
