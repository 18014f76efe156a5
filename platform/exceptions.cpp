#include "platform/exceptions.h"

namespace platform {

EListError::EListError(int index) : Exception("List index out of bounds (" + std::to_string(index) + ")") {}

}  // namespace platform
