// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagram/render/electrical_diagram_page.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/ini_file.h"
#include "base/number_text.h"
#include "base/translate.h"
#include "db/sqlite_connection_handler.h"
#include "diagram/render/diagram_errors.h"

namespace kv {

namespace {
// Caption sizes are points on a 96 dots-per-inch canvas, the resolution the page
// drawings are made for.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

// Reads a picture column into `image`; a NULL or missing column leaves it as it is.
void ReadPicture(const TSQLiteConnectionHandler& db, std::string_view column, TPngImage& image) {
  std::string bytes;
  if (db.BlobField(column, bytes)) image.LoadFromBytes(bytes);
}
}  // namespace

// ---- TElectricalModuleList ----

int TElectricalModuleList::IndexOfID(std::string_view id) const {
  // Linear search with case-insensitive comparison, so "relay1" finds "Relay1"; if IDs repeat the
  // first match wins, and -1 means not found.
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(FItems[i]->ID, id)) return static_cast<int>(i);
  return -1;
}

// Each module is held through unique_ptr, so the returned reference stays valid as more modules
// are added.
TElectricalModule& TElectricalModuleList::Add() {
  FItems.push_back(std::make_unique<TElectricalModule>());
  return *FItems.back();
}

// ---- TElectricalDiagramPage ----

TElectricalDiagramPage::TElectricalDiagramPage(int numConnections)
    : FNumConnections(std::max(0, numConnections)),
      FRelays(static_cast<size_t>(FNumConnections)),
      FConnectionCoordinates(static_cast<size_t>(FNumConnections)),
      FModuleAtConnection(static_cast<size_t>(FNumConnections), kNothing),
      FCaptions(static_cast<size_t>(FNumConnections)) {}

// Every per-connection accessor calls this first; on a page with 0 connections every index fails,
// and the message shows the range as 0..-1.
void TElectricalDiagramPage::CheckConnection(int connection) const {
  if (connection < 0 || connection >= FNumConnections)
    throw ERangeError("connection " + std::to_string(connection) + " is outside 0.." +
                      std::to_string(FNumConnections - 1) + " of page \"" + PageName + "\"");
}

// The returned references point into vectors sized once in the constructor, so they stay valid for
// the life of the page.
TRelay& TElectricalDiagramPage::Relay(int connection) {
  CheckConnection(connection);
  return FRelays[static_cast<size_t>(connection)];
}

TConnectionCoordinate& TElectricalDiagramPage::ConnectionCoordinate(int connection) {
  CheckConnection(connection);
  return FConnectionCoordinates[static_cast<size_t>(connection)];
}

const std::string& TElectricalDiagramPage::Caption(int connection) const {
  CheckConnection(connection);
  return FCaptions[static_cast<size_t>(connection)];
}

void TElectricalDiagramPage::SetCaption(int connection, std::string caption) {
  CheckConnection(connection);
  FCaptions[static_cast<size_t>(connection)] = std::move(caption);
}

void TElectricalDiagramPage::SetModule(int connection, std::string_view moduleID) {
  CheckConnection(connection);
  // Two reserved IDs are matched case-insensitively before the module list is searched, so a
  // module whose ID is "NotDefined" or "Relay" can never be placed.
  if (SameText(moduleID, "NotDefined")) {
    ClearConnection(connection);
  } else if (SameText(moduleID, "Relay")) {
    SetRelay(connection);
  } else {
    // An unknown ID leaves the connection empty instead of failing.
    int idx = Modules.IndexOfID(moduleID);
    FModuleAtConnection[static_cast<size_t>(connection)] = idx < 0 ? kNothing : idx;
  }
}

// moduleIndex is stored as given; GetPageWithModulesImage draws only indexes that lie within
// Modules.
void TElectricalDiagramPage::SetModule(int connection, int moduleIndex) {
  CheckConnection(connection);
  FModuleAtConnection[static_cast<size_t>(connection)] = moduleIndex;
}

void TElectricalDiagramPage::SetRelay(int connection) {
  CheckConnection(connection);
  FModuleAtConnection[static_cast<size_t>(connection)] = kRelay;
}

void TElectricalDiagramPage::ClearConnection(int connection) {
  CheckConnection(connection);
  FModuleAtConnection[static_cast<size_t>(connection)] = kNothing;
}

// Only the assignments are cleared; relays, coordinates and captions stay as they were.
void TElectricalDiagramPage::ClearConnections() {
  std::fill(FModuleAtConnection.begin(), FModuleAtConnection.end(), kNothing);
}

bool TElectricalDiagramPage::RelayAtConnection(int connection) const {
  return ModuleAtConnection(connection) == kRelay;
}

int TElectricalDiagramPage::ModuleAtConnection(int connection) const {
  CheckConnection(connection);
  return FModuleAtConnection[static_cast<size_t>(connection)];
}

// Every row of the named table is appended in order, so loading the same table twice gives
// duplicate modules; a missing table leaves the list unchanged.
void TElectricalDiagramPage::LoadModules(TSQLiteConnectionHandler& db, std::string_view tableName) {
  if (!db.GetTable(tableName)) return;
  while (db.HasData()) {
    TElectricalModule& m = Modules.Add();
    m.ID = db.TextField("ID");
    ReadPicture(db, "Image", m.Image);
    m.DX = db.IntField("DX", 0);
    m.DY = db.IntField("DY", 0);
    db.NextData();
  }
}

// Drawing happens on a copy, so PageImage stays untouched and the page can be rendered again with
// other assignments.
TPngImage TElectricalDiagramPage::GetPageWithModulesImage() const {
  TPngImage result = PageImage.Copy();
  if (result.Empty()) throw EInvalidGraphic("page \"" + PageName + "\" has no drawing");
  cairo_t* cr = cairo_create(result.Surface());
  cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  // For example, a FontSize of 9 becomes 12 pixels at 96/72.
  cairo_set_font_size(cr, FontSize * kPixelsPerPoint);
  cairo_font_extents_t fe;
  // The font ascent is measured once and added to each caption's top, so the caption's upper edge
  // sits at top rather than its baseline.
  cairo_font_extents(cr, &fe);
  for (int i = 0; i < FNumConnections; ++i) {
    int slot = FModuleAtConnection[static_cast<size_t>(i)];
    if (slot == kNothing) continue;
    // Relay slots draw this connection's own relay picture and non-negative slots index Modules;
    // any other value paints the caption only.
    const TBaseModule* module = nullptr;
    if (slot == kRelay) module = &FRelays[static_cast<size_t>(i)];
    else if (slot >= 0 && slot < Modules.Count()) module = &Modules[slot];
    const TConnectionCoordinate& p = FConnectionCoordinates[static_cast<size_t>(i)];
    if (module && !module->Image.Empty()) {
      // The picture is placed so that its point (DX, DY) lands on the connection coordinate: at
      // (200,150) with DX 10 and DY 5 it is painted at (190,145).
      cairo_set_source_surface(cr, module->Image.Surface(), p.X - module->DX, p.Y - module->DY);
      cairo_paint(cr);
    }
    // A caption is drawn even when no module sits at the connection, as long as trimming leaves
    // some text.
    std::string caption = Trim(FCaptions[static_cast<size_t>(i)]);
    if (caption.empty()) continue;
    cairo_text_extents_t te;
    cairo_text_extents(cr, caption.c_str(), &te);
    int width = static_cast<int>(std::lround(te.x_advance));
    // The caption is centred horizontally on the connection plus the page's caption offset: a
    // 40-pixel-wide caption at X 200 with DXConnectionCaption 0 starts at 180.
    int left = p.X + DXConnectionCaption - width / 2;
    int top = p.Y + DYConnectionCaption;
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, left, top + fe.ascent);
    cairo_show_text(cr, caption.c_str());
  }
  // Cairo errors stay on the context, so one check after all drawing catches any failed step; the
  // context is destroyed before throwing.
  cairo_status_t st = cairo_status(cr);
  cairo_destroy(cr);
  if (st != CAIRO_STATUS_SUCCESS) throw EDiagramError(cairo_status_to_string(st));
  return result;
}

// ---- scaling ----

TPngImage ScalePictureToFit(const TPngImage& picture, int boxWidth, int boxHeight) {
  const int w = picture.Width(), h = picture.Height();
  // This is the scale that fits the picture, plus one pixel each way, inside the box: 2000×1000
  // into 1000×800 gives min(800/1001, 1000/2001), about 0.49975.
  double s = std::min(static_cast<double>(boxHeight) / (h + 1), static_cast<double>(boxWidth) / (w + 1));
  if (s > 1) s = 1;  // never enlarged
  // One pixel less than the rounded size in each direction, as the page always had.
  int tw = std::max(1, static_cast<int>(std::lround(w * s)) - 1);
  int th = std::max(1, static_cast<int>(std::lround(h * s)) - 1);
  TPngImage out = TPngImage::Filled(tw, th, 1, 1, 1);
  // A picture with zero width or height produces only the filled image, with nothing drawn on it.
  if (w > 0 && h > 0) {
    cairo_t* cr = cairo_create(out.Surface());
    // Each axis is scaled by its own exact target-to-source ratio, so rounding can shift the
    // aspect slightly; PAD extend keeps the edge pixels from blending with the area outside the
    // picture.
    cairo_scale(cr, static_cast<double>(tw) / w, static_cast<double>(th) / h);
    cairo_set_source_surface(cr, picture.Surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  return out;
}

// ---- TElectricalDiagramPageList ----

TElectricalDiagramPage& TElectricalDiagramPageList::Add(int numConnections) {
  // Pages are held through unique_ptr, so the references returned by Add stay valid as more pages
  // are added.
  FPages.push_back(std::make_unique<TElectricalDiagramPage>(numConnections));
  return *FPages.back();
}

// Loading follows a fixed order: pages come first, because Relays and Connections rows are checked
// against the page count and each page's connections; modules come last, from a table named after
// each page.
void TElectricalDiagramPageList::LoadPagesFromDB(const std::string& dbFileName) {
  TSQLiteConnectionHandler db(dbFileName);
  if (!db.Initialized()) throw EDiagramError("database \"" + dbFileName + "\" cannot be opened");

  if (db.GetTable("Pages")) {
    while (db.HasData()) {
      int n = db.IntField("NumConnections", 0);
      // Connections per page are bounded to 0..10000 before they size the page's vectors; a
      // skipped page moves later pages down, and later rows refer to pages by their position in
      // the loaded list.
      if (n < 0 || n > 10000) {
        Message("Pages: page \"" + db.TextField("PageName") + "\" skipped, " + std::to_string(n) +
                " connections is not a usable number");
        db.NextData();
        continue;
      }
      TElectricalDiagramPage& page = Add(n);
      // Each page takes the list's NonObjectOnMessage at load time.
      page.NonObjectOnMessage = NonObjectOnMessage;
      page.PageName = db.TextField("PageName");
      ReadPicture(db, "Image", page.PageImage);
      page.DXConnectionCaption = db.IntField("DXConnectionCaption", 0);
      page.DYConnectionCaption = db.IntField("DYConnectionCaption", 0);
      db.NextData();
    }
  }

  // The row's page and connection numbers are one-based; rows outside the page list
  // or the page's connections are skipped rather than written anywhere.
  auto target = [&](const char* table, int pageNo, int connNo) -> TElectricalDiagramPage* {
    if (pageNo < 1 || pageNo > Count()) {
      Message(std::string(table) + ": row skipped, page " + std::to_string(pageNo) + " is outside 1.." +
              std::to_string(Count()));
      return nullptr;
    }
    TElectricalDiagramPage& page = (*this)[pageNo - 1];
    if (connNo < 1 || connNo > page.NumConnections()) {
      Message(std::string(table) + ": row skipped, connection " + std::to_string(connNo) + " of page " +
              std::to_string(pageNo) + " is outside 1.." + std::to_string(page.NumConnections()));
      return nullptr;
    }
    return &page;
  };

  if (db.GetTable("Relays")) {
    while (db.HasData()) {
      int pageNo = db.IntField("Page", 0), connNo = db.IntField("Connection", 0);
      if (TElectricalDiagramPage* page = target("Relays", pageNo, connNo)) {
        // Row numbers are one-based and indexes zero-based, so Connection 3 fills relay 2; a
        // second row for the same connection overwrites the first.
        TRelay& relay = page->Relay(connNo - 1);
        relay.Connection = connNo;
        ReadPicture(db, "Image", relay.Image);
        relay.DX = db.IntField("DX", 0);
        relay.DY = db.IntField("DY", 0);
      }
      db.NextData();
    }
  }

  if (db.GetTable("Connections")) {
    while (db.HasData()) {
      int pageNo = db.IntField("Page", 0), connNo = db.IntField("Connection", 0);
      if (TElectricalDiagramPage* page = target("Connections", pageNo, connNo)) {
        // Again one-based to zero-based; a repeated row for a connection overwrites the earlier
        // coordinate.
        TConnectionCoordinate& c = page->ConnectionCoordinate(connNo - 1);
        c.X = db.IntField("X", 0);
        c.Y = db.IntField("Y", 0);
      }
      db.NextData();
    }
  }

  // Each page reads the module table named after it; a page with no such table gets no modules.
  for (auto& page : FPages) page->LoadModules(db, page->PageName);
}

// Sections and keys are zero-based, unlike the database rows: Page_0 with Connection_2 is the
// third connection of the first page. A missing key clears the connection and blanks the caption,
// so every earlier assignment is replaced.
void TElectricalDiagramPageList::ApplyAssignments(const TIniFile& request) {
  for (int p = 0; p < Count(); ++p) {
    TElectricalDiagramPage& page = (*this)[p];
    const std::string section = "Page_" + std::to_string(p);
    for (int c = 0; c < page.NumConnections(); ++c) {
      const std::string n = std::to_string(c);
      page.SetModule(c, request.ReadString(section, "Connection_" + n, "NotDefined"));
      page.SetCaption(c, request.ReadString(section, "Caption_" + n, ""));
    }
  }
}

bool TElectricalDiagramPageList::SavePagesToPDF(const std::string& pdfFileName, bool /*openAfterCreation*/) {
  // Lintrace never opens the PDF itself; the main program does that.
  // The pages go to a file beside the target that replaces it only when complete, so
  // a failure never leaves half a PDF (or destroys an earlier good one).
  const std::string partFile = pdfFileName + ".part";
  // The PDF surface measures in points and the scaled image is painted untransformed, so one image
  // pixel covers one point of the page.
  cairo_surface_t* pdf = cairo_pdf_surface_create(partFile.c_str(), kPdfPageWidth, kPdfPageHeight);
  if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(pdf);
    std::remove(partFile.c_str());
    throw EFCreateError("Cannot create file \"" + pdfFileName + "\"");
  }
  cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, "Electrical wiring diagram");
  cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATOR, "Lintrace");
  cairo_t* cr = cairo_create(pdf);
  try {
    for (int i = 0; i < Count(); ++i) {
      Message(std::string(_("Processing page ")) + std::to_string(i + 1));
      TPngImage scaled;
      {
        // The full-size render lives only inside this block, so it is freed before painting and
        // just one large image per page is held.
        TPngImage full = (*this)[i].GetPageWithModulesImage();
        scaled = ScalePictureToFit(full, kPdfPageWidth, kPdfPageHeight);
      }
      cairo_set_source_surface(cr, scaled.Surface(), 0, 0);
      cairo_paint(cr);
      // Each iteration ends one PDF page; an exception from any page removes the part file and is
      // rethrown unchanged.
      cairo_show_page(cr);
    }
  } catch (...) {
    cairo_destroy(cr);
    cairo_surface_destroy(pdf);
    std::remove(partFile.c_str());
    throw;
  }
  Message(_("Creating PDF"));
  cairo_destroy(cr);
  // Finishing flushes the PDF to the file, and write errors show up only here, in the surface
  // status.
  cairo_surface_finish(pdf);
  cairo_status_t st = cairo_surface_status(pdf);
  cairo_surface_destroy(pdf);
  if (st != CAIRO_STATUS_SUCCESS) {
    std::remove(partFile.c_str());
    throw EFCreateError("Cannot write file \"" + pdfFileName + "\" (" + cairo_status_to_string(st) + ")");
  }
  // The target is replaced only once a complete file exists; if the rename fails, the part file is
  // removed.
  if (std::rename(partFile.c_str(), pdfFileName.c_str()) != 0) {
    std::remove(partFile.c_str());
    throw EFCreateError("Cannot create file \"" + pdfFileName + "\"");
  }
  return true;
}

void TElectricalDiagramPageList::CreatePDFFromConfigFile(const std::string& requestFileName) {
  TIniFile request(requestFileName);
  // PDFCreated is written as false and saved before any work, so a failure at any later point
  // leaves the request file reporting that no PDF was made.
  request.WriteBool("General", "PDFCreated", false);
  std::string error;
  if (!request.UpdateFile(&error)) throw EFCreateError("Cannot create file \"" + requestFileName + "\": " + error);

  const std::string dbFileName = request.ReadString("General", "DBFileName");
  const std::string pdfFileName = request.ReadString("General", "PDFFileName");
  // A missing database returns quietly, with PDFCreated left false.
  if (!TSQLiteConnectionHandler::DatabaseExists(dbFileName)) return;

  Message(_("Loading diagrams DB"));
  // Clearing first keeps pages from an earlier request out of this one.
  Clear();
  LoadPagesFromDB(dbFileName);
  Message(_("Loading Configuration"));
  ApplyAssignments(request);
  // SavePagesToPDF either returns true or throws, so PDFCreated becomes true exactly when the file
  // has been renamed into place.
  if (SavePagesToPDF(pdfFileName, false)) {
    request.WriteBool("General", "PDFCreated", true);
    if (!request.UpdateFile(&error)) throw EFCreateError("Cannot create file \"" + requestFileName + "\": " + error);
  }
}

}  // namespace kv
