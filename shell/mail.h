// SPDX-License-Identifier: GPL-3.0-or-later
// Handing a file to the user's e-mail program: xdg-email with real attachments where it
// is installed, else a mailto: link (the user attaches the file by hand). Never through
// a shell: programs get argument lists.
#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace kv {

// Longest mailto: link handed on; a longer one is cut, never inside a "%XX" escape.
inline constexpr int kMaxMailCommandLength = 32766;

// Percent-escapes line feed, carriage return, blank, '"', '#', '%', '+', '<', '>' and '?'
// as "%XX" (upper-case hex); every other character stays.
QString MailEscape(const QString& text);
// Cuts `text` to at most `limit` characters; when the cut would split a "%XX" escape it
// cuts before the '%' (one or two characters shorter).
QString CutMailCommand(const QString& text, int limit = kMaxMailCommandLength);
// The body with the note for attachments that could not be attached: "Project file
// could not be attached automatically. Please manually attach the project file:" and one
// line per path. Unchanged when there are no attachments.
QString BodyWithAttachmentNote(const QString& body, const QStringList& attachments);
// "mailto:" + `to` (";" turned into ",") + "?subject=" + escaped subject + "&body=" +
// escaped body, cut to kMaxMailCommandLength characters.
QString BuildMailtoUrl(const QString& to, const QString& subject, const QString& body);

// With xdg-email on PATH: starts it detached with --subject, --body, --cc, --bcc,
// --attach <file> per attachment and the addresses. Otherwise the mailto: link (with the
// attachment note in the body) is opened with the desktop. False when nothing could be
// started (the caller shows its own message). showDialog is kept for the callers: both
// ways always show the message to the user before sending.
bool SendFileByMail(const QString& subject, const QString& body, bool showDialog,
                    const QStringList& attachments, const QString& to = {}, const QString& cc = {},
                    const QString& bcc = {});

}  // namespace kv
