// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/workbook_writer.h"
#include "model/translate_qt.h"

#include "base/atomic_file.h"
#include "base/translate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <pugixml.hpp>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>

namespace kv {

namespace {

// Used to find the prefix workbook.xml binds to this namespace, so the new sheet's id attribute
// uses that same prefix.
const char* const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kWorksheetType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";

// A null `error` means the caller does not want the text.
void SetError(QString* error, const QString& text) {
  if (error) *error = text;
}

// The format is translated first and %1 is filled afterwards, so translations can move the
// argument.
QString Msg(const char* text, const QString& arg) { return TrQ(text).arg(arg); }

// Pixel size from a PNG header, so that rows grow to their images.
bool PngSize(const QByteArray& png, int* w, int* h) {
  // Reads the IHDR width at byte 16 and height at byte 20, both big-endian, so 24 bytes are
  // needed. For example, bytes 00 00 01 00 at offset 16 give a width of 256.
  if (png.size() < 24 || !png.startsWith("\x89PNG")) return false;
  auto be = [&](int at) {
    return (quint32(quint8(png[at])) << 24) | (quint32(quint8(png[at + 1])) << 16) |
           (quint32(quint8(png[at + 2])) << 8) | quint32(quint8(png[at + 3]));
  };
  *w = int(be(16));
  *h = int(be(20));
  return true;
}

// Texts with "/" or ":" would become dates or times once the user edits them.
bool KeepAsText(const TExportCell& c) {
  // For example, "1/2" and "12:30" are written with the text format, while "42" is not.
  return c.ForcedText || c.Text.contains(QLatin1Char('/')) || c.Text.contains(QLatin1Char(':'));
}

// Uses the longest line in characters over the column, with an image counting as 6, and computes
// longest × 1.1 + 2 clamped to 8.43–80. For example, 10 characters gives 13.0, an empty column
// gives 8.43, and 100 characters gives 80.
double AutoWidth(const TCellTable& t, int col) {
  qsizetype longest = 0;
  for (int r = 0; r < t.RowCount(); ++r) {
    const TExportCell& c = t.At(r, col);
    if (!c.Image.isEmpty()) longest = std::max<qsizetype>(longest, 6);
    for (const auto& line : c.Text.split(QLatin1Char('\n'))) longest = std::max(longest, line.size());
  }
  return std::clamp(double(longest) * 1.1 + 2.0, 8.43, 80.0);
}

// One sheet through libxlsxwriter into `path` (a file libxlsxwriter creates itself).
bool WriteLxw(const QString& path, const QString& sheetName, const TCellTable& t, QString* error) {
  const QByteArray p = QFile::encodeName(path);
  // libxlsxwriter writes the file only in workbook_close, so nothing at `path` is complete before
  // then.
  lxw_workbook* wb = workbook_new(p.constData());
  if (!wb) {
    SetError(error, Msg("Cannot create the workbook %1.", path));
    return false;
  }
  const QByteArray sn = sheetName.toUtf8();
  lxw_worksheet* ws = workbook_add_worksheet(wb, sn.constData());
  if (!ws) {
    // Closing frees the workbook even though the sheet failed.
    workbook_close(wb);
    SetError(error, Msg("Invalid sheet name \"%1\".", sheetName));
    return false;
  }
  using TKey = std::tuple<bool, quint32, quint32, int, bool>;
  // Cells with the same bold, colours, alignment and text flag share one lxw_format instead of
  // adding a format per cell.
  std::map<TKey, lxw_format*> formats;
  auto formatFor = [&](const TExportCell& c) -> lxw_format* {
    const TKey key{c.Bold, c.FontColor, c.Fill, int(c.Align), KeepAsText(c)};
    // A fully default cell gets no format and uses the workbook's default style.
    if (key == TKey{false, kNoColor, kNoColor, int(TCellAlign::caDefault), false}) return nullptr;
    auto it = formats.find(key);
    if (it != formats.end()) return it->second;
    lxw_format* f = workbook_add_format(wb);
    if (c.Bold) format_set_bold(f);
    if (c.FontColor != kNoColor) format_set_font_color(f, c.FontColor);
    if (c.Fill != kNoColor) {
      format_set_pattern(f, LXW_PATTERN_SOLID);
      format_set_bg_color(f, c.Fill);
    }
    switch (c.Align) {
      case TCellAlign::caLeft: format_set_align(f, LXW_ALIGN_LEFT); break;
      case TCellAlign::caCenter: format_set_align(f, LXW_ALIGN_CENTER); break;
      case TCellAlign::caRight: format_set_align(f, LXW_ALIGN_RIGHT); break;
      case TCellAlign::caDefault: break;
    }
    if (KeepAsText(c)) format_set_num_format(f, "@");
    formats.emplace(key, f);
    return f;
  };

  for (int col = 0; col < t.ColCount(); ++col) {
    // A positive entry in ColWidths wins. A missing entry or one of 0 or less falls back to
    // AutoWidth.
    const double w = col < int(t.ColWidths.size()) && t.ColWidths[col] > 0 ? t.ColWidths[col] : AutoWidth(t, col);
    worksheet_set_column(ws, lxw_col_t(col), lxw_col_t(col), w, nullptr);
  }
  lxw_error err = LXW_NO_ERROR;
  // Stops at the first write error, which is the one reported after closing.
  for (int r = 0; r < t.RowCount() && err == LXW_NO_ERROR; ++r) {
    // A RowHeights entry, or 0 to keep the default height, is raised so that every image fits. For
    // example, a 40 px tall image gives 32 points.
    double height = r < int(t.RowHeights.size()) ? t.RowHeights[r] : 0.0;
    for (int col = 0; col < t.ColCount(); ++col) {
      int w = 0, h = 0;
      if (PngSize(t.At(r, col).Image, &w, &h)) height = std::max(height, h * 0.75 + 2.0);
    }
    if (height > 0) worksheet_set_row(ws, lxw_row_t(r), height, nullptr);
    for (int col = 0; col < t.ColCount() && err == LXW_NO_ERROR; ++col) {
      const TExportCell& c = t.At(r, col);
      lxw_format* f = formatFor(c);
      const QByteArray text = c.Text.toUtf8();
      // The order is: a link (its text as the shown string, or the URL itself when empty), then a
      // number unless text is forced, then a string. Empty cells are written blank only when they
      // have a format, so fills and text formats stay on them.
      if (!c.Link.isEmpty()) {
        const QByteArray url = c.Link.toUtf8();
        err = worksheet_write_url_opt(ws, r, col, url.constData(), f, text.isEmpty() ? nullptr : text.constData(),
                                      nullptr);
      } else if (c.HasNumber && !c.ForcedText) {
        err = worksheet_write_number(ws, r, col, c.Number, f);
      } else if (!text.isEmpty()) {
        err = worksheet_write_string(ws, r, col, text.constData(), f);
      } else if (f) {
        err = worksheet_write_blank(ws, r, col, f);
      }
      // The image is placed 1 px in from the cell's corner, after the content, and only if the
      // content was written.
      if (err == LXW_NO_ERROR && !c.Image.isEmpty()) {
        lxw_image_options opt{};
        opt.x_offset = 1;
        opt.y_offset = 1;
        err = worksheet_insert_image_buffer_opt(ws, r, col, reinterpret_cast<const unsigned char*>(c.Image.constData()),
                                                size_t(c.Image.size()), &opt);
      }
    }
  }
  // Always closed, even after an error, so the workbook is freed. A write error is reported ahead
  // of a close error.
  const lxw_error closeErr = workbook_close(wb);
  if (err == LXW_NO_ERROR) err = closeErr;
  if (err != LXW_NO_ERROR) {
    SetError(error, Msg("Cannot write the workbook: %1", QString::fromUtf8(lxw_strerror(err))));
    return false;
  }
  return true;
}

// A file name beside `target` that nobody uses, for writing and renaming over it.
QString TempBeside(const QString& target) {
  const QFileInfo fi(target);
  // A hidden name in the same folder as the target keeps the later rename within one file system.
  // Auto-remove is off, so the empty file stays as a reservation; an empty return means it could
  // not be created.
  QTemporaryFile tmp(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
  tmp.setAutoRemove(false);
  if (!tmp.open()) return {};
  return tmp.fileName();
}

bool RenameOver(const QString& from, const QString& to, QString* error) {
  // On failure the temporary file is removed, so nothing is left beside the target.
  if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
    QFile::remove(from);
    SetError(error, Msg("Cannot write %1.", to));
    return false;
  }
  return true;
}

// --- package parts ----------------------------------------------------------------

class TZipIn {
 public:
  // Only ever opened read-only, so discarding is all the cleanup needed.
  ~TZipIn() {
    if (FZip) zip_discard(FZip);
  }
  bool Open(const QString& path) {
    int err = 0;
    FZip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    return FZip != nullptr;
  }
  bool Has(const QString& name) const { return zip_name_locate(FZip, name.toUtf8().constData(), 0) >= 0; }
  QByteArray Read(const QString& name, bool* ok = nullptr) const {
    if (ok) *ok = false;
    const zip_int64_t idx = zip_name_locate(FZip, name.toUtf8().constData(), 0);
    if (idx < 0) return {};
    zip_stat_t st;
    // A part larger than 256 MiB, or one whose size cannot be read, comes back empty with `ok`
    // false.
    if (zip_stat_index(FZip, zip_uint64_t(idx), 0, &st) != 0 || st.size > 256u * 1024u * 1024u) return {};
    zip_file_t* f = zip_fopen_index(FZip, zip_uint64_t(idx), 0);
    if (!f) return {};
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t n = zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    // A short read also counts as failure and gives no partial data.
    if (n != zip_int64_t(st.size)) return {};
    if (ok) *ok = true;
    return data;
  }
  // Every entry name. TSheetMerger starts its set of used names from this.
  QSet<QString> Names() const {
    QSet<QString> names;
    const zip_int64_t n = zip_get_num_entries(FZip, 0);
    for (zip_int64_t i = 0; i < n; ++i)
      if (const char* name = zip_get_name(FZip, zip_uint64_t(i), 0)) names.insert(QString::fromUtf8(name));
    return names;
  }

 private:
  zip_t* FZip = nullptr;
};

bool ParseXml(pugi::xml_document& doc, const QByteArray& data) {
  // Empty data fails without parsing. parse_declaration keeps the XML declaration node so SaveXml
  // writes it back. parse_ws_pcdata_single keeps whitespace-only text such as a shared string " ".
  return !data.isEmpty() &&
         doc.load_buffer(data.constData(), size_t(data.size()),
                         pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single);
}

QByteArray SaveXml(const pugi::xml_document& doc) {
  struct TWriter : pugi::xml_writer {
    QByteArray Out;
    void write(const void* data, size_t size) override { Out.append(static_cast<const char*>(data), qsizetype(size)); }
  } w;
  // format_no_declaration only stops a default declaration being added, so a parsed one is still
  // written, unindented and in UTF-8.
  doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return w.Out;
}

// For example, "xl/worksheets/sheet1.xml" gives "xl/worksheets/" and "sheet1.xml". A name without
// '/' has an empty folder.
QString Folder(const QString& part) { return part.left(part.lastIndexOf(QLatin1Char('/')) + 1); }
QString FileOf(const QString& part) { return part.mid(part.lastIndexOf(QLatin1Char('/')) + 1); }
// For example, "xl/worksheets/sheet1.xml" gives "xl/worksheets/_rels/sheet1.xml.rels", and ""
// gives "_rels/.rels".
QString RelsOf(const QString& part) { return Folder(part) + QStringLiteral("_rels/") + FileOf(part) + QStringLiteral(".rels"); }

// The part a relationship of `source` points to ("" for the package root's rels).
QString Resolve(const QString& source, const QString& target) {
  // A target with a leading '/' is taken from the package root. Otherwise it is relative to the
  // source's folder, and cleanPath folds "..". For example, "../drawings/drawing1.xml" from
  // "xl/worksheets/sheet1.xml" gives "xl/drawings/drawing1.xml".
  if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
  return QDir::cleanPath(QStringLiteral("/") + Folder(source) + target).mid(1);
}

QString ReplaceFile(const QString& target, const QString& newFile) {
  // Keeps the relative folder and swaps only the file name, for example "../media/image1.png" with
  // "image3.png" gives "../media/image3.png". This works because UniqueName keeps every copy in
  // its source folder.
  return target.left(target.lastIndexOf(QLatin1Char('/')) + 1) + newFile;
}

pugi::xml_node Child(pugi::xml_node n, const char* name) { return n.child(name); }

int CountChildren(pugi::xml_node n, const char* name) {
  int count = 0;
  for (auto c = n.child(name); c; c = c.next_sibling(name)) ++count;
  return count;
}

// Everything needed to put the freshly written sheet into another package.
class TSheetMerger {
 public:
  // Out collects the new and changed parts by name; AddSheetToWorkbook writes them over the copy
  // of the target.
  TSheetMerger(const TZipIn& src, const TZipIn& dst) : FSrc(src), FDst(dst), FUsed(dst.Names()) {}

  bool Run(const QString& sheetName, QString* usedName, QString* error);
  const std::map<QString, QByteArray>& Out() const { return FOut; }

 private:
  // Every structural problem gives the same message, with `why` naming the part that failed.
  bool Fail(QString* error, const QString& why) {
    SetError(error, TrQ("The file is no workbook that a sheet can be added to: %1").arg(why));
    return false;
  }
  QString UniqueName(const QString& srcPath);
  QString CopyPart(const QString& srcPath, const QByteArray* data);
  bool MergeStyles(QString* error);
  void PrepareSheet(pugi::xml_document& sheet);

  const TZipIn& FSrc;
  const TZipIn& FDst;
  QSet<QString> FUsed;
  std::map<QString, QByteArray> FOut;
  QHash<QString, QString> FCopied;
  pugi::xml_document FSrcTypes, FDstTypes;
  std::vector<int> FXfMap;
  QString FWorkbook;  // the target's workbook part
};

// Strips trailing digits from the stem, then counts from 1 until the name is free, and reserves
// it. For example, "xl/worksheets/sheet1.xml", with sheet1 and sheet2 taken, gives
// "xl/worksheets/sheet3.xml".
QString TSheetMerger::UniqueName(const QString& srcPath) {
  const QString folder = Folder(srcPath);
  QString file = FileOf(srcPath);
  const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
  const QString ext = dot >= 0 ? file.mid(dot) : QString();
  QString stem = dot >= 0 ? file.left(dot) : file;
  while (!stem.isEmpty() && stem.back().isDigit()) stem.chop(1);
  for (int n = 1;; ++n) {
    const QString name = folder + stem + QString::number(n) + ext;
    if (!FUsed.contains(name)) {
      FUsed.insert(name);
      return name;
    }
  }
}

// Copies a part of the written sheet with everything it refers to (drawings, images)
// under names the target does not use yet, with their content types.
QString TSheetMerger::CopyPart(const QString& srcPath, const QByteArray* data) {
  // Each source part is copied once. Recording it before recursing also ends reference cycles and
  // shares one copy between several referrers.
  if (FCopied.contains(srcPath)) return FCopied.value(srcPath);
  const QString newPath = UniqueName(srcPath);
  FCopied.insert(srcPath, newPath);
  // The sheet passes its prepared XML; the parts it refers to are copied byte for byte.
  FOut[newPath] = data ? *data : FSrc.Read(srcPath);

  const QString rels = RelsOf(srcPath);
  if (FSrc.Has(rels)) {
    pugi::xml_document doc;
    ParseXml(doc, FSrc.Read(rels));
    for (auto rel : doc.child("Relationships").children("Relationship")) {
      // External targets, such as hyperlinks, are addresses and not parts, so they stay as
      // written.
      if (QString::fromUtf8(rel.attribute("TargetMode").value()) == QLatin1String("External")) continue;
      const QString target = QString::fromUtf8(rel.attribute("Target").value());
      const QString child = CopyPart(Resolve(srcPath, target), nullptr);
      // Only the file name changes, so the relative path still resolves from the copied part.
      rel.attribute("Target").set_value(ReplaceFile(target, FileOf(child)).toUtf8().constData());
    }
    FOut[RelsOf(newPath)] = SaveXml(doc);
  }

  pugi::xml_node dstTypes = FDstTypes.child("Types");
  const QByteArray srcName = (QStringLiteral("/") + srcPath).toUtf8();
  // An Override for the source part is repeated under the new name. Without one, the extension's
  // Default is added only if the target has none for it, compared without case.
  if (auto o = FSrcTypes.child("Types").find_child_by_attribute("Override", "PartName", srcName.constData())) {
    auto n = dstTypes.append_child("Override");
    n.append_attribute("PartName").set_value((QStringLiteral("/") + newPath).toUtf8().constData());
    n.append_attribute("ContentType").set_value(o.attribute("ContentType").value());
  } else {
    const QByteArray ext = QFileInfo(srcPath).suffix().toUtf8();
    bool known = false;
    for (auto d : dstTypes.children("Default"))
      if (QString::fromUtf8(d.attribute("Extension").value()).compare(QString::fromUtf8(ext), Qt::CaseInsensitive) == 0)
        known = true;
    auto d = FSrcTypes.child("Types").find_child_by_attribute("Default", "Extension", ext.constData());
    if (!known && d) dstTypes.prepend_copy(d);
  }
  return newPath;
}

// Appends the written sheet's fonts, fills, borders, number formats and cell formats to
// the target's styles and remembers where each cell format went.
bool TSheetMerger::MergeStyles(QString* error) {
  pugi::xml_document src, dst;
  if (!ParseXml(src, FSrc.Read(QStringLiteral("xl/styles.xml")))) return Fail(error, QStringLiteral("styles"));
  // The styles part of the target, found through the workbook's relationships.
  QString stylesPath;
  {
    pugi::xml_document rels;
    ParseXml(rels, FDst.Read(RelsOf(FWorkbook)));
    // The last relationship whose type ends in "/styles" gives the styles part.
    for (auto rel : rels.child("Relationships").children("Relationship"))
      if (QString::fromUtf8(rel.attribute("Type").value()).endsWith(QLatin1String("/styles")))
        stylesPath = Resolve(FWorkbook, QString::fromUtf8(rel.attribute("Target").value()));
  }
  if (stylesPath.isEmpty() || !ParseXml(dst, FDst.Read(stylesPath))) return Fail(error, QStringLiteral("styles"));
  pugi::xml_node s = src.child("styleSheet"), d = dst.child("styleSheet");
  // These four lists must exist in the target, because the copied ids are shifted into them.
  // numFmts is created when missing.
  if (!d || !Child(d, "fonts") || !Child(d, "fills") || !Child(d, "borders") || !Child(d, "cellXfs"))
    return Fail(error, QStringLiteral("styles"));

  // Returns the target's item count before appending, which becomes the shift for the source's
  // ids. For example, with 3 target fonts, source font 1 becomes font 4. The count attribute is
  // then set to the new total.
  auto appendAll = [&](const char* list, const char* item) {
    pugi::xml_node to = d.child(list);
    const int offset = CountChildren(to, item);
    for (auto n : s.child(list).children(item)) to.append_copy(n);
    to.attribute("count") ? to.attribute("count").set_value(CountChildren(to, item))
                          : to.append_attribute("count").set_value(CountChildren(to, item));
    return offset;
  };
  const int fontOffset = appendAll("fonts", "font");
  const int fillOffset = appendAll("fills", "fill");
  const int borderOffset = appendAll("borders", "border");

  // Custom number formats get fresh ids above the target's own.
  std::map<int, int> numFmtMap;
  if (s.child("numFmts")) {
    pugi::xml_node to = d.child("numFmts");
    if (!to) to = d.prepend_child("numFmts");
    // New ids start at 164, or one above the target's highest custom id if that is larger. For
    // example, a target with 164 and 165 gives the source's formats 166, 167 and so on.
    int next = 164;
    for (auto n : to.children("numFmt")) next = std::max(next, n.attribute("numFmtId").as_int() + 1);
    for (auto n : s.child("numFmts").children("numFmt")) {
      auto copy = to.append_copy(n);
      numFmtMap[n.attribute("numFmtId").as_int()] = next;
      copy.attribute("numFmtId").set_value(next++);
    }
    to.attribute("count") ? to.attribute("count").set_value(CountChildren(to, "numFmt"))
                          : to.append_attribute("count").set_value(CountChildren(to, "numFmt"));
  }

  pugi::xml_node xfs = d.child("cellXfs");
  // The copied formats follow the target's own. FXfMap[i] is the new index of source format i; for
  // example, with 5 target formats, source format 0 becomes 5.
  int index = CountChildren(xfs, "xf");
  for (auto xf : s.child("cellXfs").children("xf")) {
    auto copy = xfs.append_copy(xf);
    auto shift = [&](const char* attr, int offset) {
      if (auto a = copy.attribute(attr)) a.set_value(a.as_int() + offset);
    };
    shift("fontId", fontOffset);
    shift("fillId", fillOffset);
    shift("borderId", borderOffset);
    // Ids missing from the map, such as built-in formats, are kept unchanged.
    if (auto a = copy.attribute("numFmtId"); a && numFmtMap.count(a.as_int())) a.set_value(numFmtMap[a.as_int()]);
    // The source's cell style records are not copied, so each copied format points at the target's
    // first one.
    if (auto a = copy.attribute("xfId")) a.set_value(0);
    FXfMap.push_back(index++);
  }
  xfs.attribute("count") ? xfs.attribute("count").set_value(index) : xfs.append_attribute("count").set_value(index);
  FOut[stylesPath] = SaveXml(dst);
  return true;
}

// Shared strings become inline strings (the target keeps its own string table as it
// is), cell formats point into the merged styles, and only the target's own selected
// sheet stays selected.
void TSheetMerger::PrepareSheet(pugi::xml_document& sheet) {
  pugi::xml_document sst;
  // Without a readable shared string table, every shared-string cell becomes an empty inline
  // string.
  std::vector<pugi::xml_node> strings;
  if (ParseXml(sst, FSrc.Read(QStringLiteral("xl/sharedStrings.xml"))))
    for (auto si : sst.child("sst").children("si")) strings.push_back(si);
  auto mapXf = [&](pugi::xml_attribute a) {
    // Indexes outside the copied formats are left as they are.
    if (a && a.as_int() >= 0 && a.as_int() < int(FXfMap.size())) a.set_value(FXfMap[a.as_int()]);
  };
  pugi::xml_node ws = sheet.child("worksheet");
  for (auto view : ws.child("sheetViews").children("sheetView")) view.remove_attribute("tabSelected");
  for (auto col : ws.child("cols").children("col")) mapXf(col.attribute("style"));
  for (auto row : ws.child("sheetData").children("row")) {
    mapXf(row.attribute("s"));
    for (auto c : row.children("c")) {
      mapXf(c.attribute("s"));
      if (QString::fromUtf8(c.attribute("t").value()) != QLatin1String("s")) continue;
      // A missing or non-numeric value gives -1. That index, or any out of range, leaves the
      // inline string empty.
      const int i = c.child("v").text().as_int(-1);
      c.remove_child("v");
      c.attribute("t").set_value("inlineStr");
      auto is = c.append_child("is");
      if (i >= 0 && i < int(strings.size()))
        for (auto part : strings[size_t(i)].children()) is.append_copy(part);
    }
  }
}

}  // namespace

QString ValidSheetName(const QString& wanted, const QStringList& taken) {
  QString name = wanted.trimmed();
  static const QRegularExpression bad(QStringLiteral("[\\[\\]:*?/\\\\]"));
  name.replace(bad, QStringLiteral("_"));
  if (name.startsWith(QLatin1Char('\''))) name[0] = QLatin1Char('_');
  if (name.isEmpty()) name = QStringLiteral("Sheet");
  name = name.left(31);
  auto isTaken = [&](const QString& n) {
    return std::any_of(taken.begin(), taken.end(), [&](const QString& t) { return t.compare(n, Qt::CaseInsensitive) == 0; });
  };
  QString candidate = name;
  // Names taken without regard to case get " (2)", " (3)" and so on, with the base shortened so
  // the total stays within 31 characters. For example, "Data" with "data" taken gives "Data (2)".
  for (int n = 2; isTaken(candidate); ++n) {
    const QString suffix = QStringLiteral(" (%1)").arg(n);
    candidate = name.left(31 - suffix.size()) + suffix;
  }
  return candidate;
}

// The whole file is written under a temporary name and renamed over `fileName` only when complete,
// so an existing workbook is replaced, not extended. It is refused with CheckRegularOrMissing's
// reason when that check fails.
bool WriteWorkbook(const QString& fileName, const QString& sheetName, const TCellTable& table, QString* error) {
  std::string why;
  if (!CheckRegularOrMissing(QFile::encodeName(fileName).toStdString(), &why)) {
    SetError(error, QString::fromStdString(why));
    return false;
  }
  const QString tmp = TempBeside(fileName);
  if (tmp.isEmpty()) {
    SetError(error, Msg("Cannot write %1.", fileName));
    return false;
  }
  // A new workbook has no other sheets, so only the character and length rules apply.
  if (!WriteLxw(tmp, ValidSheetName(sheetName), table, error)) {
    QFile::remove(tmp);
    return false;
  }
  return RenameOver(tmp, fileName, error);
}

// The workbook part of a package, from its root relationships.
static QString WorkbookPart(const TZipIn& zip) {
  // The workbook is the target of the root relationship of type officeDocument. Without one, the
  // result is empty.
  pugi::xml_document rels;
  if (!ParseXml(rels, zip.Read(QStringLiteral("_rels/.rels")))) return {};
  for (auto rel : rels.child("Relationships").children("Relationship"))
    if (QString::fromUtf8(rel.attribute("Type").value()).endsWith(QLatin1String("/officeDocument")))
      return Resolve(QString(), QString::fromUtf8(rel.attribute("Target").value()));
  return {};
}

static QStringList SheetNames(const pugi::xml_document& wb) {
  QStringList names;
  for (auto sh : wb.child("workbook").child("sheets").children("sheet")) names << QString::fromUtf8(sh.attribute("name").value());
  return names;
}

// The steps run in order: FWorkbook must be known before MergeStyles, content types before
// CopyPart appends to them, and FXfMap before PrepareSheet. The written workbook holds one sheet,
// so its part is sheet1.xml.
bool TSheetMerger::Run(const QString& sheetName, QString* usedName, QString* error) {
  FWorkbook = WorkbookPart(FDst);
  pugi::xml_document wb, wbRels;
  if (FWorkbook.isEmpty() || !ParseXml(wb, FDst.Read(FWorkbook)) || !wb.child("workbook").child("sheets"))
    return Fail(error, QStringLiteral("workbook"));
  if (!ParseXml(wbRels, FDst.Read(RelsOf(FWorkbook))) || !wbRels.child("Relationships"))
    return Fail(error, QStringLiteral("relationships"));
  if (!ParseXml(FDstTypes, FDst.Read(QStringLiteral("[Content_Types].xml"))) || !FDstTypes.child("Types") ||
      !ParseXml(FSrcTypes, FSrc.Read(QStringLiteral("[Content_Types].xml"))))
    return Fail(error, QStringLiteral("content types"));
  if (!MergeStyles(error)) return false;

  pugi::xml_document sheet;
  const QString srcSheet = QStringLiteral("xl/worksheets/sheet1.xml");
  if (!ParseXml(sheet, FSrc.Read(srcSheet))) return Fail(error, QStringLiteral("sheet"));
  PrepareSheet(sheet);
  const QByteArray sheetXml = SaveXml(sheet);
  const QString newSheet = CopyPart(srcSheet, &sheetXml);

  // The relationship from the workbook to the new sheet.
  pugi::xml_node relsRoot = wbRels.child("Relationships");
  QSet<QString> ids;
  for (auto rel : relsRoot.children("Relationship")) ids.insert(QString::fromUtf8(rel.attribute("Id").value()));
  QString rId;
  // Starts at the count plus one and moves up until free. For example, rId1, rId2 and rId5 give
  // rId4 at once.
  for (int n = ids.size() + 1; rId.isEmpty() || ids.contains(rId); ++n) rId = QStringLiteral("rId%1").arg(n);
  auto rel = relsRoot.append_child("Relationship");
  rel.append_attribute("Id").set_value(rId.toUtf8().constData());
  rel.append_attribute("Type").set_value(kWorksheetType);
  // Relative to the workbook's folder when under it, otherwise from the root. For example,
  // "xl/worksheets/sheet3.xml" beside "xl/workbook.xml" gives "worksheets/sheet3.xml".
  const QString target = newSheet.startsWith(Folder(FWorkbook)) ? newSheet.mid(Folder(FWorkbook).size())
                                                                 : QStringLiteral("/") + newSheet;
  rel.append_attribute("Target").set_value(target.toUtf8().constData());
  FOut[RelsOf(FWorkbook)] = SaveXml(wbRels);

  // The sheet entry, with the prefix the workbook uses for relationship ids.
  pugi::xml_node root = wb.child("workbook");
  QByteArray prefix;
  // Any prefix bound to the relationship namespace is used. Without one, "kvr" is declared on the
  // root.
  for (auto a : root.attributes())
    if (QByteArray(a.name()).startsWith("xmlns:") && QByteArray(a.value()) == kRelNs) prefix = QByteArray(a.name()).mid(6);
  if (prefix.isEmpty()) {
    prefix = "kvr";
    root.append_attribute("xmlns:kvr").set_value(kRelNs);
  }
  const QStringList taken = SheetNames(wb);
  const QString name = ValidSheetName(sheetName, taken);
  unsigned maxId = 0;
  for (auto sh : root.child("sheets").children("sheet")) maxId = std::max(maxId, sh.attribute("sheetId").as_uint());
  auto sh = root.child("sheets").append_child("sheet");
  sh.append_attribute("name").set_value(name.toUtf8().constData());
  // The new sheetId is one above the highest in use, for example 4 when the sheets hold 1, 2 and
  // 3.
  sh.append_attribute("sheetId").set_value(maxId + 1);
  sh.append_attribute((prefix + ":id").constData()).set_value(rId.toUtf8().constData());
  FOut[FWorkbook] = SaveXml(wb);
  FOut[QStringLiteral("[Content_Types].xml")] = SaveXml(FDstTypes);
  if (usedName) *usedName = name;
  return true;
}

bool AddSheetToWorkbook(const QString& fileName, const QString& sheetName, const TCellTable& table, QString* error,
                        QString* usedSheetName) {
  std::string why;
  if (!CheckRegularOrMissing(QFile::encodeName(fileName).toStdString(), &why) || !QFileInfo::exists(fileName)) {
    // An existing file that fails the check gives its reason; a missing file gives the "does not
    // exist" message.
    SetError(error, why.empty() ? Msg("The file %1 does not exist.", fileName) : QString::fromStdString(why));
    return false;
  }
  TZipIn dst;
  if (!dst.Open(fileName)) {
    SetError(error, TrQ("The file is no workbook that a sheet can be added to: %1").arg(fileName));
    return false;
  }
  QTemporaryDir dir;
  const QString fresh = dir.filePath(QStringLiteral("sheet.xlsx"));
  if (!dir.isValid() || !WriteLxw(fresh, QStringLiteral("Sheet1"), table, error)) return false;
  TZipIn src;
  if (!src.Open(fresh)) {
    SetError(error, Msg("Cannot write the workbook: %1", fresh));
    return false;
  }
  TSheetMerger merger(src, dst);
  if (!merger.Run(sheetName, usedSheetName, error)) return false;

  // The unchanged parts are carried over as they are; libzip copies their compressed
  // bytes. The result replaces the workbook only once it is complete.
  const QString tmp = TempBeside(fileName);
  QFile in(fileName), out(tmp);
  // The copy counts only if every byte was written and flushed. Otherwise the partial temporary
  // file is removed.
  if (tmp.isEmpty() || !in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(in.readAll()) != in.size() || !out.flush()) {
    if (!tmp.isEmpty()) QFile::remove(tmp);
    SetError(error, Msg("Cannot write %1.", fileName));
    return false;
  }
  out.close();
  int zerr = 0;
  zip_t* z = zip_open(QFile::encodeName(tmp).constData(), 0, &zerr);
  bool ok = z != nullptr;
  for (auto it = merger.Out().begin(); ok && it != merger.Out().end(); ++it) {
    // With freep 0, libzip reads the buffer at zip_close, so merger.Out() must stay alive until
    // then, which it does here.
    zip_source_t* s = zip_source_buffer(z, it->second.constData(), zip_uint64_t(it->second.size()), 0);
    // ZIP_FL_OVERWRITE replaces an entry of the same name, such as the styles or the workbook, in
    // the copied archive.
    ok = s && zip_file_add(z, it->first.toUtf8().constData(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) >= 0;
    // After a successful add the archive owns the source; only a failed add leaves it for the
    // caller to free.
    if (s && !ok) zip_source_free(s);
  }
  if (z && ok) {
    ok = zip_close(z) == 0;
    // zip_close writes the archive. If it fails, discarding releases it and the temporary file is
    // removed below.
    if (!ok) zip_discard(z);
  } else if (z) {
    zip_discard(z);
  }
  if (!ok) {
    QFile::remove(tmp);
    SetError(error, Msg("Cannot write %1.", fileName));
    return false;
  }
  return RenameOver(tmp, fileName, error);
}

// Returns the names in workbook order. A file that is not a zip, or has no workbook part, gives an
// empty list and the error.
QStringList WorkbookSheetNames(const QString& fileName, QString* error) {
  TZipIn zip;
  pugi::xml_document wb;
  const QString part = zip.Open(fileName) ? WorkbookPart(zip) : QString();
  if (part.isEmpty() || !ParseXml(wb, zip.Read(part))) {
    SetError(error, TrQ("The file is no workbook that a sheet can be added to: %1").arg(fileName));
    return {};
  }
  return SheetNames(wb);
}

}  // namespace kv
