// The message that ends a run of the move and rotate windows, with the run's counts: the
// objects created (copies) and changed (moved in place).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"

// A constant of its own: clang 14 crashes on a std::string constructed from the literal.
inline constexpr std::string_view kClosingMessageStart = "Обработка завершена!\r\nсоздано "_cp1251;

inline std::string ClosingMessage(std::int32_t created, std::int32_t changed) {
  std::string text(kClosingMessageStart);
  text += std::to_string(created);
  text += ", изменено "_cp1251;
  text += std::to_string(changed);
  text += " объектов"_cp1251;
  return text;
}
