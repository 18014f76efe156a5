// Lends the reference host's error service to the add-on for the scope's life, as an attach
// would: the add-on's process-wide ErrorService holds it, and is emptied at the end.
#pragma once

#include "host/M2Addon.h"
#include "refhost/RefHost.h"

namespace testsupport {

class ErrorServiceScope {
 public:
  explicit ErrorServiceScope(refhost::Host& host) {
    ErrorService = InterfacePtr<IM2ErrorInfo>(host.ErrorInfo());
  }
  ~ErrorServiceScope() { ErrorService.Reset(); }
  ErrorServiceScope(const ErrorServiceScope&) = delete;
  ErrorServiceScope& operator=(const ErrorServiceScope&) = delete;
};

}  // namespace testsupport
