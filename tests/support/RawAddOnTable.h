// IM2AddOn as the host lays it out and calls it, declared by hand apart from the product's
// declarations: an object whose first member points at the table, entry N + 2 of the table
// being slot N, each method taking the object first.
#pragma once

#include <cstdint>

#include "platform/com.h"

namespace testsupport {

struct RawAddOnTable {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(void* self, const GUID* iid, void** object);
  ULONG(STDMETHODCALLTYPE* AddRef)(void* self);
  ULONG(STDMETHODCALLTYPE* Release)(void* self);
  /* slot 1 */ HRESULT(STDMETHODCALLTYPE* GetInfo)(void* self, void* info);
  /* slot 2 */ HRESULT(STDMETHODCALLTYPE* Attach)(void* self, void* host);
  /* slot 3 */ HRESULT(STDMETHODCALLTYPE* Detach)(void* self);
  /* slot 4 */ HRESULT(STDMETHODCALLTYPE* GetMacros)(void* self, void** list);
  /* slot 5 */ HRESULT(STDMETHODCALLTYPE* ExecuteMacro)(void* self, std::int32_t id, std::int32_t param);
  /* slot 6 */ HRESULT(STDMETHODCALLTYPE* Notify)(void* self, std::int32_t value1, std::int32_t value2);
  /* slot 7 */ HRESULT(STDMETHODCALLTYPE* SaveBitmap)(void* self, void* stream, void* bitmap);
};

struct RawAddOn {
  const RawAddOnTable* table;
};

}  // namespace testsupport
