// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/numerical_input.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QSignalSpy>

#include "tests/widgets/numerical_input_test.h"
#include "units/unit_controller.h"
#include "widgets/labeled_numerical_input.h"

namespace kv {
namespace {

using test::Settle;
using test::TypeAndLeave;

// A temperature field of a device page: −50 … 50 °C in a group box whose caption marks
// the focus, next to a temperature difference.
struct TemperatureField : testing::Test {
  TUnitController controller;
  test::TFocusWindow w;
  QGroupBox* group = new QGroupBox(QStringLiteral("Evaporator"), &w.Window);
  QLabel* caption = new QLabel(QStringLiteral("Setpoint"), group);
  TLabeledNumericalInput* field = new TLabeledNumericalInput(group);
  std::vector<QString> messages;
  QSignalSpy exits{field, &TNumericalInput::exited};

  void SetUp() override {
    group->setGeometry(0, 0, 200, 120);
    caption->move(8, 30);
    field->setObjectName(QStringLiteral("EdtSetpoint"));
    field->move(80, 30);
    field->SetUnitController(&controller);
    field->SetUnitFamily(ufTemperature);
    field->SetMin(-50);
    field->SetMax(50);
    field->SetValue(20);
    field->SetFocusedControl(group);
    field->OnMessage = [this](const QString& m) { messages.push_back(m); };
    w.Show();
  }
};

TEST_F(TemperatureField, OutOfRangeIsPulledInsideSilentlyWithTheExitEvent) {
  EXPECT_EQ(field->text(), "20.0");
  EXPECT_EQ(field->EditLabel()->text(), "°C");
  TypeAndLeave(field, "80");
  EXPECT_EQ(field->text(), "49.9");
  EXPECT_NEAR(field->Value(), 49.9, 1e-9);
  EXPECT_EQ(exits.count(), 1);
  TypeAndLeave(field, "-80");
  EXPECT_EQ(field->text(), "-49.9");
  EXPECT_EQ(exits.count(), 2);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(w.Other->hasFocus());
  // In and out again without a change: no exit event.
  TypeAndLeave(field, "");
  EXPECT_EQ(exits.count(), 2);
  TypeAndLeave(field, "-49.9");
  EXPECT_EQ(exits.count(), 2);
}

TEST_F(TemperatureField, MessageKeepsTheFocusWithThePulledValueSelected) {
  field->SetValidate(vaMessage);
  TypeAndLeave(field, "-80");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Value = -80.0 °C\r\nValue must be between -50.0 °C and 50.0 °C");
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(field->text(), "-49.9");
  EXPECT_EQ(field->selectedText(), "-49.9");
  EXPECT_TRUE(group->font().bold());
  EXPECT_EQ(exits.count(), 0);
  // The value it had on entry still counts: leaving now is a change.
  QTest::keyClick(field, Qt::Key_Tab);
  Settle();
  EXPECT_EQ(exits.count(), 1);
  EXPECT_TRUE(w.Other->hasFocus());
  // Text that is no number is named and kept for correcting.
  TypeAndLeave(field, "1-2");
  EXPECT_EQ(messages.back(), "1-2 is not a valid numeric input");
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(field->text(), "1-2");
  EXPECT_NEAR(field->Value(), -49.9, 1e-9);
}

// Without a page handler the message is an error box on the desktop.
TEST_F(TemperatureField, WithoutAHandlerTheMessageIsAnErrorBox) {
  field->OnMessage = nullptr;
  field->SetValidate(vaMessage);
  QString shown;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  std::function<void()> answer = [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return QTimer::singleShot(10, answer);
    shown = box->text();
    icon = box->icon();
    box->accept();
  };
  QTimer::singleShot(10, answer);
  TypeAndLeave(field, "99");
  // The window manager gives the window its activation back once the box is gone; the
  // offscreen platform has none, so the test does.
  w.Show();
  Settle();
  EXPECT_EQ(shown, "Value = 99.0 °C\r\nValue must be between -50.0 °C and 50.0 °C");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(field->text(), "49.9");
}

TEST_F(TemperatureField, CaptionOfTheGroupIsBoldWhileTheFieldHasFocus) {
  field->setFocus(Qt::TabFocusReason);
  Settle();
  EXPECT_TRUE(group->font().bold());
  EXPECT_FALSE(caption->font().bold());
  EXPECT_EQ(field->selectedText(), "20.0");  // the whole text, ready to be replaced
  QTest::keyClick(field, Qt::Key_Tab);
  Settle();
  EXPECT_FALSE(group->font().bold());
}

TEST_F(TemperatureField, PageMayRefuseAValue) {
  field->OnValidate = [](TNumericalInput*, double v, bool& ok) { ok = ok && v > 15; };
  TypeAndLeave(field, "10");
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(exits.count(), 0);
  EXPECT_NEAR(field->ValueInSI(), 293.15, 1e-9);
  QTest::keyClicks(field, "30");
  QTest::keyClick(field, Qt::Key_Tab);
  Settle();
  EXPECT_EQ(exits.count(), 1);
  EXPECT_EQ(field->text(), "30.0");
}

TEST_F(TemperatureField, FahrenheitReformatsEveryTemperatureField) {
  TLabeledNumericalInput diff(group);
  diff.SetUnitController(&controller);
  diff.SetUnitFamily(ufTemperatureDifference);
  diff.SetValueInSI(5);
  EXPECT_EQ(diff.text(), "5.0");
  EXPECT_EQ(diff.EditLabel()->text(), "K");
  SetTemperatureUnit(controller, false);
  EXPECT_EQ(field->text(), "68.0");
  EXPECT_EQ(field->EditLabel()->text(), "°F");
  EXPECT_EQ(diff.text(), "9.0");
  EXPECT_NEAR(field->ValueInSI(), 293.15, 1e-9);
  EXPECT_EQ(diff.ValueInSI(), 5);
  // Typed values are now Fahrenheit.
  TypeAndLeave(field, "32");
  EXPECT_NEAR(field->ValueInSI(), 273.15, 1e-9);
  SetTemperatureUnit(controller, true);
  EXPECT_EQ(field->text(), "0.0");
}

TEST(NumericalInput, DefaultsOfANewField) {
  TNumericalInput f;
  EXPECT_EQ(f.width(), 56);
  EXPECT_EQ(f.text(), "0");
  EXPECT_EQ(f.maxLength(), 12);
  EXPECT_EQ(f.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(f.Validate(), vaSilent);
  EXPECT_EQ(f.placeholderText(), "Default");
}

// A cleared field without validation has no value: empty, with the hint as placeholder,
// and the hint as text while it is disabled.
TEST(NumericalInput, ClearedFieldShowsTheDefaultHint) {
  test::TFocusWindow w;
  auto* f = new TNumericalInput(&w.Window);
  f->SetValidate(vaNone);
  f->SetValue(7);
  QSignalSpy exits(f, &TNumericalInput::exited);
  w.Show();
  f->setFocus(Qt::TabFocusReason);
  Settle();
  QTest::keyClick(f, Qt::Key_Backspace);
  QTest::keyClick(f, Qt::Key_Tab);
  Settle();
  EXPECT_EQ(f->text(), "");
  EXPECT_EQ(f->placeholderText(), "Default");
  EXPECT_EQ(f->ValueInSI(), f->DefaultValueInSI());
  EXPECT_EQ(exits.count(), 0);
  f->setEnabled(false);
  EXPECT_EQ(f->text(), "Default");
  f->setEnabled(true);
  EXPECT_EQ(f->text(), "");
  // A default limit below the no-value marker names the default value instead.
  f->SetDefaultValueInSI(-1);
  f->SetDefaultLimit(-2);
  EXPECT_EQ(f->placeholderText(), "-1");
}

// Keys as the user types them, under a locale whose decimal separator is the comma.
TEST(NumericalInput, KeyFilterUnderACommaLocale) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  struct Case {
    TDataType Type;
    const char* Keys;
    const char* Shown;
  } cases[] = {
      {dtDouble, "1.5", "1,5"},   // "." becomes the separator
      {dtDouble, "2,25", "2,25"},
      {dtDouble, "1e3x", "1e3"},  // an exponent is fine, letters are not
      {dtInteger, "1e2", "12"},   // no exponent in an integer field
      {dtInteger, "-4a5", "-45"},
  };
  for (const Case& c : cases) {
    TNumericalInput f;
    f.SetDataType(c.Type);
    f.clear();
    QTest::keyClicks(&f, QString::fromLatin1(c.Keys));
    EXPECT_EQ(f.text(), QString::fromLatin1(c.Shown)) << c.Keys;
  }
  TNumericalInput f;
  f.SetValue(2.5);
  EXPECT_EQ(f.text(), "2,5");
  f.clear();
  QTest::keyClicks(&f, "3.75");
  EXPECT_EQ(f.Value(), 3.75);
  QLocale::setDefault(QLocale::c());
}

TEST(NumericalInput, CtrlKeysPassForCopyAndPaste) {
  TNumericalInput f;
  f.SetValue(42);
  f.selectAll();
  QTest::keyClick(&f, Qt::Key_C, Qt::ControlModifier);
  f.clear();
  QTest::keyClick(&f, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(f.text(), "42");
}

// Text wider than the box is cut with "..." while it is not edited; entering shows all.
TEST(NumericalInput, OverLongTextIsCutUntilEntered) {
  test::TFocusWindow w;
  auto* f = new TNumericalInput(&w.Window);
  f->SetValue(123456789.123);
  w.Show();
  EXPECT_TRUE(f->text().endsWith("...")) << f->text().toStdString();
  EXPECT_TRUE(QString("123456789.12").startsWith(f->text().chopped(3)));
  EXPECT_NEAR(f->Value(), 123456789.123, 1e-6);  // the cut text is never taken as the value
  f->setFocus(Qt::TabFocusReason);
  Settle();
  EXPECT_EQ(f->text(), "123456789.12");
  f->resize(200, f->height());
  QTest::keyClick(f, Qt::Key_Tab);
  Settle();
  EXPECT_EQ(f->text(), "123456789.12");  // fits now
  f->SetChangeColorOnTooManyDigits(false);
  f->resize(56, f->height());
  EXPECT_EQ(f->text(), "123456789.12");
}

}  // namespace
}  // namespace kv
