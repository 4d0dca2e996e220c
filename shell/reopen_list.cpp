// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/reopen_list.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include "base/ini_file.h"
#include "model/translate_qt.h"
#include "shell/open_save_handler.h"

namespace kv {

void TReopenList::SetIniFileName(const QString& fileName) {
  FIniFileName = fileName;
  // Setting the file reads its list straight away.
  Load();
}

void TReopenList::SetMaxReopen(int count) {
  // A negative count is taken as zero, which empties the list; the file is rewritten only when
  // items were actually dropped.
  FMaxReopen = count < 0 ? 0 : count;
  if (FItems.size() > FMaxReopen) {
    Trim();
    Changed();
    Save();
  }
}

void TReopenList::SetShowPath(bool show) {
  if (FShowPath == show) return;
  FShowPath = show;
  Changed();
}

QString TReopenList::Caption(int index) const {
  if (index < 0 || index >= FItems.size()) return {};
  const QString& f = FItems[index].FileName;
  return FShowPath ? f : QFileInfo(f).fileName();
}

// Out of range, Caption is empty and the hint is just "Open ".
QString TReopenList::Hint(int index) const { return TrQ("Open ") + Caption(index); }

void TReopenList::AddReopenItem(const QString& fileName, bool requireExisting) {
  AddReopenItem(fileName, QString(), requireExisting);
}

void TReopenList::AddReopenItem(const QString& fileName, const QString& params, bool requireExisting) {
  // Opening a file from the list adds it again through the normal load path; the click
  // handling puts it at the top itself.
  if (FInClick) return;
  if (requireExisting && !QFileInfo::exists(fileName)) return;
  // Walking backwards keeps removeAt from shifting entries not yet checked. Matching ignores case
  // on both name and parameters: with [B, A], adding "a" gives [a, B].
  for (int i = FItems.size() - 1; i >= 0; --i) {
    if (FItems[i].FileName.compare(fileName, Qt::CaseInsensitive) == 0 &&
        FItems[i].Params.compare(params, Qt::CaseInsensitive) == 0)
      FItems.removeAt(i);
  }
  FItems.prepend({fileName, params});
  // Trim drops from the end, so the oldest entries go when the list grows beyond FMaxReopen.
  Trim();
  Changed();
  Save();
}

void TReopenList::Click(int index) {
  if (index < 0 || index >= FItems.size() || FInClick) return;
  // The item is copied because the handler may reload or shrink FItems, which would leave a
  // reference dangling.
  const TReopenItem item = FItems[index];
  bool opened = true;
  FInClick = true;
  try {
    // The handler clears `opened` when the file could not be opened; the entry is then removed
    // from the list instead of being moved to the top.
    if (OnReopenClick) OnReopenClick(item.FileName, opened, item.Params);
  } catch (...) {
    FInClick = false;
    throw;
  }
  FInClick = false;
  // The handler may have changed the list meanwhile (it cannot add, but it may load):
  // find the item again by its contents.
  int pos = -1;
  for (int i = 0; i < FItems.size(); ++i) {
    if (FItems[i].FileName == item.FileName && FItems[i].Params == item.Params) {
      pos = i;
      break;
    }
  }
  if (pos < 0) return;
  bool changed = false;
  if (opened) {
    if (pos > 0) {
      FItems.move(pos, 0);
      changed = true;
    }
  } else {
    FItems.removeAt(pos);
    changed = true;
  }
  if (changed) {
    Changed();
    Save();
  }
}

void TReopenList::Load() {
  // Without the file, the list in memory is kept as it is rather than cleared.
  if (!LoadSaveSettings || FIniFileName.isEmpty() || !QFileInfo::exists(FIniFileName)) return;
  TIniFile ini(FIniFileName.toStdString());
  const std::string section = IniSection.toStdString();
  FItems.clear();
  const int count = ini.ReadInteger(section, "OpenCount", 0);
  for (int i = 0; i < count && i < 10000; ++i) {
    const std::string idx = std::to_string(i);
    const QString path = QString::fromStdString(ini.ReadString(section, "MenuPath" + idx));
    // Entries whose file is gone are skipped, so the indices close up on the next Save; the loop
    // stops at 10000 whatever OpenCount says.
    if (path.isEmpty() || !QFileInfo::exists(path)) continue;
    FItems.append({path, QString::fromStdString(ini.ReadString(section, "MenuParam" + idx))});
  }
  Trim();
  Changed();
}

bool TReopenList::CanSave() const {
  if (FIniFileName.isEmpty()) return false;
  const QFileInfo info(FIniFileName);
  const QDir dir = info.absoluteDir();
  if (!dir.exists()) return false;
  {
    // The temporary file is removed when `probe` goes out of scope; creating it shows that new
    // files can be made in the folder.
    QTemporaryFile probe(dir.filePath(QStringLiteral(".reopen-XXXXXX")));
    if (!probe.open()) return false;
  }
  return !TOpenSaveHandler::IsReadOnlyOrLocked(FIniFileName);
}

bool TReopenList::Save() {
  if (!LoadSaveSettings || !CanSave()) return false;
  // Re-read the file so the other sections (written by other owners meanwhile) stay.
  TIniFile ini(FIniFileName.toStdString());
  if (!ini.LoadError().empty()) return false;  // writing now would lose the other sections
  const std::string section = IniSection.toStdString();
  // Erasing the section first removes entries above the new count that are left over from a longer
  // list.
  ini.EraseSection(section);
  ini.WriteInteger(section, "OpenCount", static_cast<int32_t>(FItems.size()));
  for (int i = 0; i < FItems.size(); ++i) {
    const std::string idx = std::to_string(i);
    ini.WriteString(section, "MenuParam" + idx, FItems[i].Params.toStdString());
    ini.WriteString(section, "MenuPath" + idx, FItems[i].FileName.toStdString());
  }
  return ini.UpdateFile();
}

void TReopenList::Changed() {
  if (OnChanged) OnChanged();
}

void TReopenList::Trim() {
  while (FItems.size() > FMaxReopen) FItems.removeLast();
}

}  // namespace kv
