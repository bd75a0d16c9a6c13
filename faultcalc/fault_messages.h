// The module's message boxes: what netshort.005 says of the problems the calculation reports.
#pragma once

#include <string_view>

#include "faultcalc/fault_calculation.h"
#include "platform/common/cp866.h"
#include "scheme/message_box.h"

namespace faultcalc {

// Flags of the module's message boxes.
inline constexpr int kFaultBoxFlags = scheme::MessageFlags::kNotice;

// Shows one message box (flags as the message box takes them; row and col -1 centre it).
class Messenger {
 public:
  virtual ~Messenger() = default;
  virtual void show(int flags, int row, int col, std::string_view text) = 0;
};

// The module's text of a problem, in CP866.
inline std::string_view fault_problem_text(FaultProblem problem) {
  switch (problem) {
    case FaultProblem::no_memory: return "Недостаточно памяти!"_cp.view();
    case FaultProblem::too_few_nodes: return "Схема должна иметь не менее 3-х узлов!"_cp.view();
    case FaultProblem::bad_fault_point: return "Точка КЗ задана не верно!"_cp.view();
    case FaultProblem::no_matrix_memory: return " Недостаточно памяти!"_cp.view();
    case FaultProblem::no_result_table: return " Нет файла netshort.db3!"_cp.view();
    case FaultProblem::result_table_unselectable: return "Error select netshort.db3!";
    case FaultProblem::data_error: return "Ошибка в исходных данных!"_cp.view();
    case FaultProblem::zero_sequence_too_few_nodes:
      return "На схеме нулевой последовательности менее 3-х узлов!"_cp.view();
  }
  return {};
}

// Says each problem in a centred message box.
class MessageBoxReport : public FaultReport {
 public:
  explicit MessageBoxReport(Messenger& messages) : messages_(messages) {}
  void report(FaultProblem problem) override { messages_.show(kFaultBoxFlags, -1, -1, fault_problem_text(problem)); }

 private:
  Messenger& messages_;
};

}  // namespace faultcalc
