// Removes the registry keys that a registration of the add-on can leave (see
// tests/support/Registry.h): what the scripted tests that register run before they start and
// after they end.
#include "tests/support/Registry.h"

int main() {
  testsupport::RemoveRegistration();
  return 0;
}
