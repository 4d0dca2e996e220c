// SPDX-License-Identifier: GPL-3.0-or-later
// The shell's small windows offscreen: wait message and splash, the family
// chooser, the "Updates" dialog, the e-mail label and the unknown-device question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QAbstractScrollArea>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "tests/support/test_support.h"
#include "shell/ui/about_dlg.h"
#include "shell/ui/dlg_splash.h"
#include "shell/ui/link_labels.h"
#include "shell/ui/select_initial_device_dlg.h"
#include "shell/ui/update_windows.h"
#include "shell/ui/wait_message_dlg.h"
#include "shell/wait_message_state.h"

using namespace kv;

TEST(WaitMessageDlg, GoesToTheSplashWhileItExistsAndNestsByLines) {
  {
    // The splash lives only inside this block, so it is destroyed before the next ShowWaitMessage,
    // which must then open a real window.
    TDlgSplash splash("1.2.3");
    ShowWaitMessage("Loading settings");
    EXPECT_EQ(splash.Status(), "Loading settings");
    EXPECT_EQ(WaitMessageWindow(), nullptr);
    HideWaitMessage();
  }
  ShowWaitMessage("Updating to device Device 2");
  TWaitMessageDlg* w = WaitMessageWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->Line1(), "Updating to device Device 2");
  // The window must be at least as wide as the first line's label plus 24 pixels twice, so a long
  // message is not clipped.
  EXPECT_GE(w->width(), w->findChild<QLabel*>("LblMessage1")->sizeHint().width() + 2 * 24);
  ShowWaitMessage("Reading");
  EXPECT_EQ(WaitMessageWindow(), w);
  EXPECT_EQ(w->Line1(), "Updating to device Device 2");
  EXPECT_EQ(w->Line2(), "Reading");
  HideWaitMessage();
  EXPECT_EQ(WaitMessageWindow(), nullptr);
  EXPECT_FALSE(WaitMessageState().Exists());
}

TEST(SelectInitialDeviceDlg, OffersTheFamiliesAndReturnsTheChoice) {
  struct Case {
    bool with260;
    const char* click;
    TDeviceType expected;
  };
  // The last case clicks nothing and presses Escape instead; the rejected dialog must then count
  // as dtUnknown.
  const Case cases[] = {{false, "BtnQVA", dtQVA}, {false, "ImgRDC210", dtRDC210}, {true, "BtnRDC260", dtRDC260},
                        {true, nullptr, dtUnknown}};
  for (const Case& c : cases) {
    TSelectInitialDeviceDlg dlg(c.with260);
    dlg.show();
    EXPECT_EQ(dlg.findChild<QPushButton*>("BtnRDC260") != nullptr, c.with260);
    // Focus starts on the RDC210 button whether or not the third family's button exists.
    EXPECT_EQ(dlg.focusWidget(), dlg.findChild<QPushButton*>("BtnRDC210"));
    if (c.click) {
      // The lookup is by QAbstractButton, so the picture entry "ImgRDC210" is found as long as it
      // is some kind of clickable button.
      auto* b = dlg.findChild<QAbstractButton*>(c.click);
      ASSERT_NE(b, nullptr) << c.click;
      b->click();
    } else {
      QTest::keyClick(&dlg, Qt::Key_Escape);
    }
    EXPECT_FALSE(dlg.isVisible());
    // Selected() is read only for an accepted dialog. For example, Escape leaves the result
    // Rejected, which maps to dtUnknown.
    EXPECT_EQ(dlg.result() == QDialog::Accepted ? dlg.Selected() : dtUnknown, c.expected);
  }
  // Without the second controller the window is narrower.
  TSelectInitialDeviceDlg two(false), three(true);
  EXPECT_LT(two.width(), three.width());
}

TEST(AutomaticUpdatesDlg, WithoutAutomaticUpdatesOnlyTheManualGroupShows) {
  TAutomaticUpdatesDlg full(false, false, "0.1.0");
  // Built with both flags true, the automatic group is hidden; with both false, it shows.
  TAutomaticUpdatesDlg manual(true, true, "0.1.0");
  full.show();
  manual.show();
  EXPECT_EQ(full.windowTitle(), "Updates");
  EXPECT_EQ(full.findChild<QLabel*>("LblInstalledVersion")->text(), "The installed version is: 0.1.0");
  EXPECT_TRUE(full.findChild<QGroupBox*>("GBAutomaticUpdates")->isVisible());
  EXPECT_FALSE(manual.findChild<QGroupBox*>("GBAutomaticUpdates")->isVisible());
  EXPECT_TRUE(manual.findChild<QGroupBox*>("GBManualUpdates")->isVisible());
  // The hidden group reserves no space: the window gets shorter but keeps its width, and the
  // manual group takes the hidden group's y position.
  EXPECT_LT(manual.height(), full.height());
  EXPECT_EQ(manual.width(), full.width());
  // The manual group moves up into the place of the hidden one.
  EXPECT_EQ(manual.findChild<QGroupBox*>("GBManualUpdates")->y(), full.findChild<QGroupBox*>("GBAutomaticUpdates")->y());
  auto* check = full.findChild<QCheckBox*>("CBAutomaticUpdates");
  EXPECT_FALSE(full.AutomaticUpdates());
  check->click();
  EXPECT_TRUE(full.AutomaticUpdates());
}

TEST(LinkLabels, EMailLabelOpensMailtoWithSubjectAndUrlLabelItsAddress) {
  // Outside() records opened URLs instead of launching them. Clearing it first makes indexes 0 and
  // 1 belong to this test alone.
  test::Outside().Clear();
  const QList<QUrl>& opened = test::Outside().Opened;
  TpkzEMailLabel mail;
  mail.setText("support@example.com");
  mail.Subject = "RDC 210";
  mail.resize(200, 20);
  mail.show();
  QTest::mouseClick(&mail, Qt::LeftButton);
  // Released outside: nothing opens.
  QTest::mousePress(&mail, Qt::LeftButton);
  // Release at (500,500) falls outside the 200×20 label, so this press must open nothing; that is
  // why exactly two URLs are expected.
  QTest::mouseRelease(&mail, Qt::LeftButton, {}, QPoint(500, 500));
  TFrisellaURLLabel url;
  url.SetURL("https://www.example.com/kelvanto");
  // Emitting the signal directly drives the label's handler without a mouse.
  emit url.linkActivated(url.URL());
  ASSERT_EQ(opened.size(), 2);
  // The subject is appended as a mailto query; toString() shows it unencoded, space included.
  EXPECT_EQ(opened[0].toString(), "mailto:support@example.com?subject=RDC 210");
  EXPECT_EQ(opened[1].toString(), "https://www.example.com/kelvanto");
}

TEST(UnknownDeviceLoadErrorDlg, DefaultsToUnknownAndReturnsTheChosenFamily) {
  TUnknownDeviceLoadErrorDlg dlg;
  EXPECT_TRUE(dlg.findChild<QRadioButton*>("RBUnknown")->isChecked());
  EXPECT_EQ(dlg.SelectedType(), dtUnknown);
  dlg.findChild<QRadioButton*>("RBQVA")->click();
  EXPECT_EQ(dlg.SelectedType(), dtQVA);
}

// A control counts as interactive if it is a button, a plain-text edit or one of the two link
// labels. For a non-button, only accessibleName can supply the readable name.
TEST(ShellWindows, EveryInteractiveControlHasANameForTestsAndAssistiveTools) {
  std::vector<std::unique_ptr<QWidget>> windows;
  windows.emplace_back(new TAboutKelvantoDlg);
  windows.emplace_back(new TChangelogDlg);
  windows.emplace_back(new TAutomaticUpdatesDlg(true, false, "0.1.0"));
  windows.emplace_back(new TFormNewVersionNotification);
  windows.emplace_back(new TUnknownDeviceLoadErrorDlg);
  windows.emplace_back(new TSelectInitialDeviceDlg(true));
  for (const auto& w : windows) {
    for (QWidget* c : w->findChildren<QWidget*>()) {
      const bool interactive = qobject_cast<QAbstractButton*>(c) || qobject_cast<QPlainTextEdit*>(c) ||
                               qobject_cast<TpkzEMailLabel*>(c) || qobject_cast<TFrisellaURLLabel*>(c);
      if (!interactive) continue;
      const auto* b = qobject_cast<QAbstractButton*>(c);
      // The name comes from accessibleName first, then from a button's text. Any other control
      // without accessibleName gets an empty name and fails.
      const QString name = !c->accessibleName().isEmpty() ? c->accessibleName() : b ? b->text() : QString();
      EXPECT_FALSE(c->objectName().isEmpty()) << w->metaObject()->className() << " " << name.toStdString();
      EXPECT_FALSE(name.isEmpty()) << w->metaObject()->className() << " " << c->objectName().toStdString();
    }
  }
}
