// The common exception base class of the add-on and the platform's standard exceptions.
// Every message is Windows-1251 text; what() gives the same bytes.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class Exception : public std::runtime_error {
 public:
  explicit Exception(std::string_view message) : std::runtime_error(std::string(message)) {}
  std::string Message() const { return what(); }
};

// A position outside a list: "List index out of bounds (%d)".
class EListError : public Exception {
 public:
  explicit EListError(int index);
};

// A host object that does not answer an interface the add-on asks for.
class EIntfCastError : public Exception {
 public:
  EIntfCastError() : Exception("Interface not supported") {}
};

// A text that does not convert to a number.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// The message of the exception now being handled, whatever its type: its own text, "Out of
// memory" for a failed allocation, "Unknown exception" for anything that is not a standard
// exception. Call only from a catch block.
std::string CurrentExceptionMessage();

}  // namespace platform
