// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QHash>

#include "devices/conditions/condition_compiler.h"
#include "model/modbus_item_list.h"

using namespace kv;

namespace {

// Three rows A, B, C with the values 1, 2, 0 and a selector SX that reads B or C
// depending on A.
struct TFixture {
  TModbusParameterList List;
  int Lookups = 0;
  TConditionCompiler Compiler{[this](const QString& code) {
    ++Lookups;
    return List.IndexOfLabel(code);
  }};
  TFixture() {
    for (const char* code : {"A", "B", "C"})
      List.AddParameter({.WPXLabel = code,
                         .Group1 = "g",
                         .Name = code,
                         .Max = 100,
                         .WriteLevel = 2,
                         .Backup = true,
                         .MajorVersion = 1,
                         .MinorVersion = 20,
                         .ModbusAddress = 3000});
    List.SetIntVal(0, 1);
    List.SetIntVal(1, 2);
    List.SetIntVal(2, 0);
    Compiler.AddSelector("SX", [](const TModbusItemList* l) { return l->IntVal(0) == 1 ? 1 : 2; });
  }
  bool Eval(const QString& text) {
    TConditionResult r = Compiler.Compile(text);
    EXPECT_EQ(r.Kind, TConditionResult::ckExpression) << text.toStdString() << ": " << r.Error.toStdString();
    return r.Func && r.Func(&List);
  }
};

}  // namespace

TEST(ConditionCompiler, EvaluatesWithPrecedenceParenthesesAndSpacing) {
  TFixture f;
  const struct {
    const char* text;
    bool expected;
  } cases[] = {
      {"A == 1", true},
      {"A==1", true},
      {"  ( A   ==1 )  ", true},
      {"A != 1", false},
      {"B > 1", true},
      {"B >= 2", true},
      {"B < 2", false},
      {"B <= 1", false},
      {"B > A", true},
      {"C", false},
      {"!C", true},
      {"!(A == 1)", false},
      {"!!B", true},
      // && binds tighter than ||
      {"A == 1 || B == 5 && C == 7", true},
      {"(A == 1 || B == 5) && C == 7", false},
      {"C == 7 && B == 5 || A == 1", true},
      // ! binds tighter than ==, as in C: !A is 0
      {"!A == 0", true},
      // comparisons chain left to right as in C: (B > A) is 1
      {"B > A == 1", true},
      {"((A == 1) && ((B == 2) || (C == 3))) && (!((A == 0) && (B == 2)))", true},
      {"(A != 0)  || ( (B == 1) && (C == 0))", true},
      {"4294967 > 12", true},
      {"SX == 2", true},  // A == 1: the selector picks B
  };
  for (const auto& c : cases) EXPECT_EQ(f.Eval(c.text), c.expected) << c.text;
  f.List.SetIntVal(0, 0);  // now SX reads C
  EXPECT_FALSE(f.Eval("SX == 2"));
  EXPECT_TRUE(f.Eval("SX == 0"));
}

TEST(ConditionCompiler, ReportsErrorsWithoutThrowing) {
  TFixture f;
  const char* bad[] = {"(A == 1",  "A == 1)", "A ==",    "A = 1",   "A === 1", "&& A",   "A &&",  "A == -1",
                       "Z == 1",   "A == 1x", "A == 99999999999", "()",    "A == 1 B", "A | B", "A & B", "#",
                       "Alwaysx"};
  for (const char* t : bad) {
    TConditionResult r = f.Compiler.Compile(t);
    EXPECT_EQ(r.Kind, TConditionResult::ckError) << t;
    EXPECT_FALSE(r.Error.isEmpty()) << t;
    EXPECT_FALSE(r.Func) << t;
  }
  EXPECT_TRUE(f.Compiler.Compile("Z == 1").Error.contains("'Z'"));
  // Hostile nesting is refused, not a stack overflow.
  QString deep = QString("(").repeated(100000) + "A" + QString(")").repeated(100000);
  EXPECT_EQ(f.Compiler.Compile(deep).Kind, TConditionResult::ckError);
  QString nots = QString("!").repeated(100000) + "A";
  EXPECT_EQ(f.Compiler.Compile(nots).Kind, TConditionResult::ckError);
  // A predicate of a bad text is false rather than missing.
  TVisibleFunc p = f.Compiler.Predicate("A ==");
  ASSERT_TRUE(p);
  EXPECT_FALSE(p(&f.List));
}

TEST(ConditionCompiler, AlwaysAndNeverForms) {
  TFixture f;
  for (const char* t : {"", "   ", "Always"}) {
    TConditionResult r = f.Compiler.Compile(t);
    EXPECT_EQ(r.Kind, TConditionResult::ckNone) << t;
    EXPECT_FALSE(r.Func) << t;
    EXPECT_FALSE(f.Compiler.Predicate(t)) << t;
  }
  for (const char* t : {"Never", "Never (accessible only via serial comm.)", "Never (not used)"}) {
    TConditionResult r = f.Compiler.Compile(t);
    EXPECT_EQ(r.Kind, TConditionResult::ckNever) << t;
    ASSERT_TRUE(r.Func) << t;
    EXPECT_FALSE(r.Func(&f.List)) << t;
  }
}

TEST(ConditionCompiler, OperandsReadThroughTheListsIntegerAccessAndTextsCompileOnce) {
  TFixture f;
  TVisibleFunc p = f.Compiler.Predicate("(A == 1) && (B == 2)");
  EXPECT_TRUE(p(&f.List));
  const int lookups = f.Lookups;
  TVisibleFunc q = f.Compiler.Predicate("(A == 1) && (B == 2)");
  EXPECT_EQ(f.Lookups, lookups);  // the second request reuses the compiled predicate
  // The list's owner answers another value for B.
  f.List.FOnGetIntValueEvent = [](const TModbusItemList*, int label, int& v) {
    if (label == 1) v = 7;
  };
  EXPECT_FALSE(q(&f.List));
  EXPECT_EQ(f.Compiler.Compile("B > A").Operands, QStringList({"B", "A"}));
  // A scaled value reads rounded.
  f.List.FOnGetIntValueEvent = nullptr;
  f.List.SetFloatVal(2, 2.6f);
  EXPECT_TRUE(f.Eval("C == 3"));
}
