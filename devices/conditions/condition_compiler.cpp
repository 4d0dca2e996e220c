// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/conditions/condition_compiler.h"

#include <climits>
#include <utility>

#include "model/modbus_item_list.h"

namespace kv {

namespace {

// Ops 0 to 2 are leaves: a literal, a row at a fixed position and a row picked by a selector.
// opNot uses only A. The rest combine A and B.
enum TOp { opConst, opRow, opSelector, opNot, opAnd, opOr, opEq, opNe, opLt, opGt, opLe, opGe };

// A node of the expression tree owns its operands through A and B. Value holds the literal for
// opConst and the row position for opRow, and Selector is used only by opSelector.
struct TNode {
  TOp Op = opConst;
  int Value = 0;  // literal or row position
  TRowSelector Selector;
  std::unique_ptr<TNode> A, B;

  // Comparisons and logic yield 0 or 1, so results can feed further comparisons. The C++ && and ||
  // short-circuit, so B is not evaluated when A already decides. opSelector asks the selector for
  // a position on every evaluation and then reads that row's IntVal.
  int Eval(const TModbusItemList* l) const {
    switch (Op) {
      case opConst: return Value;
      case opRow: return l->IntVal(Value);
      case opSelector: return l->IntVal(Selector(l));
      case opNot: return A->Eval(l) == 0;
      case opAnd: return A->Eval(l) != 0 && B->Eval(l) != 0;
      case opOr: return A->Eval(l) != 0 || B->Eval(l) != 0;
      case opEq: return A->Eval(l) == B->Eval(l);
      case opNe: return A->Eval(l) != B->Eval(l);
      case opLt: return A->Eval(l) < B->Eval(l);
      case opGt: return A->Eval(l) > B->Eval(l);
      case opLe: return A->Eval(l) <= B->Eval(l);
      case opGe: return A->Eval(l) >= B->Eval(l);
    }
    // Reached only for an Op value outside the enumeration.
    return 0;
  }
};

using TNodePtr = std::unique_ptr<TNode>;

// Recursive descent over the text; the first error stops the parse.
class TParser {
 public:
  // The parser holds references to the text, the lookup and the selectors, so it must not outlive
  // them. Compile builds one on its stack for a single parse.
  TParser(const QString& text, const std::function<int(const QString&)>& indexOfCode,
          const QHash<QString, TRowSelector>& selectors)
      : FText(text), FIndexOfCode(indexOfCode), FSelectors(selectors) {}

  // ParseOr is the lowest precedence level. Anything other than blanks left after it is an error:
  // "a b" fails at the second operand. Any recorded error makes Parse return nullptr.
  TNodePtr Parse() {
    TNodePtr n = ParseOr();
    SkipBlanks();
    if (FError.isEmpty() && FPos < FText.size()) Fail(QStringLiteral("unexpected '%1'").arg(FText.at(FPos)));
    return FError.isEmpty() ? std::move(n) : nullptr;
  }
  const QString& Error() const { return FError; }
  const QStringList& Operands() const { return FOperands; }

 private:
  // Expressions nest only by parentheses, so a depth limit keeps hostile texts from
  // exhausting the stack.
  static constexpr int kMaxDepth = 200;

  // Only the first error is kept, and its position is 1-based: a failure at index 0 reports
  // "position 1".
  void Fail(const QString& what) {
    if (FError.isEmpty()) FError = QStringLiteral("%1 at position %2").arg(what).arg(FPos + 1);
  }
  void SkipBlanks() {
    while (FPos < FText.size() && FText.at(FPos).isSpace()) ++FPos;
  }
  // Matches a literal token at the next non-blank character without looking at what follows it, so
  // callers must try longer tokens before their prefixes.
  bool Accept(const char* tok) {
    SkipBlanks();
    QLatin1String t(tok);
    if (QStringView(FText).mid(FPos).startsWith(t)) {
      FPos += t.size();
      return true;
    }
    return false;
  }
  static TNodePtr Binary(TOp op, TNodePtr a, TNodePtr b) {
    auto n = std::make_unique<TNode>();
    n->Op = op;
    n->A = std::move(a);
    n->B = std::move(b);
    return n;
  }

  // Each level loops, so operators are left-associative: "a || b || c" becomes (a || b) || c.
  // Because each level calls the next-higher one, "a == 1 && b > 2" groups as (a == 1) && (b > 2).
  TNodePtr ParseOr() {
    TNodePtr a = ParseAnd();
    while (a && Accept("||")) {
      TNodePtr b = ParseAnd();
      // A failed right operand discards the left tree already built; the error has been recorded
      // further down.
      if (!b) return nullptr;
      a = Binary(opOr, std::move(a), std::move(b));
    }
    return a;
  }
  TNodePtr ParseAnd() {
    TNodePtr a = ParseEquality();
    while (a && Accept("&&")) {
      TNodePtr b = ParseEquality();
      if (!b) return nullptr;
      a = Binary(opAnd, std::move(a), std::move(b));
    }
    return a;
  }
  // Chains such as "a == b == 1" compare the 0/1 result of the first comparison with 1.
  TNodePtr ParseEquality() {
    TNodePtr a = ParseRelational();
    while (a) {
      TOp op;
      if (Accept("=="))
        op = opEq;
      else if (Accept("!="))
        op = opNe;
      else
        break;
      TNodePtr b = ParseRelational();
      if (!b) return nullptr;
      a = Binary(op, std::move(a), std::move(b));
    }
    return a;
  }
  TNodePtr ParseRelational() {
    TNodePtr a = ParseUnary();
    while (a) {
      TOp op;
      // ">=" and "<=" must come before ">" and "<". Otherwise "a >= 1" would take ">" and then
      // fail at "=".
      if (Accept(">="))
        op = opGe;
      else if (Accept("<="))
        op = opLe;
      else if (Accept(">"))
        op = opGt;
      else if (Accept("<"))
        op = opLt;
      else
        break;
      TNodePtr b = ParseUnary();
      if (!b) return nullptr;
      a = Binary(op, std::move(a), std::move(b));
    }
    return a;
  }
  TNodePtr ParseUnary() {
    // Every "(" and every "!" passes through here again, so FDepth counts the nesting. On failure
    // the counter is not restored, but the parse stops anyway.
    if (++FDepth > kMaxDepth) {
      Fail(QStringLiteral("expression nested too deeply"));
      return nullptr;
    }
    TNodePtr r;
    SkipBlanks();
    // "!=" is never a prefix, so a lone "!" here is a negation.
    if (FPos < FText.size() && FText.at(FPos) == u'!' && !(FPos + 1 < FText.size() && FText.at(FPos + 1) == u'=')) {
      ++FPos;
      TNodePtr a = ParseUnary();
      if (a) {
        r = std::make_unique<TNode>();
        r->Op = opNot;
        r->A = std::move(a);
      }
    } else {
      r = ParsePrimary();
    }
    --FDepth;
    return r;
  }
  // An operand is a parenthesised expression, a decimal literal, or a code made of letters, digits
  // and underscores.
  TNodePtr ParsePrimary() {
    SkipBlanks();
    if (FPos >= FText.size()) {
      Fail(QStringLiteral("operand expected"));
      return nullptr;
    }
    QChar c = FText.at(FPos);
    if (c == u'(') {
      ++FPos;
      // Inside parentheses parsing restarts at the lowest precedence.
      TNodePtr a = ParseOr();
      if (!a) return nullptr;
      if (!Accept(")")) {
        Fail(QStringLiteral("')' expected"));
        return nullptr;
      }
      return a;
    }
    // No sign is accepted, so "-1" fails with "unexpected '-'".
    if (c.isDigit()) {
      qint64 v = 0;
      while (FPos < FText.size() && FText.at(FPos).isDigit()) {
        v = v * 10 + FText.at(FPos).digitValue();
        // The check runs after each digit. v is at most INT_MAX before each step, so v * 10 + 9
        // still fits in qint64. "2147483648" fails on its last digit.
        if (v > INT_MAX) {
          Fail(QStringLiteral("number too large"));
          return nullptr;
        }
        ++FPos;
      }
      // "12abc" is rejected rather than read as 12 followed by a code.
      if (FPos < FText.size() && (FText.at(FPos).isLetter() || FText.at(FPos) == u'_')) {
        Fail(QStringLiteral("malformed number"));
        return nullptr;
      }
      auto n = std::make_unique<TNode>();
      n->Value = static_cast<int>(v);
      return n;
    }
    if (c.isLetter() || c == u'_') {
      int start = FPos;
      while (FPos < FText.size() && (FText.at(FPos).isLetterOrNumber() || FText.at(FPos) == u'_')) ++FPos;
      QString code = FText.mid(start, FPos - start);
      auto n = std::make_unique<TNode>();
      // Selectors are looked up first, so a code bound to a selector never reads its fixed row,
      // even when indexOfCode knows the code.
      auto sel = FSelectors.constFind(code);
      if (sel != FSelectors.constEnd()) {
        n->Op = opSelector;
        n->Selector = sel.value();
      } else {
        // Without a lookup function, every code that is not a selector is unknown.
        int idx = FIndexOfCode ? FIndexOfCode(code) : -1;
        if (idx < 0) {
          // Rewinds so that the error position points at the start of the code, not its end.
          FPos = start;
          Fail(QStringLiteral("unknown row code '%1'").arg(code));
          return nullptr;
        }
        n->Op = opRow;
        n->Value = idx;
      }
      // Records every occurrence, duplicates included, in text order.
      FOperands << code;
      return n;
    }
    Fail(QStringLiteral("unexpected '%1'").arg(c));
    return nullptr;
  }

  const QString& FText;
  const std::function<int(const QString&)>& FIndexOfCode;
  const QHash<QString, TRowSelector>& FSelectors;
  int FPos = 0;
  int FDepth = 0;
  QString FError;
  QStringList FOperands;
};

}  // namespace

TConditionCompiler::TConditionCompiler(std::function<int(const QString& code)> indexOfCode)
    : FIndexOfCode(std::move(indexOfCode)) {}

void TConditionCompiler::AddSelector(const QString& code, TRowSelector selector) {
  FSelectors.insert(code, std::move(selector));
}

bool TConditionCompiler::IsNeverText(const QString& text) {
  // "Never", "Never (accessible only via serial comm.)" and the like: the word Never
  // followed by nothing or by a remark.
  QString t = text.trimmed();
  if (!t.startsWith(QLatin1String("Never"))) return false;
  if (t.size() == 5) return true;
  QChar next = t.at(5);
  return next.isSpace() || next == u'(' || next == u':' || next == u'-';
}

bool TConditionCompiler::IsAlwaysText(const QString& text) {
  QString t = text.trimmed();
  return t.isEmpty() || t == QLatin1String("Always");
}

// The order matters: an empty text is "Always" and yields ckNone with an empty Func before "Never"
// or parsing is tried.
TConditionResult TConditionCompiler::Compile(const QString& text) const {
  TConditionResult r;
  if (IsAlwaysText(text)) return r;
  if (IsNeverText(text)) {
    r.Kind = TConditionResult::ckNever;
    r.Func = [](const TModbusItemList*) { return false; };
    return r;
  }
  TParser p(text, FIndexOfCode, FSelectors);
  // The tree moves into a shared_ptr because std::function needs a copyable callable, and a lambda
  // holding a unique_ptr is not copyable. All copies of the predicate share one tree.
  std::shared_ptr<const TNode> root(p.Parse());
  if (!root) {
    r.Kind = TConditionResult::ckError;
    r.Error = p.Error();
    return r;
  }
  r.Kind = TConditionResult::ckExpression;
  r.Operands = p.Operands();
  // Any nonzero root value means visible. For example, the text "a" alone is true whenever row a
  // holds a nonzero value.
  r.Func = [root](const TModbusItemList* l) { return root->Eval(l) != 0; };
  return r;
}

TVisibleFunc TConditionCompiler::Predicate(const QString& text) {
  // Compilation runs under the lock, so two threads asking for the same new text do not both
  // compile it and both receive the same stored function.
  std::lock_guard<std::mutex> lock(FCacheLock);
  auto it = FCache.constFind(text);
  if (it != FCache.constEnd()) return it.value();
  TConditionResult r = Compile(text);
  // For ckNone, Func is empty; that empty function is cached and returned, so callers must test it
  // before calling.
  TVisibleFunc f = r.Func;
  // A text that fails to compile is cached as a constant-false predicate.
  if (r.Kind == TConditionResult::ckError) f = [](const TModbusItemList*) { return false; };
  FCache.insert(text, f);
  return f;
}

}  // namespace kv
