/*
 * Trims an ID to its key name by narrowing a view, copying only at the end; the length check takes
 * that trimmed name.
 */
#include "installer/actions/AppliedId.h"

namespace setup {

std::wstring AppliedIdKeyName(std::wstring_view appliedId) {
  std::wstring_view name = appliedId;
  if (name.starts_with(L'\\')) name.remove_prefix(1);
  // Tests what the line above left: a lone backslash is already empty here, so remove_suffix never
  // runs on an empty view.
  if (name.ends_with(L'\\')) name.remove_suffix(1);
  return std::wstring(name.empty() ? appliedId : name);
}

bool IsTooLongForAKeyName(std::wstring_view keyName) { return keyName.size() > kMaxKeyNameLength; }

}  // namespace setup
