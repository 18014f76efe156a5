// The root of plain objects that another object may free through a base reference.
#pragma once

namespace platform {

class TObject {
 public:
  virtual ~TObject() = default;
};

}  // namespace platform
