// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/mail.h"

#include <QStandardPaths>

#include "model/outside_programs.h"
#include "model/translate_qt.h"

namespace kv {

namespace {

// Addresses as the mail program takes them: ";" or "," separated, blanks trimmed.
QStringList SplitAddresses(const QString& list) {
  // Semicolons become commas first so both separators split the same way: "a@x; b@y,," gives "a@x"
  // and "b@y", and blank pieces between separators are dropped.
  QString s = list;
  s.replace(QLatin1Char(';'), QLatin1Char(','));
  QStringList out;
  for (const QString& a : s.split(QLatin1Char(','), Qt::SkipEmptyParts))
    if (!a.trimmed().isEmpty()) out << a.trimmed();
  return out;
}
}  // namespace

QString MailEscape(const QString& text) {
  static const QString special = QStringLiteral("\n\r \"#%+<>?");
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    // Each listed character becomes '%' plus its code as two upper-case hex digits: a blank gives
    // "%20", a line feed "%0A" and '%' itself "%25". Every listed character is below 0x80, so two
    // digits always suffice.
    if (special.contains(c))
      out += QLatin1Char('%') + QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    else
      out += c;
  }
  return out;
}

QString CutMailCommand(const QString& text, int limit) {
  if (limit < 0) limit = 0;
  if (text.size() <= limit) return text;
  // Example with limit 4 and "ab%2F": text[3] is '2' and text[2] is '%', so cut drops to 2 and
  // "ab" is returned. With limit 5 the whole escape fits and nothing more is removed.
  int cut = limit;
  // An escape is '%' and two hex digits: a '%' among the last two kept characters would
  // be split from its digits.
  for (int back = 1; back <= 2 && cut - back >= 0; ++back) {
    if (text[cut - back] == QLatin1Char('%')) {
      cut -= back;
      break;
    }
  }
  return text.left(cut);
}

QString BodyWithAttachmentNote(const QString& body, const QStringList& attachments) {
  if (attachments.isEmpty()) return body;
  QString out = body;
  // A body that does not end in a line feed gets one, so the note starts its own line: "Hi"
  // becomes "Hi\n", then the note, then one line per path.
  if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n'))) out += QLatin1Char('\n');
  out += TrQ("Project file could not be attached automatically. Please manually attach the project file:");
  for (const QString& a : attachments) out += QLatin1Char('\n') + a;
  return out;
}

QString BuildMailtoUrl(const QString& to, const QString& subject, const QString& body) {
  QString address = to;
  address.replace(QLatin1Char(';'), QLatin1Char(','));
  const QString url = QStringLiteral("mailto:") + address + QStringLiteral("?subject=") + MailEscape(subject) +
                      QStringLiteral("&body=") + MailEscape(body);
  return CutMailCommand(url, kMaxMailCommandLength);
}

bool SendFileByMail(const QString& subject, const QString& body, bool showDialog, const QStringList& attachments,
                    const QString& to, const QString& cc, const QString& bcc) {
  // xdg-email is searched on PATH; when it is missing or cannot be started, control falls through
  // to the mailto: link below.
  const QString xdgEmail = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
  if (!xdgEmail.isEmpty()) {
    QStringList args;
    args << QStringLiteral("--utf8");
    for (const QString& a : SplitAddresses(cc)) args << QStringLiteral("--cc") << a;
    for (const QString& a : SplitAddresses(bcc)) args << QStringLiteral("--bcc") << a;
    if (!subject.isEmpty()) args << QStringLiteral("--subject") << subject;
    if (!body.isEmpty()) args << QStringLiteral("--body") << body;
    for (const QString& f : attachments) args << QStringLiteral("--attach") << f;
    // Addresses come last; one that starts with '-' would be taken as an option and is
    // no address anyway.
    for (const QString& a : SplitAddresses(to))
      if (!a.startsWith(QLatin1Char('-'))) args << a;
    if (OutsidePrograms().StartDetached(xdgEmail, args)) return true;
  }
  // The link carries only the To addresses, the subject and the body; cc and bcc reach only
  // xdg-email, and the files are named in the body instead of attached.
  const QString url = BuildMailtoUrl(SplitAddresses(to).join(QLatin1Char(',')), subject, BodyWithAttachmentNote(body, attachments));
  return OutsidePrograms().OpenUrl(QUrl(url, QUrl::TolerantMode));
}

}  // namespace kv
