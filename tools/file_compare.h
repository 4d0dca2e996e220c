// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison of saved configuration files without its dialogs: which files the user
// listed and which device of each, the checks of the file list, and the devices and
// column names the comparison runs over.
#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "devices/device_properties_list.h"

namespace kv {

// The main window's memory of the last file comparison (not saved).
struct TKelvantoFileComparer {
  QStringList FFiles;               // full names, in comparison order
  std::vector<int> FDeviceInFile;   // chosen device (from 0) per file
};

// "RDC 210", "QVA", "RDC 260"; "Unknown" for anything else.
QString DeviceTypeDisplayName(TDeviceType t);
// The refusal of a file of another family.
QString FileTypeMismatchText(const QString& fileName, TDeviceType fileType, TDeviceType required);
// "Store4. Device 2": the file name without folder and extension, and the device (from 0).
QString CompareColumnName(const QString& fileName, int deviceIndex);

// What is known of a listed file.
struct TDeviceInFileData {
  int FNumDevices = 1;  // at least 1
  int FSelected = 0;    // at most FNumDevices - 1
};

// The rules of the "Compare files" dialog: the list, the family, the device per file,
// the checks. The file reads are replaceable for tests of odd files.
class TSelectFilesModel {
 public:
  TSelectFilesModel();

  std::function<TDeviceType(const QString&)> ReadDeviceType;
  std::function<int(const QString&)> ReadPanelCount;

  // The remembered files that still exist, with their choices; the first one's type
  // becomes the family.
  void SetComparer(const TKelvantoFileComparer& comparer);
  void GetComparer(TKelvantoFileComparer& comparer) const;

  TDeviceType Family() const { return FFamily; }
  // A new family empties the list (the dialog asks first when it holds files).
  void SetFamily(TDeviceType t);
  bool FamilyChangeNeedsQuestion(TDeviceType t) const { return t != FFamily && !FFiles.isEmpty(); }

  int Count() const { return int(FFiles.size()); }
  const QStringList& Files() const { return FFiles; }
  const TDeviceInFileData& Data(int i) const { return FData.at(size_t(i)); }

  // Empty when the file was added; else the message, and the list is as it was.
  QString AddFile(const QString& fileName);
  // "Device 0" .. "Device n-1" for a file.
  QStringList DeviceChoices(int i) const;
  // Clamped to the file's devices.
  void SelectDevice(int file, int device);
  // Each returns the entry to select afterwards (-1: none).
  int DeleteFile(int i);
  int MoveUp(int i);
  int MoveDown(int i);
  bool CanDelete(int sel) const { return sel >= 0 && sel < Count(); }
  bool CanMoveUp(int sel) const { return sel > 0 && sel < Count(); }
  bool CanMoveDown(int sel) const { return sel >= 0 && sel < Count() - 1; }

  // The checks of OK: at least two files, every one there and of the family. On failure
  // the message, and the entry to select (-1: none).
  bool Validate(QString* error, int* badIndex) const;

 private:
  QString CheckType(const QString& fileName) const;
  TDeviceInFileData DataOf(const QString& fileName, int selected) const;

  TDeviceType FFamily = dtRDC210;
  QStringList FFiles;
  std::vector<TDeviceInFileData> FData;
};

// The devices of a file comparison: every file loaded into a list of its own (freed with
// this object), and the chosen device of each in `Devices` (not owning), with its column
// name in `Names`.
struct TComparedFiles {
  std::vector<std::unique_ptr<TDevicePropertiesList>> Loaded;
  std::unique_ptr<TDevicePropertiesList> Devices;
  QStringList Names;
};

// False with a message when a file cannot be loaded; nothing is kept then.
bool LoadComparedFiles(const TKelvantoFileComparer& comparer, TDeviceType family,
                       const TCreateDevicePropertiesObjectEvent& factory, TComparedFiles& out,
                       QString* error);

}  // namespace kv
