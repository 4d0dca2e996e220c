// SPDX-License-Identifier: GPL-3.0-or-later
// The real renderer run as the main program runs it: copied with a database into a
// folder, a request file beside it, no arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include <sqlite3.h>

#include <algorithm>

#include "base/atomic_file.h"
#include "base/ini_file.h"
#include "db/sqlite_connection_handler.h"
#include "diagram/render/electrical_diagram_page.h"
#include "diagram_test_support.h"

using namespace kv;
using namespace kvtest;

namespace {

const std::string kBinDir = EnvOr("KV_BIN_DIR", ".");
const std::string kSourceDir = EnvOr("KV_SOURCE_DIR", ".");

// A renderer folder: lintrace, optionally a database, and the request file.
class LintraceFolder {
 public:
  LintraceFolder() : dir_("lintrace") {
    fs::copy_file(fs::path(kBinDir) / "lintrace", dir_.Path() / "lintrace");
  }
  std::string Path(const std::string& name) const { return dir_ / name; }
  void CopyShippedDatabase() {
    fs::copy_file(fs::path(kBinDir) / "ElectricalDiagrams.db", dir_.Path() / "ElectricalDiagrams.db");
  }
  void WriteRequest(const std::string& pages) {
    std::string text = "[General]\nDBFilename=" + Path("ElectricalDiagrams.db") + "\nPDFFilename=" +
                       Path("diagram.pdf") + "\n" + pages;
    ASSERT_TRUE(WriteFileAtomically(Path("PDFCreation.ini"), text));
  }
  // Runs it with an argument line made of quoted paths (none: the request beside it).
  std::string Run(const std::string& args = "") {
    int status = -1;
    std::string out = RunCapture(Quoted(Path("lintrace")) + args, &status);
    EXPECT_EQ(status, 0);  // always 0: success is told by the request file
    return out;
  }
  bool PdfCreated() const { return TIniFile(Path("PDFCreation.ini")).ReadBool("General", "PDFCreated", true); }
  bool HasPdf() const { return fs::exists(Path("diagram.pdf")); }

  // One PDF page as a picture; `args` picks resolution and area.
  TPngImage RenderPage(int page, const std::string& args) {
    std::string prefix = Path("render");
    RunCapture("pdftoppm -f " + std::to_string(page) + " -l " + std::to_string(page) + " -singlefile -png " + args +
               " " + Quoted(Path("diagram.pdf")) + " " + Quoted(prefix));
    std::string png;
    TPngImage img;
    if (ReadWholeFile(prefix + ".png", png)) img.LoadFromBytes(png);
    fs::remove(prefix + ".png");
    return img;
  }

 private:
  TempDir dir_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// ---- a small database whose pictures are easy to find in the output ----

std::string Png(int w, int h, double r, double g, double b) { return TPngImage::Filled(w, h, r, g, b).SaveToBytes(); }

// A white 600 x 300 page with a black frame.
std::string FramedPage() {
  TPngImage page = TPngImage::Filled(600, 300, 1, 1, 1);
  cairo_t* cr = cairo_create(page.Surface());
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 8);
  cairo_rectangle(cr, 0, 0, 600, 300);
  cairo_stroke(cr);
  cairo_destroy(cr);
  return page.SaveToBytes();
}

void MakeSmallDatabase(const std::string& file) {
  TSQLiteConnectionHandler db(file, true);
  db.SetSQLText(
      "CREATE TABLE Pages(NumConnections INTEGER, PageName TEXT, Image BLOB, DXConnectionCaption INTEGER,"
      " DYConnectionCaption INTEGER);"
      "CREATE TABLE Relays(Page INTEGER, Connection INTEGER, Image BLOB, DX INTEGER, DY INTEGER);"
      "CREATE TABLE Connections(Page INTEGER, Connection INTEGER, X INTEGER, Y INTEGER);"
      "CREATE TABLE \"Inputs page\"(ID TEXT, Image BLOB, DX INTEGER, DY INTEGER);");
  ASSERT_TRUE(db.ExecSQL()) << db.LastError();
  // The blobs go in through a second handle: the handler reads, it does not bind.
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &h), SQLITE_OK);
  auto insert = [&](const std::string& sql, const std::string& blob) {
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    sqlite3_bind_blob(st, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sql;
    sqlite3_finalize(st);
  };
  const std::string page = FramedPage();
  insert("INSERT INTO Pages VALUES(0, 'Cover', ?1, 0, 0);", page);
  insert("INSERT INTO Pages VALUES(5, 'Inputs page', ?1, 0, 100);", page);
  // Relay only for connection 1 (green); connection 2 has none.
  insert("INSERT INTO Relays VALUES(2, 1, ?1, 10, 0);", Png(20, 20, 0, 1, 0));
  // Rows outside the pages and their connections are skipped.
  insert("INSERT INTO Relays VALUES(2, 6, ?1, 0, 0);", Png(20, 20, 0, 1, 0));
  insert("INSERT INTO Relays VALUES(9, 1, ?1, 0, 0);", Png(20, 20, 0, 1, 0));
  for (int c = 1; c <= 5; ++c)
    insert("INSERT INTO Connections VALUES(2, " + std::to_string(c) + ", " + std::to_string(60 + 120 * (c - 1)) +
               ", 50);",
           "");
  insert("INSERT INTO Connections VALUES(2, 0, 1, 1);", "");
  insert("INSERT INTO Connections VALUES(1, 1, 1, 1);", "");
  insert("INSERT INTO \"Inputs page\" VALUES('PT1000', ?1, 10, 0);", Png(20, 20, 1, 0, 0));
  insert("INSERT INTO \"Inputs page\" VALUES('EMPTY', NULL, 10, 0);", "");
  sqlite3_close(h);
}

TEST(Lintrace, PlacesPicturesAndCaptionsAsAssigned) {
  LintraceFolder f;
  MakeSmallDatabase(f.Path("ElectricalDiagrams.db"));
  f.WriteRequest(
      "[Page_1]\n"
      "Connection_0=Relay\nCaption_0=R\n"
      "Connection_1=relay\nCaption_1=Cap\n"     // no relay row: only the caption
      "Connection_2=pt1000\nCaption_2=   \n"    // lower-case ID found; blank caption not drawn
      "Connection_3=Empty\nCaption_3=Text\n"    // caption drawn although the picture is empty
      "Connection_4=Bogus\nCaption_4=Zzz\n");   // unknown ID: nothing, not even the caption
  std::vector<std::string> out = Lines(f.Run());
  const std::vector<std::string> skipped = {
      "Relays: row skipped, connection 6 of page 2 is outside 1..5",
      "Relays: row skipped, page 9 is outside 1..2",
      "Connections: row skipped, connection 0 of page 2 is outside 1..5",
      "Connections: row skipped, connection 1 of page 1 is outside 1..0",
  };
  for (const auto& s : skipped) EXPECT_NE(std::find(out.begin(), out.end(), s), out.end()) << s;
  EXPECT_EQ(out.back(), "Creating PDF");
  ASSERT_TRUE(f.PdfCreated());

  // At 72 dots per inch one PDF point is one pixel.
  TPngImage p = f.RenderPage(2, "-r 72 -x 0 -y 0 -W 700 -H 400");
  ASSERT_EQ(p.Width(), 700);
  auto isGreen = [](Rgb c) { return c.G > 200 && c.R < 60 && c.B < 60; };
  auto isRed = [](Rgb c) { return c.R > 200 && c.G < 60 && c.B < 60; };
  EXPECT_TRUE(isGreen(PixelAt(p, 60, 60)));   // relay of connection 1 at (X - DX, Y - DY)
  EXPECT_TRUE(isRed(PixelAt(p, 300, 60)));    // PT1000 module at connection 3
  for (int x : {180, 420, 540}) EXPECT_GT(PixelAt(p, x, 60).R, 240) << x;  // nothing drawn there
  auto captionInk = [&](int cx) { return DarkPixels(p, cx - 55, 140, cx + 55, 220); };
  EXPECT_GT(captionInk(60), 50);
  EXPECT_GT(captionInk(180), 50);
  EXPECT_EQ(captionInk(300), 0);
  EXPECT_GT(captionInk(420), 50);
  EXPECT_EQ(captionInk(540), 0);
  // The small page is not enlarged: its frame ends just inside 600 x 300.
  EXPECT_LT(PixelAt(p, 597, 150).R, 100);
  EXPECT_GT(PixelAt(p, 610, 150).R, 240);
  EXPECT_LT(PixelAt(p, 150, 297).R, 100);
  EXPECT_GT(PixelAt(p, 150, 310).R, 240);
}

TEST(Lintrace, MissingDatabaseMakesNoPdf) {
  LintraceFolder f;
  f.WriteRequest("[Page_1]\nConnection_0=Relay\n[General]\nPDFCreated=1\n");
  EXPECT_EQ(f.Run(), "");
  EXPECT_FALSE(f.PdfCreated());
  EXPECT_FALSE(f.HasPdf());
  EXPECT_TRUE(TIniFile(f.Path("PDFCreation.ini")).ValueExists("General", "PDFCreated"));

  // Without any request file one is made, saying false.
  LintraceFolder g;
  EXPECT_EQ(g.Run(), "");
  EXPECT_FALSE(g.PdfCreated());
}

// A request named on the command line is read, and its flag written, where it lies;
// nothing is made beside the program.
TEST(Lintrace, ReadsTheRequestFileItIsGiven) {
  LintraceFolder f;
  MakeSmallDatabase(f.Path("ElectricalDiagrams.db"));
  TempDir jobs("jobs");
  const std::string request = jobs / "job 1.ini";
  const std::string pdf = jobs / "job 1.pdf";
  ASSERT_TRUE(WriteFileAtomically(request, "[General]\nDBFilename=" + f.Path("ElectricalDiagrams.db") +
                                               "\nPDFFilename=" + pdf + "\n[Page_1]\nConnection_0=Relay\n"));
  const std::vector<std::string> out = Lines(f.Run(" " + Quoted(request)));
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "Creating PDF");
  EXPECT_TRUE(TIniFile(request).ReadBool("General", "PDFCreated", false));
  EXPECT_TRUE(fs::exists(pdf));
  EXPECT_FALSE(fs::exists(f.Path("PDFCreation.ini")));
  EXPECT_FALSE(f.HasPdf());
}

TEST(Lintrace, ErrorsArePrintedWithTheirClass) {
  LintraceFolder f;
  f.CopyShippedDatabase();
  std::string text = "[General]\nDBFileName=" + f.Path("ElectricalDiagrams.db") +
                     "\nPDFFileName=" + f.Path("no/such/folder/x.pdf") + "\n";
  ASSERT_TRUE(WriteFileAtomically(f.Path("PDFCreation.ini"), text));
  std::vector<std::string> out = Lines(f.Run());
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back().rfind("EFCreateError: ", 0), 0u) << out.back();
  EXPECT_FALSE(f.PdfCreated());

  // A page without a drawing fails in the middle of the PDF: an earlier PDF stays as
  // it was and no part of the new one is left behind.
  LintraceFolder g;
  MakeSmallDatabase(g.Path("ElectricalDiagrams.db"));
  {
    TSQLiteConnectionHandler db(g.Path("ElectricalDiagrams.db"));
    db.SetSQLText("UPDATE Pages SET Image = NULL WHERE PageName = 'Inputs page';");
    ASSERT_TRUE(db.ExecSQL());
  }
  ASSERT_TRUE(WriteFileAtomically(g.Path("diagram.pdf"), "earlier"));
  g.WriteRequest("");
  out = Lines(g.Run());
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "EInvalidGraphic: page \"Inputs page\" has no drawing");
  EXPECT_FALSE(g.PdfCreated());
  std::string pdf;
  ASSERT_TRUE(ReadWholeFile(g.Path("diagram.pdf"), pdf));
  EXPECT_EQ(pdf, "earlier");
  EXPECT_FALSE(fs::exists(g.Path("diagram.pdf.part")));

  // Picture data that is not a PNG stops the load.
  LintraceFolder h;
  MakeSmallDatabase(h.Path("ElectricalDiagrams.db"));
  {
    TSQLiteConnectionHandler db(h.Path("ElectricalDiagrams.db"));
    db.SetSQLText("UPDATE Relays SET Image = x'00112233' WHERE Connection = 1;");
    ASSERT_TRUE(db.ExecSQL());
  }
  h.WriteRequest("");
  out = Lines(h.Run());
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back().rfind("EInvalidGraphic: ", 0), 0u) << out.back();
  EXPECT_FALSE(h.HasPdf());
}

// Mean channel difference and share of clearly different pixels between two pictures.
void ExpectLooksLike(const TPngImage& got, const std::string& goldenFile) {
  std::string bytes;
  if (EnvOr("KV_UPDATE_GOLDEN", "") == "1") {
    ASSERT_TRUE(WriteFileAtomically(goldenFile, got.SaveToBytes()));
    return;
  }
  ASSERT_TRUE(ReadWholeFile(goldenFile, bytes)) << goldenFile;
  TPngImage golden;
  golden.LoadFromBytes(bytes);
  ASSERT_EQ(got.Width(), golden.Width());
  ASSERT_EQ(got.Height(), golden.Height());
  double sum = 0;
  long differing = 0;
  for (int y = 0; y < got.Height(); ++y)
    for (int x = 0; x < got.Width(); ++x) {
      Rgb a = PixelAt(got, x, y), b = PixelAt(golden, x, y);
      int d = std::max({std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)});
      sum += d;
      if (d > 96) ++differing;
    }
  const double pixels = static_cast<double>(got.Width()) * got.Height();
  EXPECT_LT(sum / pixels, 1.5) << goldenFile;
  EXPECT_LT(differing / pixels, 0.005) << goldenFile;
}

TEST(Lintrace, FullDiagramFromTheShippedDatabase) {
  LintraceFolder f;
  f.CopyShippedDatabase();
  f.WriteRequest(
      "[Page_1]\n"
      "Connection_0=EV1\nCaption_0=LFsol TRIVA\nConnection_1=Relay\nCaption_1=Alarm output\n"
      "Connection_2=Relay\nCaption_2=Defrost out\nConnection_3=Relay\nCaption_3=Fan output\n"
      "Connection_4=EV2\nCaption_4=WR/SL sol GLIVA\nConnection_5=NotDefined\nCaption_5=\n"
      "Connection_6=NotDefined\nCaption_6=\nConnection_7=Relay\nCaption_7=HeatTip power\n"
      "[Page_2]\n"
      "Connection_0=Relay\nCaption_0=Main switch\nConnection_1=Relay\nCaption_1=Door contact\n"
      "Connection_2=Relay\nCaption_2=Forced defrost\n"
      "[Page_3]\n"
      "Connection_0=ntc\nCaption_0=Ther. air\nConnection_1=PT1000\nCaption_1=Ther. air 2\n"
      "Connection_2=PE 4-20 mA\nCaption_2=Pe Evap. press\nConnection_3=PRESSIQR 5 V\nCaption_3=Pressure sensor\n"
      "Connection_4=TE 4-20 mA\nCaption_4=Defrost temp\nConnection_5=GeneralV\nCaption_5=Humidity sens.\n"
      "Connection_6=GeneralA\nCaption_6=Gas Conc.tra.\nConnection_7=GeneralQVA\nCaption_7=LL feedback\n"
      "[Page_4]\n"
      "Connection_0=QVA\nCaption_0=Mod MOVA\nConnection_1=Fan\nCaption_1=EC Fan out\n"
      "Connection_2=NotDefined\nCaption_2=\nConnection_3=Relay\nCaption_3=VFD Fan out\n");
  std::vector<std::string> out = Lines(f.Run());
  EXPECT_EQ(out, (std::vector<std::string>{"Loading diagrams DB", "Loading Configuration", "Processing page 1",
                                           "Processing page 2", "Processing page 3", "Processing page 4",
                                           "Processing page 5", "Creating PDF"}));
  ASSERT_TRUE(f.PdfCreated());

  std::string info = RunCapture("pdfinfo -f 1 -l 9 " + Quoted(f.Path("diagram.pdf")));
  EXPECT_NE(info.find("Pages:           5\n"), std::string::npos) << info;
  for (int i = 1; i <= 5; ++i)
    EXPECT_NE(info.find("Page    " + std::to_string(i) + " size:  3369 x 2382 pts"), std::string::npos) << info;

  // One picture per kind of page; the cover (position 0) has no request section and
  // stays the bare drawing.
  const char* names[] = {"cover", "digital_outputs", "digital_inputs", "analogue_inputs", "analogue_outputs"};
  for (int i = 0; i < 5; ++i) {
    TPngImage page = f.RenderPage(i + 1, "-scale-to 1000");
    ASSERT_FALSE(page.Empty());
    ExpectLooksLike(page, kSourceDir + "/tests/diagram/golden/" + names[i] + ".png");
  }
}

}  // namespace
