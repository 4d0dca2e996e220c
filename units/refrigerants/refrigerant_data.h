// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace kv {

// One row of the refrigerant database; every value is text, an absent one empty.
class TBasicRefrigerantData {
 public:
  QString FRNumber;
  QString FPopularName;
  QString FFlammable;
  QString FRefType;  // HC, HFO, HFC, HCFC or another family
  QString FSafetyClass;
  QString FComposition;
  QString FFormula;
  QString FChemicalName;
  QString FCAS;
  // Global warming potentials as the reports print them: "<1" below one, empty
  // where a report has no figure, so they are shown and never parsed as numbers.
  QString FGWP_AR4;
  QString FGWP_AR5;
  QString FGWP_AR6;

  // "R290 (Propane)", or the number alone when there is no popular name.
  QString TotalName() const;
  // The R4xx and R5xx series are blends: they show a composition instead of a
  // chemical name, formula and CAS number.
  bool IsBlend() const;
};

// Number order: the digits of each number read as one integer (R1234yf -> 1234, a
// number without digits -> 0), then case-insensitive text. <0, 0, >0.
int CompareRefrigerantNumbers(const QString& a, const QString& b);

// The refrigerant database: an owning list of its rows.
class TBasicRefrigerantDataList {
 public:
  // Clears the list; reads every row of the file's "Refrigerants" table when the file
  // exists.
  void LoadFromDataBase(const QString& fileName);
  void Sort();         // by number
  void SortRefType();  // by family (other, HC, HFO, HFC, HCFC), then number

  int Count() const { return static_cast<int>(FItems.size()); }
  const TBasicRefrigerantData& operator[](int i) const { return *FItems.at(static_cast<size_t>(i)); }
  TBasicRefrigerantData& Add();
  void Clear() { FItems.clear(); }

  // First position whose value equals the text without regard to case, or -1.
  int IndexOfRNum(const QString& rNumber) const;
  int IndexOfPopularName(const QString& name) const;
  int IndexOfTotalName(const QString& totalName) const;
  // Empty text for a position outside the list.
  QString RNumFromIndex(int index) const;
  QString PopularNameFromIndex(int index) const;
  QString TotalNameFromIndex(int index) const;
  // "R134a" when the argument is not found.
  QString RNumFromPopularName(const QString& name) const;
  QString RNumFromTotalName(const QString& totalName) const;
  QString TotalNameFromRNum(const QString& rNumber) const;
  void AddRNumsToList(QStringList& list) const;
  void AddPopularNamesToList(QStringList& list) const;
  void AddTotalNameToList(QStringList& list) const;

 private:
  std::vector<std::unique_ptr<TBasicRefrigerantData>> FItems;
};

// The process-wide database list: loaded from "Refrigerants.db3" in the program's
// folder and sorted on first use; it lives until the process ends.
TBasicRefrigerantDataList& BasicRefrigerantDataList();

enum TRefrigType { rtNotUsed, rtUser, rtStandard, rtNonStandard };

// One entry of a device's refrigerant enumeration.
class TKelvantoRefrigerant {
 public:
  QString FRNumber;  // the device text after spelling normalisation
  int FDeviceEnumIdx = -1;
  TRefrigType FRefrigType = rtNonStandard;
  const TBasicRefrigerantData* FBasicData = nullptr;  // only for rtStandard; not owned

  QString RNumber() const;
  QString TotalName() const;
  bool HasBasicData() const { return FBasicData != nullptr; }
};

// A device's refrigerant enumeration joined with the database.
class TKelvantoRefrigerantList {
 public:
  // Uses the process-wide database list unless another one is given.
  explicit TKelvantoRefrigerantList(const TBasicRefrigerantDataList* database = nullptr);

  // The device's own spelling as the database writes it ("R1234zeE" -> "R1234ze(E)").
  static QString NormalizeDeviceSpelling(const QString& deviceText);

  // Rebuilds the list from the enumeration texts in device order, then sorts it:
  // "Not used" first, "User" last, the others in number order.
  void AddDeviceRefrigerants(const QStringList& deviceTexts);
  void FillListWithTotalNames(QStringList& list) const;
  int IndexOfDeviceEnum(int devicePosition) const;
  int IndexOfRNum(const QString& rNumber) const;
  int IndexOfTotalName(const QString& totalName) const;

  int Count() const { return static_cast<int>(FItems.size()); }
  const TKelvantoRefrigerant& operator[](int i) const { return *FItems.at(static_cast<size_t>(i)); }

 private:
  const TBasicRefrigerantDataList* FDatabase;
  std::vector<std::unique_ptr<TKelvantoRefrigerant>> FItems;
};

}  // namespace kv
