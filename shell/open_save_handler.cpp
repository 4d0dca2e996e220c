// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/open_save_handler.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "model/translate_qt.h"
#include "tools/file_in_use.h"

namespace kv {

QStringList DialogNameFilters(const QString& filter) {
  QStringList out;
  const QStringList parts = filter.split(QLatin1Char('|'));
  // Parts come in description/pattern pairs, and a trailing description without patterns is
  // dropped. Example: "Kelvanto file (*.kvset)|*.kvset;*.bak" gives "Kelvanto file (*.kvset
  // *.bak)", with the old parenthesised patterns replaced by the joined ones.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (auto& p : patterns) p = p.trimmed();
    const QString joined = patterns.join(QLatin1Char(' '));
    // Qt takes the patterns from the last parentheses: a description that already shows
    // them ("Kelvanto file (*.kvset)") must not get them twice.
    if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('('))) {
      const int open = description.lastIndexOf(QLatin1Char('('));
      description = description.left(open).trimmed();
    }
    out << (description.isEmpty() ? joined : description + QStringLiteral(" (") + joined + QLatin1Char(')'));
  }
  // A filter without any '|' pair yields no entry and is handed on unchanged.
  if (out.isEmpty() && !filter.isEmpty()) out << filter;
  return out;
}

TOpenSaveHandler::TOpenSaveHandler() : FFileName(QStringLiteral("Untitled")), FDefFileName(QStringLiteral("Untitled")) {}

void TOpenSaveHandler::SetFileName(const QString& name) {
  FFileName = name;
  if (OnFileNameChange) OnFileNameChange();
}

void TOpenSaveHandler::SetDefaultExt(const QString& ext) {
  QString e = ext;
  if (e.startsWith(QLatin1Char('.'))) e.remove(0, 1);
  const QString old = FDefFileName;
  FDefaultExt = e;
  // ".kvset" and "kvset" both give "Untitled.kvset". The old default is kept in `old` so that a
  // document still carrying that name can be recognised.
  FDefFileName = e.isEmpty() ? QStringLiteral("Untitled") : QStringLiteral("Untitled.") + e;
  if (FFileName.compare(old, Qt::CaseInsensitive) == 0) SetFileName(FDefFileName);
}

void TOpenSaveHandler::SetModified(bool value) {
  FModified = value;
  if (OnModifiedChanged) OnModifiedChanged();
}

bool TOpenSaveHandler::IsUntitled() const { return FFileName.compare(FDefFileName, Qt::CaseInsensitive) == 0; }

QString TOpenSaveHandler::SaveQuestionText() const {
  QString text = CheckSaveMessage;
  // One text rather than "Save changes to" + " %FileName?", so that languages can put
  // the name where their grammar wants it; the English result is the same.
  if (text.trimmed().isEmpty()) text = TrQ("Save changes to %FileName?");
  const QString name = VirtualUI ? QFileInfo(FFileName).fileName() : FFileName;
  // Replaced in one pass, so a file name that itself contains "%FileName" stays as it is.
  static const QRegularExpression placeholder(QStringLiteral("%FileName"), QRegularExpression::CaseInsensitiveOption);
  // The template between matches is copied and the name is inserted at each match, so "%FileName"
  // inside the name is never searched again. "Save %filename?" with "/p/a.kvset" gives "Save
  // /p/a.kvset?", or "Save a.kvset?" under VirtualUI.
  QString out;
  int last = 0;
  for (auto it = placeholder.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    out += text.mid(last, m.capturedStart() - last) + name;
    last = m.capturedEnd();
  }
  out += text.mid(last);
  return out;
}

bool TOpenSaveHandler::SavePromptAllows() {
  if (!FModified) return true;
  // Without an AskSave the answer is Cancel, so a modified document then refuses New, Open and
  // closing.
  const TSaveAnswer answer = AskSave ? AskSave(SaveQuestionText()) : TSaveAnswer::Cancel;
  switch (answer) {
    // Yes allows the operation only when the save succeeded: a cancelled Save As returns false and
    // the operation is refused, and an exception from OnSaveFile propagates out of here.
    case TSaveAnswer::Yes: return Save();
    case TSaveAnswer::No: return true;
    case TSaveAnswer::Cancel: break;
  }
  return false;
}

bool TOpenSaveHandler::CanClose() { return SavePromptAllows(); }

bool TOpenSaveHandler::New() {
  if (!SavePromptAllows()) return false;
  // OnNewFile runs before the name is reset, so it still sees the old document's name.
  if (OnNewFile) OnNewFile();
  FFileName = FDefFileName;
  SetModified(false);
  if (OnFileNameChange) OnFileNameChange();
  return true;
}

bool TOpenSaveHandler::Open() {
  if (!SavePromptAllows()) return false;
  TFileDialogRequest request;
  request.Title = OpenTitle;
  request.Filter = Filter;
  request.DefaultExt = FDefaultExt;
  request.FileName = FFileName;
  request.InitialDir = InitialOpenDir;
  request.FilterIndex = OpenFilterIndex;
  request.Save = false;
  const QStringList files = ExecuteOpenDialog ? ExecuteOpenDialog(request) : QStringList();
  if (files.isEmpty()) return false;
  // Only the first chosen file becomes the document name, but OnOpenFile receives the whole list,
  // after the name has changed.
  FFileName = files.front();
  // The dialog may have written its chosen filter index into the request; keeping it makes the
  // next open dialog start on the same filter.
  OpenFilterIndex = request.FilterIndex;
  if (OnOpenFile) OnOpenFile(files);
  SetModified(false);
  if (OnFileNameChange) OnFileNameChange();
  return true;
}

bool TOpenSaveHandler::Save() {
  if (IsUntitled() || IsReadOnlyOrLocked(FFileName)) return SaveAs();
  Saved(FFileName);
  return true;
}

bool TOpenSaveHandler::SaveAs() {
  TFileDialogRequest request;
  request.Title = SaveTitle;
  request.Filter = Filter;
  request.DefaultExt = FDefaultExt;
  request.FileName = FFileName;
  // A stored folder that has since disappeared becomes empty, which leaves the start folder to the
  // dialog.
  request.InitialDir = (!InitialSaveDir.isEmpty() && QDir(InitialSaveDir).exists()) ? InitialSaveDir : QString();
  request.FilterIndex = SaveFilterIndex;
  request.Save = true;
  const QString chosen = ExecuteSaveDialog ? ExecuteSaveDialog(request) : QString();
  if (chosen.isEmpty()) return false;
  FFileName = chosen;
  SaveFilterIndex = request.FilterIndex;
  Saved(chosen);
  return true;
}

void TOpenSaveHandler::Saved(const QString& fileName) {
  // OnSaveFile comes first: when it throws, SetModified(false) and OnFileNameChange are skipped
  // and the document stays modified.
  if (OnSaveFile) OnSaveFile(fileName);
  SetModified(false);
  if (OnFileNameChange) OnFileNameChange();
}

bool TOpenSaveHandler::IsReadOnlyOrLocked(const QString& fileName) {
  const QFileInfo info(fileName);
  // A path that does not exist yet counts as neither read-only nor in use, so Save writes to it
  // directly.
  if (!info.exists()) return false;
  // The owner's write bit is this platform's read-only attribute; it counts even for a
  // user who could write anyway (root).
  if (!info.permission(QFileDevice::WriteOwner) || !info.isWritable()) return true;
  return IsFileInUse(fileName);
}

}  // namespace kv
