// SPDX-License-Identifier: GPL-3.0-or-later
// The export is checked by reading the written workbooks back with openpyxl, a reader
// that shares nothing with our writer.
#include "tools/export_to_excel.h"
#include "tools/workbook_writer.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace kv {
namespace {

// Scripts and fixtures are looked up under KV_SOURCE_DIR, else under the working folder.
QString SourceDir() { return qEnvironmentVariable("KV_SOURCE_DIR", QStringLiteral(".")); }

QJsonObject ReadBook(const QString& file) {
  QProcess p;
  // The reader script prints the workbook as JSON on standard output.
  p.start(QStringLiteral("/usr/bin/python3"), {SourceDir() + QStringLiteral("/tests/tools/read_workbook.py"), file});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    // A failure is reported to gtest and an empty object is returned. Later lookups on it find
    // nothing, and the test does not crash.
    ADD_FAILURE() << "openpyxl could not read " << file.toStdString() << ": " << p.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QJsonArray Sheets(const QJsonObject& book) { return book.value(QStringLiteral("sheets")).toArray(); }

QStringList SheetNamesOf(const QJsonObject& book) {
  QStringList names;
  for (const auto& s : Sheets(book)) names << s.toObject().value(QStringLiteral("name")).toString();
  return names;
}

// Like CellOf, this returns an empty object when nothing matches, so tests can check isEmpty for a
// sheet or cell that is absent.
QJsonObject SheetOf(const QJsonObject& book, const QString& name) {
  for (const auto& s : Sheets(book))
    if (s.toObject().value(QStringLiteral("name")).toString() == name) return s.toObject();
  return {};
}

QJsonObject CellOf(const QJsonObject& sheet, int row, int col) {
  for (const auto& c : sheet.value(QStringLiteral("cells")).toArray()) {
    const QJsonObject o = c.toObject();
    // The first cell whose row and column both match wins. Both are counted from 0 in the tests
    // below.
    if (o.value(QStringLiteral("row")).toInt() == row && o.value(QStringLiteral("col")).toInt() == col) return o;
  }
  return {};
}

// A missing key gives an empty string.
QString Str(const QJsonObject& cell, const char* key) { return cell.value(QLatin1String(key)).toString(); }

QByteArray Digest(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  // A SHA-256 of the bytes proves that a file was not touched. It is empty when the file cannot be
  // opened, which the broken-workbook test asserts against.
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A three-column grid with a fixed title row, as a comparison or information grid
// gives it.
TCellTable ThreeColumnGrid() {
  // The rows cover cases the export must tell apart: a number with a unit, a time and a date kept
  // as text, HTML-coloured text, a code with a leading zero, and radio cells.
  TCellTable t(6, 3);
  t.FixedRows = 1;
  const char* rows[6][3] = {{"Name", "Value", "Unit"},      {"Set point", "-18.5", "\xC2\xB0" "C"},
                            {"Defrost at", "10:30", ""},     {"Service date", "12/05", ""},
                            {"<FONT color=\"#FF0000\">Alarm</FONT>", "0123", ""}, {"Active", "", ""}};
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 3; ++c) t.Cell(r, c).Text = QString::fromUtf8(rows[r][c]);
  // A checked radio cell is written as "x" and an unchecked one as an empty cell. Grid row 5 lands
  // on sheet row 9.
  t.Cell(5, 1).IsRadio = true;
  t.Cell(5, 1).RadioChecked = true;
  t.Cell(5, 2).IsRadio = true;
  return t;
}

// The program's standard set-up: name, version and e-mail, no logo.
void StandardSetUp(TExportToExcel& e, const QString& file) {
  e.FApplRegName = QStringLiteral("Kelvanto");
  e.FDisplayVersion = QStringLiteral("1.4.2");
  e.FApplEMail = QStringLiteral("support@kelvanto.example");
  e.FAddLogo = false;
  // With no automatic file and no opening afterwards, the export writes exactly FFileName.
  e.FAutoCreateExcelFile = false;
  e.FExportShowInExcel = false;
  e.FFileName = file;
  // Any error fails the test unless the test replaces OnError.
  e.OnError = [](const QString& m) { ADD_FAILURE() << "unexpected error: " << m.toStdString(); };
}

TExportSource Grid(const TCellTable& t = ThreeColumnGrid(), const QString& sheet = {}) {
  // The table is captured by value and handed out when the export asks for it. An empty sheet name
  // takes the title given to ExportToExcel, or Table when that is empty too.
  return {[t] { return t; }, sheet};
}

TEST(ExportToExcel, ThreeColumnGridGetsTheHeaderRowsAndTheGridBelow) {
  test::TTempDir dir;
  const QString file = dir.File(QStringLiteral("grid.xlsx"));
  TExportToExcel e;
  StandardSetUp(e, file);
  // ExportToExcel returns the path it wrote, here FFileName unchanged.
  ASSERT_EQ(e.ExportToExcel(QStringLiteral("Parameters"), {Grid()}), file);

  const QJsonObject sheet = SheetOf(ReadBook(file), QStringLiteral("Parameters"));
  ASSERT_FALSE(sheet.isEmpty());
  EXPECT_EQ(sheet.value(QStringLiteral("maxCol")).toInt(), 7);  // at least FMinCopyGridCols
  // Header: row 0 holds the name, the version and a mailto link; row 1 stays empty; rows 2 and 3
  // are filled bands across all seven columns.
  EXPECT_EQ(Str(CellOf(sheet, 0, 0), "value"), QStringLiteral("Kelvanto"));
  EXPECT_EQ(Str(CellOf(sheet, 0, 1), "value"), QStringLiteral("Version 1.4.2"));
  EXPECT_EQ(Str(CellOf(sheet, 0, 2), "link"), QStringLiteral("mailto:support@kelvanto.example"));
  for (int c = 0; c < 7; ++c) {
    EXPECT_TRUE(CellOf(sheet, 1, c).isEmpty()) << c;
    EXPECT_EQ(Str(CellOf(sheet, 2, c), "fill"), QStringLiteral("FF869098")) << c;
    EXPECT_EQ(Str(CellOf(sheet, 3, c), "fill"), QStringLiteral("FF869098")) << c;
  }
  // The grid from row 4; the fixed row in the fixed-cell colour.
  EXPECT_EQ(Str(CellOf(sheet, 4, 0), "value"), QStringLiteral("Name"));
  EXPECT_EQ(Str(CellOf(sheet, 4, 2), "fill"), QStringLiteral("FFC0C0C0"));
  // A plain decimal text becomes a numeric cell, which openpyxl reports as type n.
  EXPECT_EQ(CellOf(sheet, 5, 1).value(QStringLiteral("value")).toDouble(), -18.5);
  EXPECT_EQ(Str(CellOf(sheet, 5, 1), "type"), QStringLiteral("n"));
  EXPECT_EQ(Str(CellOf(sheet, 5, 2), "value"), QString::fromUtf8("\xC2\xB0" "C"));
  // Times and dates stay the texts they were.
  for (const auto& [row, text] : {std::pair{6, "10:30"}, std::pair{7, "12/05"}}) {
    const QJsonObject c = CellOf(sheet, row, 1);
    EXPECT_EQ(Str(c, "type"), QStringLiteral("s")) << text;
    EXPECT_EQ(Str(c, "value"), QLatin1String(text));
    EXPECT_EQ(Str(c, "format"), QStringLiteral("@")) << text;
  }
  // The FONT tag is stripped from the text, and its colour moves to the cell font as ARGB
  // FFFF0000.
  EXPECT_EQ(Str(CellOf(sheet, 8, 0), "value"), QStringLiteral("Alarm"));
  EXPECT_EQ(Str(CellOf(sheet, 8, 0), "font"), QStringLiteral("FFFF0000"));
  EXPECT_EQ(Str(CellOf(sheet, 8, 1), "value"), QStringLiteral("0123"));  // a code, no number
  EXPECT_EQ(Str(CellOf(sheet, 9, 1), "value"), QStringLiteral("x"));
  EXPECT_TRUE(CellOf(sheet, 9, 2).isEmpty());
}

TEST(ExportToExcel, NameValueUnitLinesAndDatabaseVersion) {
  test::TTempDir dir;
  const QString file = dir.File(QStringLiteral("info.xlsx"));
  TExportToExcel e;
  StandardSetUp(e, file);
  e.FDBVersion = QStringLiteral("2024.3");
  e.AddNameValueUnit(QStringLiteral("Refrigerant R449A"), QString(), QString());
  e.AddNameValueUnit(QStringLiteral("Critical temperature"), QStringLiteral("81.5"), QStringLiteral("\xC2\xB0" "C"));
  int afterExport = 0;
  e.FOnAfterExport = [&] { ++afterExport; };
  // An empty title names the sheet Table.
  ASSERT_FALSE(e.ExportToExcel({}, {Grid()}).isEmpty());
  EXPECT_EQ(afterExport, 1);
  EXPECT_TRUE(e.FInfoLines.isEmpty());  // cleared after every export

  const QJsonObject sheet = SheetOf(ReadBook(file), QStringLiteral("Table"));
  // The database version follows the program version after a bar.
  EXPECT_EQ(Str(CellOf(sheet, 0, 1), "value"), QStringLiteral("Version 1.4.2 | 2024.3"));
  // With two info lines, the second band moves from row 3 to row 6: the lines take rows 3 and 4,
  // and row 5 stays blank.
  EXPECT_EQ(Str(CellOf(sheet, 2, 0), "fill"), QStringLiteral("FF869098"));
  EXPECT_EQ(Str(CellOf(sheet, 3, 0), "value"), QStringLiteral("Refrigerant R449A"));
  // A line without value and unit is a bold heading; a line with a value is not bold, and its
  // number is right-aligned.
  EXPECT_TRUE(CellOf(sheet, 3, 0).value(QStringLiteral("bold")).toBool());
  EXPECT_FALSE(CellOf(sheet, 4, 0).value(QStringLiteral("bold")).toBool());
  EXPECT_EQ(CellOf(sheet, 4, 1).value(QStringLiteral("value")).toDouble(), 81.5);
  EXPECT_EQ(Str(CellOf(sheet, 4, 1), "align"), QStringLiteral("right"));
  EXPECT_TRUE(CellOf(sheet, 5, 0).isEmpty());  // the blank row after the lines
  EXPECT_EQ(Str(CellOf(sheet, 6, 0), "fill"), QStringLiteral("FF869098"));
  EXPECT_EQ(Str(CellOf(sheet, 7, 0), "value"), QStringLiteral("Name"));
}

// Answering No on an existing workbook adds a sheet; every part of the other sheets
// (sheet XML, shared strings, drawings, images, theme) keeps its bytes, and openpyxl
// reads their cells, styles and images as before.
TEST(ExportToExcel, AnsweringNoAddsASheetAndKeepsTheOthers) {
  // Runs once on a workbook written by this exporter and once on a fixture from another program,
  // whose parts this writer did not make.
  for (const bool foreign : {false, true}) {
    SCOPED_TRACE(foreign ? "fixture workbook of another program" : "workbook of ours");
    test::TTempDir dir;
    const QString file = dir.File(QStringLiteral("book.xlsx"));
    if (foreign) {
      ASSERT_TRUE(QFile::copy(SourceDir() + QStringLiteral("/tests/tools/fixtures/foreign_workbook.xlsx"), file));
    } else {
      TExportToExcel first;
      StandardSetUp(first, file);
      ASSERT_FALSE(first.ExportToExcel(QStringLiteral("Table"), {Grid()}).isEmpty());
    }
    const QJsonObject before = ReadBook(file);
    ASSERT_FALSE(before.isEmpty());

    TExportToExcel e;
    StandardSetUp(e, file);
    QString asked;
    e.OnAskExists = [&](const QString& q) {
      asked = q;
      return TExistsAnswer::eaNo;
    };
    TCellTable withImage = ThreeColumnGrid();
    // An image in a cell, so the added sheet brings a drawing and an image part of its own.
    withImage.Cell(1, 2).Image = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAABAAAAAMCAIAAADkharWAAAAF0lEQVR4nGM8oaHBQApgIkn1qIYRpAEAn4oBMOU3wBAAAAAASUVORK5CYII=");
    // Without FExportImages, the cell image is not written.
    e.FExportImages = true;
    ASSERT_EQ(e.ExportToExcel(QStringLiteral("Table"), {Grid(withImage)}), file);
    EXPECT_EQ(asked, QStringLiteral("File already exists.\r\n   Press <Yes> to overwrite file.\r\n   Press <No> to add "
                                    "table to existing file in a new Sheet.\r\n   Press <Cancel> to cancel operation."));

    const QJsonObject after = ReadBook(file);
    const QStringList names = SheetNamesOf(before);
    // The new sheet goes last. Its name gets " (2)" only when Table is already taken, as it is
    // after our own first export.
    EXPECT_EQ(SheetNamesOf(after), names + QStringList{foreign ? QStringLiteral("Table") : QStringLiteral("Table (2)")});
    // The existing sheets must read back with identical cells, styles and images.
    for (const QString& name : names) EXPECT_EQ(SheetOf(after, name), SheetOf(before, name)) << name.toStdString();

    const QJsonObject partsBefore = before.value(QStringLiteral("parts")).toObject();
    const QJsonObject partsAfter = after.value(QStringLiteral("parts")).toObject();
    // Adding a sheet has to list it in the content types, the workbook and its relations, and may
    // add styles. Only these four parts may change, and every other part present before must read
    // back the same.
    const QStringList rewritten = {QStringLiteral("[Content_Types].xml"), QStringLiteral("xl/workbook.xml"),
                                   QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/styles.xml")};
    for (auto it = partsBefore.begin(); it != partsBefore.end(); ++it) {
      if (rewritten.contains(it.key())) continue;
      EXPECT_EQ(partsAfter.value(it.key()), it.value()) << it.key().toStdString();
    }

    const QJsonObject added = SheetOf(after, SheetNamesOf(after).last());
    EXPECT_EQ(Str(CellOf(added, 0, 0), "value"), QStringLiteral("Kelvanto"));
    // Row 3, column 6 of the added sheet lies in the second band, which spans seven columns.
    EXPECT_EQ(Str(CellOf(added, 3, 6), "fill"), QStringLiteral("FF869098"));
    EXPECT_EQ(Str(CellOf(added, 6, 1), "value"), QStringLiteral("10:30"));
    EXPECT_EQ(Str(CellOf(added, 6, 1), "type"), QStringLiteral("s"));
    EXPECT_EQ(Str(CellOf(added, 8, 0), "font"), QStringLiteral("FFFF0000"));
    EXPECT_EQ(added.value(QStringLiteral("images")).toInt(), 1);
  }
}

TEST(ExportToExcel, ExistingFileAnswersAndSilentMode) {
  struct TCase {
    const char* Name;
    bool Silent;
    TExistsAnswer Answer;
    // In the table below, 0 in Sheets means the file's digest must stay the same. Silent mode adds
    // a sheet without calling OnAskExists, even though its answer would be Cancel.
    int Sheets;  // afterwards; 0: file unchanged
    bool Asked;
  };
  const TCase cases[] = {{"yes overwrites", false, TExistsAnswer::eaYes, 1, true},
                         {"cancel writes nothing", false, TExistsAnswer::eaCancel, 0, true},
                         {"silent adds without asking", true, TExistsAnswer::eaCancel, 2, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TTempDir dir;
    const QString file = dir.File(QStringLiteral("book.xlsx"));
    TExportToExcel e;
    StandardSetUp(e, file);
    ASSERT_EQ(e.ExportToExcel(QStringLiteral("First"), {Grid()}), file);
    // The digest taken after the first export is the reference for the cancel case.
    const QByteArray digest = Digest(file);
    bool asked = false;
    int afterExport = 0;
    e.FSilentMode = c.Silent;
    e.OnAskExists = [&](const QString&) {
      asked = true;
      return c.Answer;
    };
    e.FOnAfterExport = [&] { ++afterExport; };
    const QString written = e.ExportToExcel(QStringLiteral("Second"), {Grid()});
    EXPECT_EQ(asked, c.Asked);
    EXPECT_EQ(afterExport, 1);  // also after Cancel
    if (c.Sheets == 0) {
      EXPECT_TRUE(written.isEmpty());
      EXPECT_EQ(Digest(file), digest);
    } else {
      // Yes replaces the workbook, leaving only Second. Adding keeps First and puts Second after
      // it.
      EXPECT_EQ(WorkbookSheetNames(file).size(), c.Sheets);
      EXPECT_EQ(WorkbookSheetNames(file).last(), QStringLiteral("Second"));
    }
  }
}

TEST(ExportToExcel, FileChoice) {
  test::TTempDir dir;
  TExportToExcel e;
  StandardSetUp(e, QString());
  // The default: a temporary workbook opened in the spreadsheet program.
  e.FAutoCreateExcelFile = true;
  e.FExportShowInExcel = true;
  QString opened;
  e.OnOpenFile = [&](const QString& f) { opened = f; };
  // With no FFileName and auto-create on, a temporary .xlsx is written and passed to OnOpenFile.
  const QString temp = e.ExportToExcel({}, {Grid()});
  EXPECT_EQ(opened, temp);
  EXPECT_TRUE(temp.endsWith(QLatin1String(".xlsx")));
  EXPECT_EQ(WorkbookSheetNames(temp), QStringList{QStringLiteral("Table")});
  // The temporary workbook lies outside dir, so the test removes it itself.
  QFile::remove(temp);

  // No file given: the save dialog proposes the default name made valid; cancelling it
  // writes nothing and still ends the export.
  e.FAutoCreateExcelFile = false;
  e.FDefaultFileName = QStringLiteral("Room 3: R449A/B?.xlsx");
  QString proposed;
  int afterExport = 0;
  e.FOnAfterExport = [&] { ++afterExport; };
  e.OnAskFileName = [&](const QString& p) {
    proposed = p;
    return QString();
  };
  EXPECT_TRUE(e.ExportToExcel({}, {Grid()}).isEmpty());
  // Each colon, slash and question mark becomes an underscore: "Room 3: R449A/B?.xlsx" gives "Room
  // 3_ R449A_B_.xlsx".
  EXPECT_EQ(proposed, QStringLiteral("Room 3_ R449A_B_.xlsx"));
  EXPECT_EQ(afterExport, 1);

  // Several grids go into one workbook, the spreadsheet program opening once at the end.
  e.OnAskFileName = [&](const QString&) { return dir.File(QStringLiteral("chosen")); };
  int opens = 0;
  e.OnOpenFile = [&](const QString&) { ++opens; };
  // The chosen name has no extension and gets .xlsx. The first grid has no sheet name of its own,
  // so it takes the title.
  const QString chosen = e.ExportToExcel(QStringLiteral("Valve Configuration"),
                                         {Grid(), Grid(ThreeColumnGrid(), QStringLiteral("Parameters")),
                                          Grid(ThreeColumnGrid(), QStringLiteral("IO Configuration"))});
  EXPECT_EQ(chosen, dir.File(QStringLiteral("chosen.xlsx")));
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(WorkbookSheetNames(chosen), (QStringList{QStringLiteral("Valve Configuration"), QStringLiteral("Parameters"),
                                                     QStringLiteral("IO Configuration")}));

  // A before-export event may veto the export.
  e.FOnBeforeExportProc = [](bool& allow) { allow = false; };
  afterExport = 0;
  EXPECT_TRUE(e.ExportToExcel({}, {Grid()}).isEmpty());
  // A veto also skips FOnAfterExport, unlike a cancelled save dialog.
  EXPECT_EQ(afterExport, 0);
}

TEST(ExportToExcel, LockedFileAndBrokenWorkbooksAreLeftAlone) {
  test::TTempDir dir;
  const QString file = dir.File(QStringLiteral("book.xlsx"));
  TExportToExcel e;
  StandardSetUp(e, file);
  ASSERT_FALSE(e.ExportToExcel({}, {Grid()}).isEmpty());
  const QByteArray digest = Digest(file);

  // A lock file named ".~lock.<name>#" next to the workbook marks it as open in another program.
  // Its presence alone makes the export refuse, even when the answer is Yes to overwrite.
  dir.Write(QStringLiteral(".~lock.book.xlsx#"), "someone,host,01.01.2024 10:00,");
  QString message;
  e.OnError = [&](const QString& m) { message = m; };
  e.OnAskExists = [](const QString&) { return TExistsAnswer::eaYes; };
  EXPECT_TRUE(e.ExportToExcel({}, {Grid()}).isEmpty());
  EXPECT_EQ(message, QStringLiteral("File is already in use. Close program using the file (Excel) and try exporting again."));
  EXPECT_EQ(Digest(file), digest);

  // Files that are no workbook get an error, and keep their bytes.
  const QString notZip = dir.Write(QStringLiteral("notes.xlsx"), "just some text");
  const QString noWorkbook = dir.File(QStringLiteral("other.xlsx"));
  {
    QProcess zip;
    // Python's zipfile writes a valid zip that holds no workbook part.
    zip.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral("-c"), QStringLiteral("import zipfile,sys; zipfile.ZipFile(sys.argv[1],'w').writestr("
                                                    "'readme.txt','hello')"),
               noWorkbook});
    ASSERT_TRUE(zip.waitForFinished(30000));
  }
  for (const QString& bad : {notZip, noWorkbook}) {
    const QByteArray badDigest = Digest(bad);
    ASSERT_FALSE(badDigest.isEmpty());
    QString error;
    // Calls the function that adds a sheet to an existing file directly.
    EXPECT_FALSE(AddSheetToWorkbook(bad, QStringLiteral("Table"), ThreeColumnGrid(), &error));
    EXPECT_TRUE(error.contains(QLatin1String("no workbook"))) << error.toStdString();
    EXPECT_EQ(Digest(bad), badDigest);
  }
  // Four files remain: book.xlsx, the lock file, notes.xlsx and other.xlsx. A temporary file left
  // by a failed write would raise the count; QDir::Hidden makes the lock file count.
  EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden).size(), 4);  // no temporary files left
}

TEST(ExportToExcel, SheetNamesAndCellTexts) {
  // Brackets, colons and slashes each become an underscore. A name already taken, whatever its
  // case, gets the next free number: here (3), because "TABLE (2)" is taken.
  EXPECT_EQ(ValidSheetName(QStringLiteral("IO [1]: a/b")), QStringLiteral("IO _1__ a_b"));
  EXPECT_EQ(ValidSheetName(QStringLiteral("table"), {QStringLiteral("Table"), QStringLiteral("TABLE (2)")}),
            QStringLiteral("table (3)"));
  // The result is cut to 31 characters, even when the shortened name collides with one already
  // taken.
  EXPECT_EQ(ValidSheetName(QString(60, QLatin1Char('a')), {QString(31, QLatin1Char('a'))}).size(), 31);
  quint32 color = 0;
  // A link whose target starts with the prefix becomes the rest of its target, with the outer
  // spaces trimmed. When there is no colour, color is set to kNoColor.
  EXPECT_EQ(PlainCellText(QStringLiteral("  <a href=\"https://store.kelvanto.example/p/RDC-210-11\">RDC210</a> "),
                          QStringLiteral("https://store.kelvanto.example/p/"), &color),
            QStringLiteral("RDC-210-11"));
  EXPECT_EQ(color, kNoColor);
  // Entities are decoded, and the named colour clRed becomes 0xFF0000.
  EXPECT_EQ(PlainCellText(QStringLiteral("<font color=\"clRed\">Hot &amp; dry</font>"), {}, &color),
            QStringLiteral("Hot & dry"));
  EXPECT_EQ(color, 0xFF0000u);
}

}  // namespace
}  // namespace kv
