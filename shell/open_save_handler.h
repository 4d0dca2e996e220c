// SPDX-License-Identifier: GPL-3.0-or-later
// The document handler of the main window: the document's name, its modified flag, the
// open and save dialogs and the save prompt. The dialogs are injected: the window sets
// real ones, tests scripted answers. No widgets here.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace kv {

enum class TSaveAnswer { Yes, No, Cancel };

// What an open or save dialog is asked to show. The dialog writes the chosen filter
// index (1-based, as the handler keeps it) back into FilterIndex.
struct TFileDialogRequest {
  QString Title;
  QString Filter;       // "Description|pattern;pattern|Description|pattern" (see DialogNameFilters)
  QString DefaultExt;   // without the dot
  QString FileName;     // the current document name, offered as start name
  QString InitialDir;   // empty: the dialog's own choice
  int FilterIndex = 1;  // 1-based
  bool Save = false;    // save dialog: ask before overwriting; open dialog: file must exist
};

// Converts the "Description|patterns|..." filter into Qt's name filters
// ("Kelvanto file (*.kvset)"); patterns separated by ";" become blank-separated.
QStringList DialogNameFilters(const QString& filter);

class TOpenSaveHandler {
 public:
  TOpenSaveHandler();

  // --- injected dialogs -------------------------------------------------------------
  // The Yes/No/Cancel confirmation with the save prompt text. Unset: Cancel.
  std::function<TSaveAnswer(const QString& text)> AskSave;
  // The open dialog: the chosen files, empty when cancelled. Unset: cancelled.
  std::function<QStringList(TFileDialogRequest& request)> ExecuteOpenDialog;
  // The save dialog: the chosen file, empty when cancelled. Unset: cancelled.
  std::function<QString(TFileDialogRequest& request)> ExecuteSaveDialog;

  // --- events -----------------------------------------------------------------------
  std::function<void(const QStringList& files)> OnOpenFile;
  // Writes the document; throws when that failed (Modified then stays set).
  std::function<void(const QString& fileName)> OnSaveFile;
  std::function<void()> OnNewFile;
  std::function<void()> OnFileNameChange;
  std::function<void()> OnModifiedChanged;

  // --- properties ---------------------------------------------------------------------
  const QString& FileName() const { return FFileName; }
  void SetFileName(const QString& name);  // fires OnFileNameChange
  const QString& DefFileName() const { return FDefFileName; }
  const QString& DefaultExt() const { return FDefaultExt; }
  // DefFileName becomes "Untitled." + ext; a document still carrying the old default name
  // takes the new one (OnFileNameChange).
  void SetDefaultExt(const QString& ext);
  bool Modified() const { return FModified; }
  void SetModified(bool value);  // fires OnModifiedChanged
  // True while the document has the untitled default name (compared without case).
  bool IsUntitled() const;

  QString Filter;
  // The prompt; every "%FileName" (any case) is replaced. Blank: "Save changes to
  // %FileName?" (translated).
  QString CheckSaveMessage;
  // Only the file name (not the path) in the save prompt.
  bool VirtualUI = false;
  QString InitialOpenDir;
  QString InitialSaveDir;  // used only when the folder exists
  int OpenFilterIndex = 1;
  int SaveFilterIndex = 1;
  QString OpenTitle;
  QString SaveTitle;

  // --- operations -----------------------------------------------------------------------
  // The text of the save prompt for the current document.
  QString SaveQuestionText() const;
  // The save prompt: allowed when not modified; else Yes → Save(), No → allowed,
  // Cancel → refused.
  bool CanClose();
  // Save prompt; then OnNewFile, FileName = DefFileName, Modified = false.
  bool New();
  // Save prompt; then the open dialog; on a choice FileName = first file, OnOpenFile,
  // Modified = false. False when refused or cancelled.
  bool Open();
  // Save As when untitled, read-only or in use; else OnSaveFile, Modified = false.
  bool Save();
  // The save dialog; cancelled → false, nothing changes (Modified stays).
  bool SaveAs();

  // A missing file is neither. Read-only: no write permission for us. In use: it
  // cannot be opened for writing or an office lock file ".~lock.<name>#" stands beside it.
  static bool IsReadOnlyOrLocked(const QString& fileName);

 private:
  bool SavePromptAllows();
  void Saved(const QString& fileName);

  QString FFileName;
  QString FDefFileName;
  QString FDefaultExt;
  bool FModified = false;
};

}  // namespace kv
