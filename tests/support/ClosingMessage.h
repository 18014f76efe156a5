// The message that ends a run of the move and rotate windows, as the user reads it: what the
// tests expect of the add-on, written here and not taken from it (ops/closing.h forms it there).
#pragma once

#include <string>

#include "platform/text.h"

namespace testsupport {

inline std::string ClosingMessage(int created, int changed) {
  std::string text("Обработка завершена!\r\nсоздано "_cp1251);
  text += std::to_string(created);
  text += ", изменено "_cp1251;
  text += std::to_string(changed);
  text += " объектов"_cp1251;
  return text;
}

}  // namespace testsupport
