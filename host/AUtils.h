// Small routines of the add-on framework: registry paths, owned object lists, GUID text,
// checked results with a fixed message, and the bitmap hand-over through an OLE stream.
#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "host/AClasses.h"
#include "platform/com.h"

// The non-empty pieces joined so that exactly one backslash stands at each joint; a leading
// backslash of the first piece and a trailing one of the last stay.
std::string JoinPath(std::initializer_list<std::string_view> pieces);

// Frees the objects of a list, last added first. Each object is out of the list before its
// destructor runs, so a destructor that looks at the list does not find itself there.
template <class T>
void FreeListObjects(std::vector<T*>* list) {
  if (!list) return;
  while (!list->empty()) {
    T* object = list->back();
    list->pop_back();
    delete object;
  }
}

// The registry form of a GUID: 38 characters, braces, capital hexadecimal digits.
std::string GuidToText(const GUID& guid);

// A failing result (bit 31 set) raises EHResultError with `message` as it is, without the
// host's error text; any other result is handed back. Only an HRESULT is accepted.
template <class Result>
requires std::same_as<Result, HRESULT> HRESULT CheckHResult(Result result, std::string_view message) {
  if (result < 0) throw EHResultError(message);
  return result;
}

// Writes the bitmap into the stream, from its current position, as the host reads it back:
// the 32-bit little-endian length N of a BMP file image, then the N bytes of the image, at
// the bitmap's own colour depth. The caller keeps the bitmap; it is neither deleted nor
// selected into a device context here. The native build has no bitmaps and raises.
void SaveBitmapToStream(HBITMAP bitmap, IStream* stream);
