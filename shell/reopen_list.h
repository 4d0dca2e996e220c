// SPDX-License-Identifier: GPL-3.0-or-later
// The recent-files list behind the "Recent files" menu: items, their order, their
// captions and hints, and their place in the settings file. The menu itself is built by
// the window from Items()/Caption()/Hint() whenever OnChanged fires.
#pragma once
#include <QList>
#include <QString>
#include <functional>

namespace kv {

struct TReopenItem {
  QString FileName;
  QString Params;
};

class TReopenList {
 public:
  // Called with the file name, an "opened" flag preset to true, and the parameters. The
  // handler sets opened to false when the file could not be opened (it is then dropped).
  using TReopenClickEvent = std::function<void(const QString& fileName, bool& opened, const QString& params)>;

  TReopenList() = default;

  // Section and keys: OpenCount, then MenuPath<i> and MenuParam<i> for i from 0 (the
  // most recent first).
  QString IniSection = QStringLiteral("Reopen");
  // When off, the list neither loads nor saves.
  bool LoadSaveSettings = true;

  // Sets the settings file and loads the list from it at once.
  void SetIniFileName(const QString& fileName);
  const QString& IniFileName() const { return FIniFileName; }

  // At most this many items (8 by default); a negative count is taken as 0. Lowering it
  // drops the oldest items (and saves).
  void SetMaxReopen(int count);
  int MaxReopen() const { return FMaxReopen; }

  // Captions show the file name only unless ShowPath is set.
  void SetShowPath(bool show);
  bool ShowPath() const { return FShowPath; }

  const QList<TReopenItem>& Items() const { return FItems; }
  int Count() const { return FItems.size(); }
  QString Caption(int index) const;  // file name, or the full path with ShowPath
  QString Hint(int index) const;     // "Open " + caption (translated "Open ")

  // Adds a file at the top. Ignored while a click is being handled and when
  // requireExisting is set and the file does not exist. An item with the same file name
  // and parameters (both compared without regard to case) is removed first; the oldest
  // items beyond MaxReopen are dropped; the list is saved.
  void AddReopenItem(const QString& fileName, bool requireExisting);
  void AddReopenItem(const QString& fileName, const QString& params, bool requireExisting);

  // A click on entry `index`: calls OnReopenClick; if it reports the file opened the
  // item moves to the top, otherwise it is removed; saved when the list changed. While
  // the handler runs, AddReopenItem does nothing.
  void Click(int index);

  // Reads the list from the settings file (when it exists and LoadSaveSettings is on);
  // entries whose file no longer exists are skipped.
  void Load();
  // Writes the section, keeping every other section of the file. Does nothing (false)
  // when LoadSaveSettings is off or the file cannot be written (CanSave); the list then
  // lives in memory only.
  bool Save();
  // The file's folder exists, a temporary file can be made in it, and the settings file
  // is neither read-only nor in use.
  bool CanSave() const;

  TReopenClickEvent OnReopenClick;
  // After every change of the items (load, add, click, max count): rebuild the menu.
  std::function<void()> OnChanged;

 private:
  void Changed();
  void Trim();

  QString FIniFileName;
  QList<TReopenItem> FItems;
  int FMaxReopen = 8;
  bool FShowPath = false;
  bool FInClick = false;
};

}  // namespace kv
