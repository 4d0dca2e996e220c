// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;

namespace kv {

class TDeviceProperties;

// The "Create PDF" tool window shown while the renderer draws: "Generating PDF file..."
// and an activity indicator, no close button.
class TCreatePdfDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TCreatePdfDlg(QWidget* parent = nullptr);
  QLabel* TextLabel() const { return FText; }

 protected:
  void reject() override {}  // Escape never leaves the renderer running unseen

 private:
  QLabel* FText = nullptr;
};

// What the diagram request uses from outside; tests replace parts of it.
struct TElectricalDiagramHooks {
  // The PDF to write; "" = cancelled. Unset: a save dialog ("PDF files (*.pdf)").
  std::function<QString(QWidget* parent, const QString& proposedName)> AskFileName;
  // Where lintrace and the diagram database are; empty: beside this program.
  QString ProgramDir;
  // The renderer is ended after this long.
  int TimeoutMs = 600000;
  // Called while the "Create PDF" window is up (tests look at it then).
  std::function<void(TCreatePdfDlg* window)> OnWindowShown;
};
TElectricalDiagramHooks& ElectricalDiagramHooks();

// "Create electrical diagram...": asks for the PDF, writes the request for the device's
// I/O assignment into a private folder of this user, runs lintrace while the "Create PDF"
// window shows (frameToDisable disabled meanwhile, the window kept painted) and opens the
// PDF only when lintrace reports it written. True when a PDF was written and opened.
bool RunElectricalDiagram(QWidget* parent, TDeviceProperties* device, const QString& deviceName,
                          QWidget* frameToDisable = nullptr);

}  // namespace kv
