// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/file_compare.h"

#include <QFileInfo>

#include <algorithm>

#include "model/translate_qt.h"

namespace kv {

QString DeviceTypeDisplayName(TDeviceType t) {
  switch (t) {
    case dtRDC210: return TrQ("RDC 210");
    case dtQVA: return TrQ("QVA");
    case dtRDC260: return TrQ("RDC 260");
    default: return TrQ("Unknown");
  }
}

// The message spans several lines: the file name indented on its own line, then the file's type
// and the required type by display name.
QString FileTypeMismatchText(const QString& fileName, TDeviceType fileType, TDeviceType required) {
  return TrQ("Device in file:") + QStringLiteral("\n    ") + fileName + QLatin1Char('\n') + TrQ("Is of type") +
         QLatin1Char(' ') + DeviceTypeDisplayName(fileType) + QLatin1Char('\n') + TrQ("and not of required type") +
         QLatin1Char(' ') + DeviceTypeDisplayName(required);
}

// completeBaseName drops the folder and only the last suffix: "/data/Store4.cfg" with device 2
// gives "Store4. Device 2", and "a.b.cfg" keeps "a.b".
QString CompareColumnName(const QString& fileName, int deviceIndex) {
  return QFileInfo(fileName).completeBaseName() + QStringLiteral(". ") + TrQ("Device") + QLatin1Char(' ') +
         QString::number(deviceIndex);
}

TSelectFilesModel::TSelectFilesModel()
    : ReadDeviceType([](const QString& f) { return TDevicePropertiesList::ReadDeviceType(f); }),
      ReadPanelCount([](const QString& f) { return TDevicePropertiesList::ReadPanelCount(f); }) {}

TDeviceInFileData TSelectFilesModel::DataOf(const QString& fileName, int selected) const {
  TDeviceInFileData d;
  // A file without a panel count holds one device.
  d.FNumDevices = std::max(1, ReadPanelCount(fileName));
  // The choice is clamped into the file's devices: 5 with 3 devices becomes 2, and -1 becomes 0.
  d.FSelected = std::clamp(selected, 0, d.FNumDevices - 1);
  return d;
}

void TSelectFilesModel::SetComparer(const TKelvantoFileComparer& comparer) {
  FFiles.clear();
  FData.clear();
  // FFiles and FData are rebuilt in parallel. Each device choice is read by the comparer's index,
  // so a dropped file drops its own choice, and a missing choice means device 0.
  for (int i = 0; i < comparer.FFiles.size(); ++i) {
    const QString& f = comparer.FFiles[i];
    // A remembered file that went away is left out without a word.
    if (!QFileInfo::exists(f)) continue;
    const int chosen = size_t(i) < comparer.FDeviceInFile.size() ? comparer.FDeviceInFile[size_t(i)] : 0;
    FFiles << f;
    FData.push_back(DataOf(f, chosen));
  }
  if (!FFiles.isEmpty()) {
    // If the first file's type is unknown, the family stays as it was.
    const TDeviceType t = ReadDeviceType(FFiles.front());
    if (t != dtUnknown) FFamily = t;
  }
}

void TSelectFilesModel::GetComparer(TKelvantoFileComparer& comparer) const {
  comparer.FFiles = FFiles;
  comparer.FDeviceInFile.clear();
  for (const TDeviceInFileData& d : FData) comparer.FDeviceInFile.push_back(d.FSelected);
}

void TSelectFilesModel::SetFamily(TDeviceType t) {
  if (t == FFamily) return;
  // The list is emptied because its files belong to the old family and would fail CheckType.
  FFamily = t;
  FFiles.clear();
  FData.clear();
}

QString TSelectFilesModel::CheckType(const QString& fileName) const {
  const TDeviceType t = ReadDeviceType(fileName);
  if (t != FFamily) return FileTypeMismatchText(fileName, t, FFamily);
  return {};
}

QString TSelectFilesModel::AddFile(const QString& fileName) {
  // Both checks run before anything changes, so a refused file leaves the list untouched. An added
  // file starts on device 0.
  if (!QFileInfo::exists(fileName)) return TrQ("File not found: ") + fileName;
  if (QString err = CheckType(fileName); !err.isEmpty()) return err;
  FFiles << fileName;
  FData.push_back(DataOf(fileName, 0));
  return {};
}

QStringList TSelectFilesModel::DeviceChoices(int i) const {
  QStringList out;
  if (i < 0 || i >= Count()) return out;
  for (int k = 0; k < FData[size_t(i)].FNumDevices; ++k) out << TrQ("Device") + QLatin1Char(' ') + QString::number(k);
  return out;
}

void TSelectFilesModel::SelectDevice(int file, int device) {
  if (file < 0 || file >= Count()) return;
  TDeviceInFileData& d = FData[size_t(file)];
  d.FSelected = std::clamp(device, 0, d.FNumDevices - 1);
}

int TSelectFilesModel::DeleteFile(int i) {
  if (!CanDelete(i)) return -1;
  FFiles.removeAt(i);
  FData.erase(FData.begin() + i);
  // The following entry, or the last.
  return Count() == 0 ? -1 : std::min(i, Count() - 1);
}

int TSelectFilesModel::MoveUp(int i) {
  if (!CanMoveUp(i)) return i;
  // Both lists swap together, so each device choice stays with its file.
  FFiles.swapItemsAt(i, i - 1);
  std::swap(FData[size_t(i)], FData[size_t(i - 1)]);
  return i - 1;
}

int TSelectFilesModel::MoveDown(int i) {
  if (!CanMoveDown(i)) return i;
  FFiles.swapItemsAt(i, i + 1);
  std::swap(FData[size_t(i)], FData[size_t(i + 1)]);
  return i + 1;
}

bool TSelectFilesModel::Validate(QString* error, int* badIndex) const {
  auto fail = [&](const QString& text, int index) {
    if (error) *error = text;
    if (badIndex) *badIndex = index;
    return false;
  };
  if (Count() < 2) return fail(TrQ("Select at least 2 files to compare"), -1);
  // Existence and type are checked again, since files can change after they were added. The first
  // failing entry is the one reported.
  for (int i = 0; i < Count(); ++i) {
    if (!QFileInfo::exists(FFiles[i])) return fail(TrQ("File not found: ") + FFiles[i], i);
    if (QString err = CheckType(FFiles[i]); !err.isEmpty()) return fail(err, i);
  }
  return true;
}

bool LoadComparedFiles(const TKelvantoFileComparer& comparer, TDeviceType family,
                       const TCreateDevicePropertiesObjectEvent& factory, TComparedFiles& out, QString* error) {
  TComparedFiles result;
  result.Devices = std::make_unique<TDevicePropertiesList>(family, factory, false);
  for (int i = 0; i < comparer.FFiles.size(); ++i) {
    const QString& f = comparer.FFiles[i];
    auto list = std::make_unique<TDevicePropertiesList>(family, factory);
    QString err;
    // The file's own family: a file of another one is refused, not reinterpreted.
    if (!list->LoadFromFile(f, dtUnknown, &err)) {
      if (error) *error = err.isEmpty() ? TrQ("File not found: ") + f : err;
      return false;
    }
    // A file that loaded no device, or one of another family, is refused with the mismatch
    // message.
    if (list->Count() == 0 || list->DeviceType() != family) {
      if (error) *error = FileTypeMismatchText(f, list->DeviceType(), family);
      return false;
    }
    const int wanted = size_t(i) < comparer.FDeviceInFile.size() ? comparer.FDeviceInFile[size_t(i)] : 0;
    // The remembered choice is clamped to the devices actually in the file, and the column name
    // uses that clamped index.
    const int chosen = std::clamp(wanted, 0, list->Count() - 1);
    result.Devices->Add(list->Items(chosen));
    result.Names << CompareColumnName(f, chosen);
    result.Loaded.push_back(std::move(list));
  }
  // out is replaced only here, after every file has loaded, so a failure leaves it as it was.
  out = std::move(result);
  return true;
}

}  // namespace kv
