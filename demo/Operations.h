// The add-on's operations as the host's user knows them: the script's word for each, the
// caption of its command (and of the window it opens), the text of its item in the map
// editor's context menu, what the script's two numbers are, and whether the user types an
// angle. Another operation is one more name and one more row here.
#pragma once

#include <stdexcept>
#include <string_view>

#include "platform/text.h"

namespace demo {

enum class Operation { Move, Rotate };

struct OperationTerms {
  Operation What;
  std::string_view Word;         // the script's command
  std::string_view Caption;      // Windows-1251, as the add-on's command list gives it
  std::string_view ContextItem;  // Windows-1251, as the map editor's context menu gives it
  std::string_view XName;        // the script's two numbers, as its mistakes name them
  std::string_view YName;
  bool TypesAngle;  // the script gives "D M S" after the numbers; typed next to "Угол"
};

inline constexpr OperationTerms kOperations[] = {
    {Operation::Move, "move", "Перемещение"_cp1251, "Переместить..."_cp1251, "dX", "dY", false},
    {Operation::Rotate, "rotate", "Поворот"_cp1251, "Повернуть..."_cp1251, "the centre's X", "the centre's Y",
     true},
};

// The operation of a script's command, or null.
constexpr const OperationTerms* OperationNamed(std::string_view word) {
  for (const OperationTerms& terms : kOperations)
    if (terms.Word == word) return &terms;
  return nullptr;
}

inline const OperationTerms& TermsOf(Operation what) {
  for (const OperationTerms& terms : kOperations)
    if (terms.What == what) return terms;
  throw std::logic_error("an operation without its row in kOperations");
}

}  // namespace demo
