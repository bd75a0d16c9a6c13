/*
 * Compiles the text of an index key into postfix steps once, then runs those steps for each record
 * to get its key. The Parser descends through expression, term and factor and emits an operator
 * after its operands, which settles precedence and order without a tree. While emitting it tracks
 * the stack depth needed, and evaluate sizes its stack by that number without checking bounds
 * again. Bad text, a division by zero and a result that is not finite all throw FormatError.
 */
#include "platform/dbase/expression.h"

#include <array>
#include <cmath>

#include "platform/dbase/numbers.h"

namespace dbase {

namespace {

using format::FormatError;

using Op = KeyExpression::Op;
using Step = KeyExpression::Step;

// Recursive descent over: expr := term {(+|-) term}; term := factor {(*|/) factor};
// factor := number | field | ( expr ) | - factor | + factor. Emits postfix steps.
class Parser {
 public:
  Parser(std::string_view text, const std::vector<format::FieldDesc>& fields) : s_(text), fields_(fields) {}

  // Good for one call, as it moves the steps out. Text left over after a complete expression, such
  // as the "$ 2" of "KC $ 2", is an error here.
  std::vector<Step> run() {
    expression();
    blanks();
    if (pos_ < s_.size()) fail("unexpected '" + std::string(1, s_[pos_]) + "'");
    return std::move(steps_);
  }
  std::size_t depth() const { return max_depth_; }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw FormatError("key expression \"" + std::string(s_) + "\": " + why + " at position " +
                      std::to_string(pos_ + 1));
  }
  // Operands push one value, binary operators turn two into one and negate leaves the count alone.
  // For KC/256 the depth goes 1, 2, 1, so the maximum is 2. A new kind of step must be counted
  // here, or evaluate would run past its stack.
  void emit(Step step) {
    if (step.op == Op::number || step.op == Op::field) {
      if (++depth_ > max_depth_) max_depth_ = depth_;
    } else if (step.op != Op::negate) {
      --depth_;
    }
    steps_.push_back(step);
  }
  void blanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  bool take(char c) {
    blanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void expression() {
    term();
    for (;;) {
      // The right operand is parsed before the operator is emitted, and the loop then goes on with
      // the result as left operand, so a-b-c becomes (a-b)-c.
      if (take('+')) term(), emit({Op::add});
      else if (take('-')) term(), emit({Op::subtract});
      else return;
    }
  }
  void term() {
    factor();
    for (;;) {
      if (take('*')) factor(), emit({Op::multiply});
      else if (take('/')) factor(), emit({Op::divide});
      else return;
    }
  }
  static bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  void factor() {
    // Counts open factors, both parentheses and signs, so that a long run of them ends in an error
    // instead of exhausting the call stack.
    if (++nesting_ > 64) fail("too deeply nested");
    blanks();
    if (pos_ >= s_.size()) fail("an operand is missing");
    const char c = s_[pos_];
    if (take('(')) {
      expression();
      if (!take(')')) fail("')' is missing");
    } else if (take('-')) {
      // The sign takes just one factor, so -KC*2 negates KC first and multiplies afterwards.
      factor();
      emit({Op::negate});
    } else if (take('+')) {
      factor();
    } else if (digit(c) || c == '.') {
      const std::size_t start = pos_;
      while (pos_ < s_.size() && (digit(s_[pos_]) || s_[pos_] == '.')) ++pos_;
      const auto v = numbers::whole(s_.substr(start, pos_ - start));
      if (!v) fail("a malformed number");
      emit({Op::number, *v});
    } else if (letter(c)) {
      const std::size_t start = pos_;
      while (pos_ < s_.size() && (letter(s_[pos_]) || digit(s_[pos_]))) ++pos_;
      const std::string_view name = s_.substr(start, pos_ - start);
      blanks();
      if (pos_ < s_.size() && s_[pos_] == '(') fail("functions are not supported");
      const format::FieldDesc* f = nullptr;
      for (const auto& d : fields_)
        if (format::names_equal(d.name, name)) f = &d;
      if (f == nullptr) fail("the table has no field " + std::string(name));
      if (f->type != Type::numeric && f->type != Type::floating) fail("field " + f->name + " is not numeric");
      // The offset gets 1 added for the deletion byte that starts the record. The step holds only
      // position and width, so the program fits records of this field layout alone.
      emit({Op::field, 0, f->offset + 1, f->width});
    } else {
      fail("'" + std::string(1, c) + "' is not supported");
    }
    --nesting_;
  }

  std::string_view s_;
  const std::vector<format::FieldDesc>& fields_;
  std::size_t pos_ = 0;
  int nesting_ = 0;
  std::vector<Step> steps_;
  std::size_t depth_ = 0;
  std::size_t max_depth_ = 0;
};

}  // namespace

KeyExpression::KeyExpression(std::string_view text, const std::vector<format::FieldDesc>& fields) : text_(text) {
  Parser parser(text, fields);
  program_ = parser.run();
  depth_ = parser.depth();
}

// Fields are cut from the record by position, so the record must have the layout the expression
// was compiled for.
double KeyExpression::evaluate(std::string_view record) const {
  // The stack on the frame for every expression of a usual depth: no allocation a record.
  std::array<double, 16> frame;
  std::vector<double> deep;
  double* stack = frame.data();
  // The stack moves to the heap only for programs that need more than 16 values at once.
  if (depth_ > frame.size()) {
    deep.resize(depth_);
    stack = deep.data();
  }
  std::size_t top = 0;  // values on the stack
  for (const Step& s : program_) {
    switch (s.op) {
      case Op::number: stack[top++] = s.value; continue;
      case Op::field:
        stack[top++] = numbers::leading(
            record.substr(static_cast<std::size_t>(s.offset), static_cast<std::size_t>(s.width)));
        continue;
      case Op::negate: stack[top - 1] = -stack[top - 1]; continue;
      default: break;
    }
    // The right operand is on top and the left one below it, where the result replaces it: for 3 -
    // 2 the stack 3, 2 becomes 1.
    const double b = stack[--top];
    double& a = stack[top - 1];
    switch (s.op) {
      case Op::add: a += b; break;
      case Op::subtract: a -= b; break;
      case Op::multiply: a *= b; break;
      case Op::divide:
        if (b == 0) throw FormatError("key expression \"" + text_ + "\" divides by zero");
        a /= b;
        break;
      default: break;
    }
  }
  const double v = top == 0 ? 0.0 : stack[top - 1];
  if (!std::isfinite(v)) throw FormatError("key expression \"" + text_ + "\" gives no number");
  // Turns a negative zero, such as -KC gives for KC = 0, into plain zero, so that equal keys also
  // have equal bytes.
  return v == 0 ? 0.0 : v;
}

}  // namespace dbase
