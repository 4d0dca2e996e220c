// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diagram/render/png_image.h"

namespace kv {

class TSQLiteConnectionHandler;

// Pixel position of a connection point on a page picture.
struct TConnectionCoordinate {
  int32_t X = 0;
  int32_t Y = 0;
};

// A picture and its offset: it is drawn with its top-left corner at the connection
// point minus (DX, DY).
class TBaseModule {
 public:
  TPngImage Image;
  int32_t DX = 0;
  int32_t DY = 0;
};

// A module that assignments name by its ID.
class TElectricalModule : public TBaseModule {
 public:
  std::string ID;
};

class TElectricalModuleList {
 public:
  // Index of the first module whose ID equals `id` without regard to case, or -1.
  int IndexOfID(std::string_view id) const;
  TElectricalModule& Add();
  int Count() const { return static_cast<int>(FItems.size()); }
  TElectricalModule& operator[](int i) { return *FItems.at(static_cast<size_t>(i)); }
  const TElectricalModule& operator[](int i) const { return *FItems.at(static_cast<size_t>(i)); }

 private:
  std::vector<std::unique_ptr<TElectricalModule>> FItems;
};

// The relay picture of one connection point.
class TRelay : public TBaseModule {
 public:
  int32_t Connection = -1;  // one-based once loaded
};

using TNonObjecMessageEvent = std::function<void(const std::string&)>;

// One diagram page: its empty drawing, connection points, the relay of each
// connection, the modules that may be placed on it and what is placed where.
class TElectricalDiagramPage {
 public:
  static constexpr int kNothing = -100;
  static constexpr int kRelay = -1;

  explicit TElectricalDiagramPage(int numConnections);

  std::string PageName;
  TPngImage PageImage;
  TElectricalModuleList Modules;
  int32_t DXConnectionCaption = 0;
  int32_t DYConnectionCaption = 0;
  int32_t FontSize = 48;
  TNonObjecMessageEvent NonObjectOnMessage;  // not used by the page itself

  int NumConnections() const { return FNumConnections; }
  TRelay& Relay(int connection);
  TConnectionCoordinate& ConnectionCoordinate(int connection);
  const std::string& Caption(int connection) const;
  void SetCaption(int connection, std::string caption);

  // Connection numbers are zero-based here; a number outside 0 .. NumConnections-1
  // raises ERangeError.
  // "NotDefined" places nothing, "Relay" the connection's relay (both without regard
  // to case), any other text the module with that ID, or nothing when there is none.
  void SetModule(int connection, std::string_view moduleID);
  void SetModule(int connection, int moduleIndex);
  void SetRelay(int connection);
  void ClearConnection(int connection);
  void ClearConnections();
  bool RelayAtConnection(int connection) const;
  // The slot: kNothing, kRelay or an index into Modules.
  int ModuleAtConnection(int connection) const;

  // Reads ID, Image, DX, DY of every row of the table into Modules; a table that
  // cannot be opened adds nothing.
  void LoadModules(TSQLiteConnectionHandler& db, std::string_view tableName);

  // The page drawing with every placed picture and caption.
  TPngImage GetPageWithModulesImage() const;

 private:
  void CheckConnection(int connection) const;

  int FNumConnections;
  std::vector<TRelay> FRelays;
  std::vector<TConnectionCoordinate> FConnectionCoordinates;
  std::vector<int> FModuleAtConnection;
  std::vector<std::string> FCaptions;
};

// A0 landscape in points.
inline constexpr int kPdfPageWidth = 3369;
inline constexpr int kPdfPageHeight = 2382;

// Scales a picture to fit a box of boxWidth x boxHeight, never enlarging it, with
// bilinear resampling onto an opaque white background.
TPngImage ScalePictureToFit(const TPngImage& picture, int boxWidth, int boxHeight);

class TElectricalDiagramPageList {
 public:
  explicit TElectricalDiagramPageList(TNonObjecMessageEvent onMessage = {})
      : NonObjectOnMessage(std::move(onMessage)) {}

  TNonObjecMessageEvent NonObjectOnMessage;

  int Count() const { return static_cast<int>(FPages.size()); }
  TElectricalDiagramPage& operator[](int i) { return *FPages.at(static_cast<size_t>(i)); }
  TElectricalDiagramPage& Add(int numConnections);
  void Clear() { FPages.clear(); }

  // Pages, relays, connection points and each page's modules. Rows whose page or
  // connection number is outside the page list or the page's connections are skipped
  // with a message.
  void LoadPagesFromDB(const std::string& dbFileName);
  // Applies the "Page_<p>" sections of a request (module IDs and captions).
  void ApplyAssignments(const class TIniFile& request);
  // One A0 landscape PDF page per diagram page. Errors raise.
  bool SavePagesToPDF(const std::string& pdfFileName, bool openAfterCreation = false);
  // The whole run on one request file: PDFCreated false first, then true once the PDF
  // was written.
  void CreatePDFFromConfigFile(const std::string& requestFileName);

 private:
  void Message(const std::string& text) const {
    if (NonObjectOnMessage) NonObjectOnMessage(text);
  }
  std::vector<std::unique_ptr<TElectricalDiagramPage>> FPages;
};

}  // namespace kv
