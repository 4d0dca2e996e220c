// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "shell/open_save_handler.h"

using namespace kv;

namespace {
// The document the handler starts with: none set, an empty writable file, a file without write
// permission, or a file with a '.~lock.<name>#' file beside it.
enum class Doc { Untitled, Writable, ReadOnly, InUse };
enum class Call { CanClose, Save, New };

// One row of the decision table. The inputs are the call, the Modified flag, the document, the
// answer AskSave returns, and whether Save As picks a file. The expectations are the result, which
// callbacks ran, and Modified afterwards.
struct Case {
  const char* name;
  Call call;
  bool modified;
  Doc doc;
  TSaveAnswer answer;
  bool dialogChooses;  // the Save As dialog picks a file (else it is cancelled)
  bool result;
  bool asked;
  bool saveAsShown;
  bool saved;  // OnSaveFile ran
  bool modifiedAfter;
};
}  // namespace

// Each row gets a fresh handler and temporary folder. AskSave, ExecuteSaveDialog and OnSaveFile
// are replaced by lambdas that record that they ran.
TEST(OpenSaveHandler, SavePromptDecisions) {
  // The rows encode the rules. An unmodified document is never asked about, and Yes saves a titled
  // writable file in place but opens Save As for an untitled one. Save never asks and saves a
  // titled file even when unmodified, while read-only or locked files go to Save As. Cancel, or a
  // cancelled dialog, returns false and keeps Modified.
  const Case cases[] = {
      {"not modified: allowed without asking", Call::CanClose, false, Doc::Writable, TSaveAnswer::Cancel, false, true, false, false, false, false},
      {"Yes saves the titled file", Call::CanClose, true, Doc::Writable, TSaveAnswer::Yes, false, true, true, false, true, false},
      {"No allows, nothing saved", Call::CanClose, true, Doc::Writable, TSaveAnswer::No, false, true, true, false, false, true},
      {"Cancel refuses", Call::CanClose, true, Doc::Writable, TSaveAnswer::Cancel, true, false, true, false, false, true},
      {"Yes on untitled opens Save As", Call::CanClose, true, Doc::Untitled, TSaveAnswer::Yes, true, true, true, true, true, false},
      {"Yes on untitled, Save As cancelled", Call::CanClose, true, Doc::Untitled, TSaveAnswer::Yes, false, false, true, true, false, true},
      {"Save untitled: Save As", Call::Save, true, Doc::Untitled, TSaveAnswer::Cancel, true, true, false, true, true, false},
      {"Save untitled, cancelled: Modified kept", Call::Save, true, Doc::Untitled, TSaveAnswer::Cancel, false, false, false, true, false, true},
      {"Save read-only: Save As", Call::Save, true, Doc::ReadOnly, TSaveAnswer::Cancel, true, true, false, true, true, false},
      {"Save in use: Save As", Call::Save, true, Doc::InUse, TSaveAnswer::Cancel, true, true, false, true, true, false},
      {"Save titled: no dialog", Call::Save, false, Doc::Writable, TSaveAnswer::Cancel, false, true, false, false, true, false},
      {"New, No: untitled and unmodified", Call::New, true, Doc::Writable, TSaveAnswer::No, false, true, true, false, false, false},
      {"New, Cancel: nothing changes", Call::New, true, Doc::Writable, TSaveAnswer::Cancel, false, false, true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString file = dir.path() + "/Plant.kvset";
    const QString chosen = dir.path() + "/Chosen.kvset";
    TOpenSaveHandler h;
    h.SetDefaultExt("kvset");
    if (c.doc != Doc::Untitled) {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.close();
      // Read bits only, with no write bit for anyone, so the file is not writable.
      if (c.doc == Doc::ReadOnly) QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
      if (c.doc == Doc::InUse) {
        // The lock file is created empty; only its presence marks the document as in use.
        QFile lock(dir.path() + "/.~lock.Plant.kvset#");
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
      }
      h.SetFileName(file);
    }
    h.SetModified(c.modified);
    bool asked = false, saveAsShown = false;
    QString savedAs;
    h.AskSave = [&](const QString&) {
      asked = true;
      return c.answer;
    };
    h.ExecuteSaveDialog = [&](TFileDialogRequest& r) {
      saveAsShown = true;
      EXPECT_TRUE(r.Save);
      // An empty string is returned when the row wants the dialog cancelled.
      return c.dialogChooses ? chosen : QString();
    };
    h.OnSaveFile = [&](const QString& f) { savedAs = f; };
    const QString nameBefore = h.FileName();
    bool result = false;
    switch (c.call) {
      case Call::CanClose: result = h.CanClose(); break;
      case Call::Save: result = h.Save(); break;
      case Call::New: result = h.New(); break;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(saveAsShown, c.saveAsShown);
    // savedAs stays empty unless OnSaveFile ran, so its emptiness tells whether a save happened.
    EXPECT_EQ(!savedAs.isEmpty(), c.saved);
    EXPECT_EQ(h.Modified(), c.modifiedAfter);
    // After a save the file name follows the saved path: the chosen one when Save As was shown,
    // otherwise the original file.
    if (c.saved) EXPECT_EQ(h.FileName(), savedAs);
    if (c.saved) EXPECT_EQ(savedAs, saveAsShown ? chosen : file);
    // A successful New resets the name to the default, Untitled.kvset.
    if (c.call == Call::New && c.result) EXPECT_EQ(h.FileName(), "Untitled.kvset");
    // A refused call must leave the file name unchanged.
    if (!c.result) EXPECT_EQ(h.FileName(), nameBefore);
  }
}

TEST(OpenSaveHandler, PromptTextDefaultNameAndOpen) {
  TOpenSaveHandler h;
  int nameChanges = 0;
  h.OnFileNameChange = [&] { ++nameChanges; };
  // Before SetDefaultExt the default name has no extension. Setting the extension on an untitled
  // document renames it and fires OnFileNameChange exactly once.
  EXPECT_EQ(h.FileName(), "Untitled");
  h.SetDefaultExt("kvset");
  EXPECT_EQ(h.DefFileName(), "Untitled.kvset");
  EXPECT_EQ(h.FileName(), "Untitled.kvset");
  EXPECT_EQ(nameChanges, 1);
  EXPECT_TRUE(h.IsUntitled());

  EXPECT_EQ(h.SaveQuestionText(), "Save changes to Untitled.kvset?");
  h.SetFileName("/plants/A.kvset");
  // Both %FILENAME and %filename are replaced by the full path. With VirtualUI set, only the file
  // name part is used.
  h.CheckSaveMessage = "%FILENAME changed. Save %filename?";
  EXPECT_EQ(h.SaveQuestionText(), "/plants/A.kvset changed. Save /plants/A.kvset?");
  h.VirtualUI = true;
  EXPECT_EQ(h.SaveQuestionText(), "A.kvset changed. Save A.kvset?");
  // A titled document keeps its name when the extension changes.
  h.SetDefaultExt("xml");
  EXPECT_EQ(h.FileName(), "/plants/A.kvset");
  EXPECT_FALSE(h.IsUntitled());

  // Open: cancelled leaves everything; a choice takes the first file and the filter index.
  h.Filter = "Kelvanto file (*.kvset)|*.kvset";
  h.InitialOpenDir = "/plants";
  // The document is modified and AskSave answers No, so Open gets past the save prompt and reaches
  // the dialog.
  h.SetModified(true);
  h.AskSave = [](const QString&) { return TSaveAnswer::No; };
  QStringList opened;
  h.OnOpenFile = [&](const QStringList& f) { opened = f; };
  h.ExecuteOpenDialog = [](TFileDialogRequest& r) {
    EXPECT_EQ(r.InitialDir, "/plants");
    EXPECT_FALSE(r.Save);
    return QStringList();
  };
  // An empty list from the dialog is a cancel: Open returns false and Modified stays set.
  EXPECT_FALSE(h.Open());
  EXPECT_TRUE(h.Modified());
  // The dialog reports FilterIndex back through the request, and Open copies it to
  // OpenFilterIndex.
  h.ExecuteOpenDialog = [](TFileDialogRequest& r) {
    r.FilterIndex = 2;
    return QStringList({"/plants/B.kvset"});
  };
  // A choice is handed to OnOpenFile. Its first entry becomes the file name and Modified is
  // cleared.
  EXPECT_TRUE(h.Open());
  EXPECT_EQ(opened, QStringList({"/plants/B.kvset"}));
  EXPECT_EQ(h.FileName(), "/plants/B.kvset");
  EXPECT_EQ(h.OpenFilterIndex, 2);
  EXPECT_FALSE(h.Modified());
}

// An exception from OnSaveFile propagates out of Save, and Modified stays true because the write
// did not complete.
TEST(OpenSaveHandler, FailedWriteKeepsModified) {
  QTemporaryDir dir;
  const QString file = dir.path() + "/A.kvset";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  TOpenSaveHandler h;
  h.SetDefaultExt("kvset");
  h.SetFileName(file);
  h.SetModified(true);
  h.OnSaveFile = [](const QString&) { throw std::runtime_error("disk full"); };
  EXPECT_THROW(h.Save(), std::runtime_error);
  EXPECT_TRUE(h.Modified());
}

// Only the description of each pair is kept. A description without a parenthesised pattern gets
// its patterns appended in parentheses, with ';' turned into blanks.
TEST(OpenSaveHandler, DialogNameFilters) {
  EXPECT_EQ(DialogNameFilters("Kelvanto file (*.kvset)|*.kvset"), QStringList({"Kelvanto file (*.kvset)"}));
  EXPECT_EQ(DialogNameFilters("Kelvanto mobile files (*.kelvantomobile)|*.kelvantomobile|All files (*.*)|*.*"),
            QStringList({"Kelvanto mobile files (*.kelvantomobile)", "All files (*.*)"}));
  EXPECT_EQ(DialogNameFilters("Pictures|*.png;*.jpg"), QStringList({"Pictures (*.png *.jpg)"}));
}
