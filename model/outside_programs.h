// SPDX-License-Identifier: GPL-3.0-or-later
// Every program Kelvanto starts outside itself goes through here: the desktop's handler
// for a file or a link (a PDF, a workbook, a web page, a mailto: link), the e-mail
// program, the wiring-diagram renderer and the flashing program. A test puts its own
// TOutsidePrograms in place and sees every start without anything leaving the test.
//
// Programs always get argument lists, never a shell; callers give absolute paths of
// programs they ship themselves.
#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace kv {

// A program run to its end while the caller's window keeps its events going.
struct TOutsideRun {
  QString Program;  // absolute path
  QStringList Arguments;
  QString WorkingDir;  // empty: the current folder
  // Called with the merged standard output and error as it comes. Unset: the output is
  // dropped (DiscardOutput) or goes to this program's own terminal.
  std::function<void(const QString& text)> OnOutput;
  bool DiscardOutput = false;
  // The program is ended after this long.
  int TimeoutMs = 600000;
  // Mouse and key events wait while the program runs (the window shows a busy dialog).
  bool ExcludeUserInput = false;
};

struct TOutsideRunResult {
  enum TKind { Finished, NotStarted, Crashed, TimedOut };
  TKind Kind = NotStarted;
  int ExitCode = -1;  // of a finished program
  bool Ok() const { return Kind == Finished; }
};

class TOutsidePrograms {
 public:
  virtual ~TOutsidePrograms() = default;
  // Opens a file (file: URL) or a link with the desktop's handler; true when one started.
  virtual bool OpenUrl(const QUrl& url);
  // Starts a program and leaves it running; true when it started.
  virtual bool StartDetached(const QString& program, const QStringList& arguments);
  // Runs a program to its end (or its time limit) with the thread's events going.
  virtual TOutsideRunResult Run(const TOutsideRun& run);
};

// The programs in place: the real ones unless a test put its own.
TOutsidePrograms& OutsidePrograms();
// Puts `programs` in place (not owned, it must outlive its use); nullptr puts the real
// ones back.
void SetOutsidePrograms(TOutsidePrograms* programs);
// How the real OpenUrl reaches the desktop; the window sets QDesktopServices::openUrl.
// Unset, xdg-open is started with the URL.
void SetDesktopUrlOpener(std::function<bool(const QUrl& url)> opener);

}  // namespace kv
