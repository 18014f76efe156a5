#include "host/AUtils.h"

#include <cstdint>

#include "platform/exceptions.h"
#include "platform/text.h"

#ifdef _WIN32
#include "platform/Handle.h"
#else
#include <cstdio>
#endif

std::string JoinPath(std::initializer_list<std::string_view> pieces) {
  std::string path;
  for (std::string_view piece : pieces) {
    if (piece.empty()) continue;
    if (!path.empty()) {
      const bool pathEndsWithSeparator = path.back() == '\\';
      const bool pieceStartsWithSeparator = piece.front() == '\\';
      if (pathEndsWithSeparator && pieceStartsWithSeparator) path.pop_back();
      if (!pathEndsWithSeparator && !pieceStartsWithSeparator) path += '\\';
    }
    path += piece;
  }
  return path;
}

#ifdef _WIN32

std::string GuidToText(const GUID& guid) {
  wchar_t text[128];
  const int written = StringFromGUID2(guid, text, 128);  // counts the terminating zero
  if (written <= 0) throw platform::Exception("Ошибка при конвертации GUID'а в строку"_cp1251);
  return platform::WideToCp1251({text, static_cast<std::size_t>(written - 1)});
}

namespace {

// A BITMAPINFO with room for the largest colour table.
struct DibInfo {
  BITMAPINFOHEADER Header;
  RGBQUAD Colours[256];
};

// The smallest depth of a BMP image that holds the bitmap's pixels unchanged.
WORD ImageBitCount(const BITMAP& bitmap) {
  const int bits = bitmap.bmPlanes * bitmap.bmBitsPixel;
  for (WORD depth : {1, 4, 8, 16, 24}) {
    if (bits <= depth) return depth;
  }
  return 32;
}

void AppendBytes(std::vector<std::uint8_t>& image, const void* bytes, std::size_t size) {
  const auto* first = static_cast<const std::uint8_t*>(bytes);
  image.insert(image.end(), first, first + size);
}

// The bitmap as a BMP file: file header, information header, colour table for depths up to
// 8 bits, then the rows bottom-up. GetDIBits reads the pixels without selecting the bitmap
// into the device context, so a caller's selection of it stays as it was.
std::vector<std::uint8_t> EncodeBmpFile(HBITMAP bitmap) {
  BITMAP description{};
  if (!bitmap || GetObjectType(bitmap) != OBJ_BITMAP || !GetObjectW(bitmap, sizeof description, &description))
    throw platform::Exception("Неверный дескриптор точечного рисунка"_cp1251);

  const WORD bitCount = ImageBitCount(description);
  const std::size_t colourCount = bitCount <= 8 ? std::size_t{1} << bitCount : 0;
  const std::size_t width = description.bmWidth;
  const std::size_t height = description.bmHeight;
  const std::size_t rowSize = (width * bitCount + 31) / 32 * 4;  // rows end on 32-bit bounds
  std::vector<std::uint8_t> pixels(rowSize * height);

  DibInfo info{};
  info.Header.biSize = sizeof info.Header;
  info.Header.biWidth = description.bmWidth;
  info.Header.biHeight = description.bmHeight;  // positive: bottom-up, as BMP files are
  info.Header.biPlanes = 1;
  info.Header.biBitCount = bitCount;
  info.Header.biCompression = BI_RGB;

  const platform::TMemoryDCHandle dc(CreateCompatibleDC(nullptr));
  if (!dc || GetDIBits(dc.Get(), bitmap, 0, description.bmHeight, pixels.data(),
                       reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) != description.bmHeight)
    throw platform::Exception("Не удалось прочитать точечный рисунок"_cp1251);
  // GetDIBits may leave these as it likes; the file states them plainly.
  info.Header.biSizeImage = static_cast<DWORD>(pixels.size());
  info.Header.biClrUsed = 0;
  info.Header.biClrImportant = 0;

  const std::size_t colourTableSize = colourCount * sizeof(RGBQUAD);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = static_cast<DWORD>(sizeof file + sizeof info.Header + colourTableSize);
  file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());

  std::vector<std::uint8_t> image;
  image.reserve(file.bfSize);
  AppendBytes(image, &file, sizeof file);
  AppendBytes(image, &info.Header, sizeof info.Header);
  AppendBytes(image, info.Colours, colourTableSize);
  AppendBytes(image, pixels.data(), pixels.size());
  return image;
}

}  // namespace

void SaveBitmapToStream(HBITMAP bitmap, IStream* stream) {
  if (!stream) throw platform::Exception("Не задан OLE-поток для записи рисунка"_cp1251);
  const std::vector<std::uint8_t> image = EncodeBmpFile(bitmap);

  const auto length = static_cast<std::uint32_t>(image.size());
  const std::uint8_t lengthBytes[4] = {
      static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
      static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
  constexpr std::string_view kWriteFailed = "Ошибка при записи в OLE-поток"_cp1251;
  CheckHResult(stream->Write(lengthBytes, sizeof lengthBytes, nullptr), kWriteFailed);
  CheckHResult(stream->Write(image.data(), length, nullptr), kWriteFailed);
}

#else

// No COM library here: the same 38 characters as its formatting routine gives.
std::string GuidToText(const GUID& guid) {
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return text;
}

void SaveBitmapToStream(HBITMAP, IStream*) {
  throw platform::Exception("There are no bitmaps in this build");
}

#endif
