// SPDX-License-Identifier: GPL-3.0-or-later
// Clickable labels: an e-mail address and a web link. Both are reached with Tab and
// opened with Enter or Space as well as with the mouse.
#pragma once
#include <QLabel>
#include <QUrl>
#include <functional>

namespace kv {

// Opens a URL with the desktop (through OutsidePrograms()); whether a handler started.
bool OpenUrl(const QUrl& url);

// A label in three colours (window text; blue under the pointer; red while pressed),
// underlined under the pointer; a click released inside it opens "mailto:" + address (the
// caption when no address is set) + "?subject=" + subject.
class TpkzEMailLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TpkzEMailLabel(QWidget* parent = nullptr);
  QString EMailAddress;
  QString Subject;
  // When set it is called instead of opening the link.
  std::function<void(const QUrl& url)> OnExecuteMail;
  QUrl MailUrl() const;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  enum class TState { Normal, Hot, Pressed };
  void SetState(TState s);
  void Execute();
  TState FState = TState::Normal;
};

// A label that opens its address with the desktop when clicked.
class TFrisellaURLLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TFrisellaURLLabel(QWidget* parent = nullptr);
  void SetURL(const QString& url);
  QString URL() const { return FURL; }
  // The caption shows the address itself unless set otherwise.
  void SetCaption(const QString& caption);

 private:
  void Refresh();
  QString FURL;
  QString FCaption;
};

}  // namespace kv
