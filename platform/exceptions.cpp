/*
 * Formats the list index error and recovers the current exception's text by rethrowing it.
 */
#include "platform/exceptions.h"

#include <new>

namespace platform {

EListError::EListError(int index) : Exception("List index out of bounds (" + std::to_string(index) + ")") {}

std::string CurrentExceptionMessage() {
  try {
    // bad_alloc derives from std::exception, so its handler must come first.
    throw;
  } catch (const std::bad_alloc&) {
    return "Out of memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}

}  // namespace platform
