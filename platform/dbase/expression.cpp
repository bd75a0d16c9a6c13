#include "platform/dbase/expression.h"

#include <cmath>

#include "platform/dbase/numbers.h"

namespace dbase {

namespace {

using format::FormatError;

// Recursive descent over: expr := term {(+|-) term}; term := factor {(*|/) factor};
// factor := number | field | ( expr ) | - factor | + factor.
class Parser {
 public:
  Parser(std::string_view text, const std::vector<format::FieldDesc>& fields)
      : s_(text), fields_(fields) {}

  template <class Emit>
  void run(Emit emit) {
    expression(emit);
    blanks();
    if (pos_ < s_.size()) fail("unexpected '" + std::string(1, s_[pos_]) + "'");
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw FormatError("key expression \"" + std::string(s_) + "\": " + why + " at position " +
                      std::to_string(pos_ + 1));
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
  template <class Emit>
  void expression(Emit& emit) {
    term(emit);
    for (;;) {
      if (take('+')) term(emit), emit(1);
      else if (take('-')) term(emit), emit(2);
      else return;
    }
  }
  template <class Emit>
  void term(Emit& emit) {
    factor(emit);
    for (;;) {
      if (take('*')) factor(emit), emit(3);
      else if (take('/')) factor(emit), emit(4);
      else return;
    }
  }
  template <class Emit>
  void factor(Emit& emit) {
    if (++nesting_ > 64) fail("too deeply nested");
    blanks();
    if (pos_ >= s_.size()) fail("an operand is missing");
    const char c = s_[pos_];
    if (take('(')) {
      expression(emit);
      if (!take(')')) fail("')' is missing");
    } else if (take('-')) {
      factor(emit);
      emit(5);
    } else if (take('+')) {
      factor(emit);
    } else if ((c >= '0' && c <= '9') || c == '.') {
      const std::size_t start = pos_;
      while (pos_ < s_.size() && ((s_[pos_] >= '0' && s_[pos_] <= '9') || s_[pos_] == '.')) ++pos_;
      const auto v = numbers::whole(s_.substr(start, pos_ - start));
      if (!v) fail("a malformed number");
      emit.number(*v);
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
      const std::size_t start = pos_;
      while (pos_ < s_.size() && ((s_[pos_] >= 'A' && s_[pos_] <= 'Z') ||
                                  (s_[pos_] >= 'a' && s_[pos_] <= 'z') ||
                                  (s_[pos_] >= '0' && s_[pos_] <= '9') || s_[pos_] == '_'))
        ++pos_;
      const std::string_view name = s_.substr(start, pos_ - start);
      blanks();
      if (pos_ < s_.size() && s_[pos_] == '(') fail("functions are not supported");
      const format::FieldDesc* f = nullptr;
      for (const auto& d : fields_)
        if (format::names_equal(d.name, name)) f = &d;
      if (f == nullptr) fail("the table has no field " + std::string(name));
      if (f->type != Type::numeric && f->type != Type::floating)
        fail("field " + f->name + " is not numeric");
      emit.field(*f);
    } else {
      fail("'" + std::string(1, c) + "' is not supported");
    }
    --nesting_;
  }

  std::string_view s_;
  const std::vector<format::FieldDesc>& fields_;
  std::size_t pos_ = 0;
  int nesting_ = 0;
};

}  // namespace

KeyExpression::KeyExpression(std::string_view text, const std::vector<format::FieldDesc>& fields)
    : text_(text) {
  struct Emitter {
    KeyExpression* self;
    std::size_t depth = 0;
    void push() {
      if (++depth > self->depth_) self->depth_ = depth;
    }
    void number(double v) {
      self->program_.push_back({Op::number, v, 0, 0});
      push();
    }
    void field(const format::FieldDesc& f) {
      self->program_.push_back({Op::field, 0, f.offset + 1, f.width});
      push();
    }
    void operator()(int op) {
      static constexpr Op kOps[] = {Op::number, Op::add, Op::subtract, Op::multiply, Op::divide,
                                    Op::negate};
      self->program_.push_back({kOps[op], 0, 0, 0});
      if (op != 5) --depth;
    }
  } emitter{this};
  Parser(text, fields).run(emitter);
}

double KeyExpression::evaluate(std::string_view record) const {
  std::vector<double> stack;
  stack.reserve(depth_);
  for (const Step& s : program_) {
    switch (s.op) {
      case Op::number: stack.push_back(s.value); continue;
      case Op::field:
        stack.push_back(numbers::leading(
            record.substr(static_cast<std::size_t>(s.offset), static_cast<std::size_t>(s.width))));
        continue;
      case Op::negate: stack.back() = -stack.back(); continue;
      default: break;
    }
    const double b = stack.back();
    stack.pop_back();
    double& a = stack.back();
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
  const double v = stack.empty() ? 0.0 : stack.back();
  if (!std::isfinite(v)) throw FormatError("key expression \"" + text_ + "\" gives no number");
  return v == 0 ? 0.0 : v;
}

}  // namespace dbase
