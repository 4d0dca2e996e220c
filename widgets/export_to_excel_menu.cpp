// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/export_to_excel_menu.h"
#include "model/outside_programs.h"
#include "model/translate_qt.h"

#include "widgets/grid_roles.h"
#include "widgets/visual_style.h"

#include "base/translate.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QBrush>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFont>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QTableView>
#include <QUrl>

namespace kv {

namespace {


// Reads a brush or colour from a role value as 0xRRGGBB with the alpha dropped, e.g. opaque red
// 0xFFFF0000 gives 0xFF0000. Anything without a valid colour gives kNoColor.
quint32 Rgb(const QVariant& v) {
  QColor c;
  // A brush is taken only when the variant really holds one; otherwise a value that converts to a
  // colour is tried.
  if (v.canConvert<QBrush>() && v.typeId() == QMetaType::QBrush)
    c = v.value<QBrush>().color();
  else if (v.canConvert<QColor>())
    c = v.value<QColor>();
  return c.isValid() ? quint32(c.rgb() & 0xFFFFFF) : kNoColor;
}

// Turns an image, pixmap or icon from the decoration role into PNG bytes in memory. Other types
// and null images give an empty array, which callers read as no image.
QByteArray Png(const QVariant& v) {
  QImage image;
  if (v.typeId() == QMetaType::QImage)
    image = v.value<QImage>();
  else if (v.typeId() == QMetaType::QPixmap)
    image = v.value<QPixmap>().toImage();
  else if (v.typeId() == QMetaType::QIcon) {
    const QIcon icon = v.value<QIcon>();
    const auto sizes = icon.availableSizes();
    // An icon with no listed sizes is drawn at 16 by 16, otherwise at its first listed size.
    image = icon.pixmap(sizes.isEmpty() ? QSize(16, 16) : sizes.first()).toImage();
  }
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Horizontal flags are tested right first, then centre, then left, so a value with several
// horizontal bits ends up right-aligned. Qt::AlignRight | Qt::AlignVCenter gives caRight, and a
// purely vertical value gives caDefault.
TCellAlign AlignOf(const QVariant& v) {
  if (!v.isValid()) return TCellAlign::caDefault;
  const int a = v.toInt();
  if (a & Qt::AlignRight) return TCellAlign::caRight;
  if (a & Qt::AlignHCenter) return TCellAlign::caCenter;
  if (a & Qt::AlignLeft) return TCellAlign::caLeft;
  return TCellAlign::caDefault;
}

// Gathers everything a workbook or HTML copy needs about one model cell by asking the model for
// each role in turn.
TExportCell CellOf(const QAbstractItemModel* m, const QModelIndex& i) {
  TExportCell cell;
  const QVariant display = m->data(i, Qt::DisplayRole);
  cell.Text = display.toString();
  // Numbers the model holds as numbers are numbers in the sheet as well.
  if (display.typeId() == QMetaType::Double || display.typeId() == QMetaType::Int ||
      display.typeId() == QMetaType::LongLong || display.typeId() == QMetaType::UInt) {
    cell.HasNumber = true;
    cell.Number = display.toDouble();
    // The number is written in the C locale with up to 15 significant digits, so it never carries
    // the user's decimal comma; 2.5 gives "2.5" and 1e20 gives "1e+20".
    cell.Text = QLocale::c().toString(cell.Number, 'g', 15);
  }
  cell.FontColor = Rgb(m->data(i, Qt::ForegroundRole));
  cell.Fill = Rgb(m->data(i, Qt::BackgroundRole));
  const QVariant font = m->data(i, Qt::FontRole);
  cell.Bold = font.isValid() && font.value<QFont>().bold();
  cell.Align = AlignOf(m->data(i, Qt::TextAlignmentRole));
  cell.Image = Png(m->data(i, Qt::DecorationRole));
  const QVariant check = m->data(i, Qt::CheckStateRole);
  // Any cell that has a check state is exported as a radio cell.
  if (check.isValid()) {
    cell.IsRadio = true;
    cell.RadioChecked = check.toInt() == Qt::Checked;
  }
  // The program's grids say which cells are radio buttons; their state is no check state.
  if (m->data(i, grCellKind).toInt() == gckRadio) {
    cell.IsRadio = true;
    cell.RadioChecked = m->data(i, grRadioChecked).toBool();
  }
  return cell;
}

// Six lower-case hex digits, zero-padded: 0xFF gives "#0000ff".
QString HtmlColor(quint32 rgb) { return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0')); }

}  // namespace

// The menu is the grid's child, so it is deleted along with the grid.
TAdvSGExportToExcelMenu::TAdvSGExportToExcelMenu(QTableView* grid, bool includeCopyTable, bool includeCopyCell)
    : QObject(grid), FGrid(grid) {
  Create(includeCopyTable, includeCopyCell);
}

TAdvSGExportToExcelMenu::TAdvSGExportToExcelMenu(QTableView* grid, bool includeCopyTable, bool includeCopyCell,
                                                 std::function<QString(const QString&)> getFileName,
                                                 std::function<void(const QString&)> showFile, bool virtualUI)
    : QObject(grid), FGrid(grid) {
  Create(includeCopyTable, includeCopyCell);
  // Set after Create, which leaves these fields alone. In the remote form no workbook is created
  // automatically, and the two hooks supply the file name and show the result.
  FExporter.FVirtualUI = virtualUI;
  FExporter.FAutoCreateExcelFile = !virtualUI;
  FExporter.FOnVirtualUIGetFileName = std::move(getFileName);
  FExporter.FOnVirtualUIShowFile = std::move(showFile);
}

void TAdvSGExportToExcelMenu::Create(bool includeCopyTable, bool includeCopyCell) {
  setObjectName(QStringLiteral("ExportToExcelMenu"));
  FMenu = new QMenu(FGrid);
  FMenu->setObjectName(QStringLiteral("ExportToExcelPopup"));
  FExportAction = FMenu->addAction(TrQ("Export to Excel..."));
  FExportAction->setObjectName(QStringLiteral("ActionExportToExcel"));
  // The export entry runs FOnPopUpExport when a caller has set one. Otherwise it exports with the
  // default sheet name and no further grids.
  connect(FExportAction, &QAction::triggered, this, [this] {
    if (FOnPopUpExport)
      FOnPopUpExport(FMenu, FExportAction);
    else
      ExportToExcel();
  });
  // The entries appear in this order: export, copy cell, then the two table copies.
  if (includeCopyCell) {
    QAction* a = FMenu->addAction(TrQ("Copy Cell"));
    a->setObjectName(QStringLiteral("ActionCopyCell"));
    connect(a, &QAction::triggered, this, &TAdvSGExportToExcelMenu::CopyCell);
  }
  if (includeCopyTable) {
    QAction* a = FMenu->addAction(TrQ("Copy Table as Text"));
    a->setObjectName(QStringLiteral("ActionCopyTableAsText"));
    connect(a, &QAction::triggered, this, &TAdvSGExportToExcelMenu::CopyTableAsText);
    a = FMenu->addAction(TrQ("Copy Table as HTML"));
    a->setObjectName(QStringLiteral("ActionCopyTableAsHTML"));
    connect(a, &QAction::triggered, this, &TAdvSGExportToExcelMenu::CopyTableAsHtml);
  }
  // Switching to a custom context menu replaces whatever menu the grid showed before with this
  // one.
  FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FGrid, &QWidget::customContextMenuRequested, this, &TAdvSGExportToExcelMenu::ShowMenu);

  // Every workbook names the program, its version and the contact address, with the fixed
  // cells in the colour of the style in use when the export starts. A caller may replace
  // any of it (ApplyStandardExportSetUp with other values, or a hook of its own).
  FExporter.FApplRegName = QStringLiteral("Kelvanto");
  FExporter.FAddLogo = false;
  // Runs at export time, not here, so an identity or style set after the menu was built is still
  // used. An empty version falls back to the application's version.
  FExporter.FOnBeforeExport = [this](bool&) {
    const TStandardExportIdentity& id = StandardExportIdentity();
    FExporter.FDisplayVersion = id.DisplayVersion.isEmpty() ? QCoreApplication::applicationVersion() : id.DisplayVersion;
    FExporter.FApplEMail = id.ContactMail;
    FExporter.FFixedCellColor = StyleFixedCellColor();
  };

  // The dialogs; tests and silent callers replace them.
  FExporter.OnAskFileName = [this](const QString& proposed) {
    return QFileDialog::getSaveFileName(FGrid, TrQ("Export to Excel"), proposed, TrQ("Excel files (*.xlsx)"));
  };
  // Escape or closing the box returns the default Cancel, which maps to eaCancel like any other
  // answer that is not Yes or No.
  FExporter.OnAskExists = [this](const QString& question) {
    switch (QMessageBox::question(FGrid, TrQ("Export to Excel"), question,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel)) {
      case QMessageBox::Yes: return TExistsAnswer::eaYes;
      case QMessageBox::No: return TExistsAnswer::eaNo;
      default: return TExistsAnswer::eaCancel;
    }
  };
  FExporter.OnError = [this](const QString& message) { QMessageBox::critical(FGrid, TrQ("Error"), message); };
  // The written file is opened through OutsidePrograms with a local file URL.
  FExporter.OnOpenFile = [](const QString& file) { OutsidePrograms().OpenUrl(QUrl::fromLocalFile(file)); };
}

void TAdvSGExportToExcelMenu::ShowMenu(const QPoint& pos) {
  // The clicked index is stored before the menu opens so that Copy Cell knows its cell. A click on
  // empty space stores an invalid index.
  FClicked = FGrid->indexAt(pos);
  // The request position is relative to the viewport, so it is mapped to global coordinates from
  // the viewport.
  FMenu->popup(FGrid->viewport()->mapToGlobal(pos));
}

// Hidden columns are left out, but every row is read. Example: a model of 5 rows by 4 columns with
// column 2 hidden, the horizontal header shown and the vertical one hidden gives a 6 by 3 table.
// Row 0 holds the header texts, and FixedRows is 1 plus the model's own fixed-row count.
TCellTable TAdvSGExportToExcelMenu::TableFromView(const QTableView* grid) {
  const QAbstractItemModel* m = grid->model();
  TCellTable t;
  if (!m) return t;
  std::vector<int> cols;
  for (int c = 0; c < m->columnCount(); ++c)
    if (!grid->isColumnHidden(c)) cols.push_back(c);
  const bool header = grid->horizontalHeader()->isVisible();
  const bool rowHeader = grid->verticalHeader()->isVisible();
  const int top = header ? 1 : 0, left = rowHeader ? 1 : 0;
  t.Resize(m->rowCount() + top, int(cols.size()) + left);
  // The program's grids keep their fixed rows and columns inside the model.
  const QModelIndex first = m->index(0, 0);
  // The fixed counts are read from cell (0,0); an empty model adds none.
  t.FixedRows = top + (first.isValid() ? m->data(first, grFixedRowCount).toInt() : 0);
  t.FixedCols = left + (first.isValid() ? m->data(first, grFixedColCount).toInt() : 0);
  for (size_t i = 0; i < cols.size(); ++i) {
    // Each visible column's pixel width, divided by 7.0, is stored in column order.
    t.ColWidths.push_back(grid->columnWidth(cols[i]) / 7.0);
    if (header) t.Cell(0, int(i) + left).Text = m->headerData(cols[i], Qt::Horizontal).toString();
  }
  // With a row header, its width goes in front so that ColWidths stays aligned with the table's
  // columns.
  if (left) t.ColWidths.insert(t.ColWidths.begin(), grid->verticalHeader()->width() / 7.0);
  // Every row, also the ones a filter or a closed group hides.
  for (int r = 0; r < m->rowCount(); ++r) {
    if (rowHeader) t.Cell(r + top, 0).Text = m->headerData(r, Qt::Vertical).toString();
    for (size_t i = 0; i < cols.size(); ++i) t.Cell(r + top, int(i) + left) = CellOf(m, m->index(r, cols[i]));
  }
  // The current row is shifted by the header row so that it names the same table row.
  if (grid->currentIndex().isValid()) t.HighlightRow = grid->currentIndex().row() + top;
  return t;
}

// The source builds its table only when the exporter calls it. Only the main grid expands its
// groups around the read; further grids are read as they are, and a deleted grid gives an empty
// table.
TExportSource TAdvSGExportToExcelMenu::SourceOf(QTableView* grid, bool main) {
  return {[this, grid, main] {
            if (!main || !grid) return grid ? TableFromView(grid) : TCellTable();
            // A persistent index follows its row while the groups expand and contract.
            const QPersistentModelIndex current(grid->currentIndex());
            if (OnExpandAllGroups) OnExpandAllGroups();
            const TCellTable table = TableFromView(grid);
            if (OnContractAllGroups) OnContractAllGroups();
            // The highlight stays on the row it was on, wherever the groups moved it.
            if (current.isValid()) grid->setCurrentIndex(current);
            return table;
          },
          QString()};
}

QString TAdvSGExportToExcelMenu::ExportToExcel(const QString& sheetName, const QList<QTableView*>& furtherGrids,
                                               const QStringList& furtherSheetNames) {
  std::vector<TExportSource> sources{SourceOf(FGrid, true)};
  for (qsizetype i = 0; i < furtherGrids.size(); ++i) {
    sources.push_back(SourceOf(furtherGrids[i], false));
    // When there are fewer sheet names than grids, QStringList::value returns an empty string for
    // the missing positions.
    sources.back().SheetName = furtherSheetNames.value(i);
  }
  // The main grid's source comes first, and further grids follow in the order given.
  return FExporter.ExportToExcel(sheetName, sources);
}

bool TAdvSGExportToExcelMenu::AddToExcel(const QString& fileName, bool overwrite, const QString& sheetName, bool show) {
  QString error;
  const bool ok = FExporter.AddToExcel(fileName, overwrite, sheetName, SourceOf(FGrid, true), show, &error);
  // A failure reaches the user through the same error hook the export uses.
  if (!ok && FExporter.OnError) FExporter.OnError(error);
  return ok;
}

QString TAdvSGExportToExcelMenu::CellClipboardText(const QModelIndex& index, bool keepTags) const {
  const QString text = index.data(Qt::DisplayRole).toString();
  // Unless tags are kept, the text is reduced by PlainCellText with the exporter's link prefix.
  return keepTags ? text : PlainCellText(text, FExporter.FStoreLinkPrefix);
}

void TAdvSGExportToExcelMenu::CopyCell() {
  // Without an earlier right-click on a cell, or on a cell with no text, the user gets the error
  // and the clipboard is left as it was.
  const QString text = FClicked.isValid() ? CellClipboardText(FClicked, false) : QString();
  if (text.isEmpty()) {
    if (FExporter.OnError) FExporter.OnError(TrQ("First right-click on cell with text you want to copy"));
    return;
  }
  QApplication::clipboard()->setText(text);
}

// Cells are separated by tabs and rows by newlines, with the header first when it is shown and a
// trailing newline. Headers "A","B" and one row 1,2 give "A\tB\n1\t2\n". Hidden columns are
// skipped in both header and rows.
QString TAdvSGExportToExcelMenu::TableAsText() const {
  const QAbstractItemModel* m = FGrid ? FGrid->model() : nullptr;
  if (!m) return {};
  QStringList lines;
  QStringList cells;
  if (FGrid->horizontalHeader()->isVisible()) {
    for (int c = 0; c < m->columnCount(); ++c)
      if (!FGrid->isColumnHidden(c)) cells << m->headerData(c, Qt::Horizontal).toString();
    lines << cells.join(QLatin1Char('\t'));
  }
  for (int r = 0; r < m->rowCount(); ++r) {
    cells.clear();
    for (int c = 0; c < m->columnCount(); ++c)
      if (!FGrid->isColumnHidden(c)) cells << CellClipboardText(m->index(r, c), FExporter.FCopyHTMLTagsToClipboard);
    lines << cells.join(QLatin1Char('\t'));
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Builds a bordered HTML table from the same cell data as the workbook: fill, alignment, font
// colour, bold and, when enabled, the image as an inline PNG.
QString TAdvSGExportToExcelMenu::TableAsHtml() const {
  const QAbstractItemModel* m = FGrid ? FGrid->model() : nullptr;
  if (!m) return {};
  QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\">");
  if (FGrid->horizontalHeader()->isVisible()) {
    html += QStringLiteral("<tr>");
    for (int c = 0; c < m->columnCount(); ++c)
      if (!FGrid->isColumnHidden(c))
        html += QStringLiteral("<th>%1</th>").arg(m->headerData(c, Qt::Horizontal).toString().toHtmlEscaped());
    html += QStringLiteral("</tr>");
  }
  for (int r = 0; r < m->rowCount(); ++r) {
    html += QStringLiteral("<tr>");
    for (int c = 0; c < m->columnCount(); ++c) {
      if (FGrid->isColumnHidden(c)) continue;
      const TExportCell cell = CellOf(m, m->index(r, c));
      QString attrs, text = PlainCellText(cell.Text, FExporter.FStoreLinkPrefix).toHtmlEscaped();
      // A radio cell shows "x" when checked and nothing otherwise, in place of its text.
      if (cell.IsRadio) text = cell.RadioChecked ? QStringLiteral("x") : QString();
      if (cell.Fill != kNoColor) attrs += QStringLiteral(" bgcolor=\"%1\"").arg(HtmlColor(cell.Fill));
      if (cell.Align == TCellAlign::caRight) attrs += QStringLiteral(" align=\"right\"");
      if (cell.Align == TCellAlign::caCenter) attrs += QStringLiteral(" align=\"center\"");
      if (cell.FontColor != kNoColor)
        text = QStringLiteral("<font color=\"%1\">%2</font>").arg(HtmlColor(cell.FontColor), text);
      // Bold is applied after the font colour, so the bold tag wraps the font tag; the image is
      // then prepended outside both.
      if (cell.Bold) text = QStringLiteral("<b>%1</b>").arg(text);
      if (FExporter.FExportImagesToHTML && !cell.Image.isEmpty())
        text.prepend(QStringLiteral("<img src=\"data:image/png;base64,%1\">").arg(QString::fromLatin1(cell.Image.toBase64())));
      html += QStringLiteral("<td%1>%2</td>").arg(attrs, text);
    }
    html += QStringLiteral("</tr>");
  }
  return html + QStringLiteral("</table>");
}

void TAdvSGExportToExcelMenu::CopyTableAsText() { QApplication::clipboard()->setText(TableAsText()); }

// Both forms are set so that targets taking only plain text still get the table. The clipboard
// takes ownership of the data object.
void TAdvSGExportToExcelMenu::CopyTableAsHtml() {
  auto* data = new QMimeData;
  data->setHtml(TableAsHtml());
  data->setText(TableAsText());
  QApplication::clipboard()->setMimeData(data);
}

void ApplyStandardExportSetUp(TAdvSGExportToExcelMenu& menu, const QString& displayVersion, const QString& supportEMail,
                              std::function<quint32()> fixedCellColor) {
  TExportToExcel& e = menu.Exporter();
  e.FApplRegName = QStringLiteral("Kelvanto");
  e.FDisplayVersion = displayVersion;
  e.FApplEMail = supportEMail;
  e.FAddLogo = false;
  e.FLogoPng.clear();
  // The lambda holds a reference to this menu's exporter and replaces the hook set in Create, so
  // the values set by SetStandardExportIdentity no longer apply to this menu.
  e.FOnBeforeExport = [&e, fixedCellColor](bool&) {
    if (fixedCellColor) e.FFixedCellColor = fixedCellColor();
  };
}

namespace {
// A function-local static, created on first use and shared by every menu.
TStandardExportIdentity& Identity() {
  static TStandardExportIdentity identity;
  return identity;
}
}  // namespace

void SetStandardExportIdentity(const TStandardExportIdentity& identity) { Identity() = identity; }
const TStandardExportIdentity& StandardExportIdentity() { return Identity(); }

// The dark or light fixed-cell colour is chosen by the style active at the moment of the call.
quint32 StyleFixedCellColor() { return TKvStyle::Instance().IsDark() ? kFixedCellColorDark : kFixedCellColorLight; }

}  // namespace kv
