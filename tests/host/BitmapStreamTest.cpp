// The bitmap hand-over: a 32-bit length and a BMP file image written into a real OLE stream,
// and what happens to the stream and to the caller's bitmap when a write fails.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/AUtils.h"
#include "platform/Handle.h"
#include "platform/InterfacePtr.h"
#include "platform/text.h"

namespace {

using platform::InterfacePtr;

using UniqueBitmap = platform::TBitmapHandle;
using UniqueBrush = platform::TOwnedHandle<HBRUSH, DeleteObject>;
using UniqueDC = platform::TMemoryDCHandle;

// The tests compare the whole message with this text, so any addition to it fails them.
const std::string kWriteFailed(std::string("Ошибка при записи в OLE-поток"_cp1251));

// Passing nullptr lets the stream allocate its own memory, and TRUE makes it free that memory on
// its last release. A failure here is recorded with EXPECT because ASSERT cannot be used in a
// function that returns a value.
InterfacePtr<IStream> NewMemoryStream() {
  InterfacePtr<IStream> stream;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), S_OK);
  return stream;
}

// Everything the stream holds, from its start.
std::vector<std::uint8_t> ContentsOf(IStream* stream) {
  // STATFLAG_NONAME keeps Stat from allocating a name that this function would have to free.
  STATSTG stat{};
  EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
  // Reading moves the stream's own position: it starts from 0 here and is left at the end,
  // whatever it was before the call.
  EXPECT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), S_OK);
  ULONG read = 0;
  EXPECT_EQ(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read), S_OK);
  EXPECT_EQ(read, bytes.size());
  return bytes;
}

// Copies the bytes instead of casting a pointer, because the offset need not suit the alignment of
// T: the info header starts at byte 14. If the value does not fit completely inside the bytes, the
// result is all zeros, so a short image shows up as failed comparisons and not as a read past the
// end.
template <class T>
T ReadAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  T value{};
  if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// The stream's contents taken apart: the length word and the BMP image behind it.
struct WrittenImage {
  // A stream shorter than four bytes gives length 0 and an empty image. The headers are read from
  // image, not from the stream, so their offsets count from the start of the BMP file.
  explicit WrittenImage(const std::vector<std::uint8_t>& stream)
      : length(ReadAt<std::uint32_t>(stream, 0)),
        image(stream.size() >= 4 ? stream.begin() + 4 : stream.end(), stream.end()),
        file(ReadAt<BITMAPFILEHEADER>(image, 0)),
        info(ReadAt<BITMAPINFOHEADER>(image, sizeof(BITMAPFILEHEADER))) {}

  std::uint32_t length;
  // Must stay declared before file and info: members are initialised in the order of declaration,
  // and those two read from it.
  std::vector<std::uint8_t> image;
  BITMAPFILEHEADER file;
  BITMAPINFOHEADER info;
};

// Gives 0 when GetObjectW cannot describe the handle as a bitmap, which IsUsableDibSection takes
// as a sign that the bitmap is gone.
int BitsPerPixelOf(HBITMAP bitmap) {
  BITMAP description{};
  return GetObjectW(bitmap, sizeof description, &description) ? description.bmBitsPixel : 0;
}

// Still the caller's: it describes itself and can be selected, which fails while another
// device context holds it. Only a DIB section can be selected whatever its depth.
bool IsUsableDibSection(HBITMAP bitmap) {
  if (BitsPerPixelOf(bitmap) == 0) return false;
  const UniqueDC dc(CreateCompatibleDC(nullptr));
  const HGDIOBJ previous = SelectObject(dc.Get(), bitmap);
  if (!previous) return false;
  // The bitmap must leave the device context again, or the check itself would keep it selected and
  // get in the way of a later selection or deletion.
  SelectObject(dc.Get(), previous);
  return true;
}

class SaveBitmapAtDepth : public testing::TestWithParam<int> {};

TEST_P(SaveBitmapAtDepth, WritesLengthThenBmpFileOfThatDepth) {
  const int depth = GetParam();
  // No pixels are given, so their values are undefined; this test therefore checks the headers and
  // sizes and leaves the pixel bytes to the paletted test.
  const UniqueBitmap bitmap(CreateBitmap(16, 16, 1, depth, nullptr));
  ASSERT_TRUE(bitmap);
  const InterfacePtr<IStream> stream = NewMemoryStream();

  SaveBitmapToStream(bitmap.Get(), stream.Get());

  const WrittenImage written(ContentsOf(stream.Get()));
  // Up to 8 bits a pixel, the file has one 4-byte entry for each possible colour: 8 bytes at depth
  // 1, 64 at depth 4, 1024 at depth 8. At 24 and 32 bits there is no table.
  const std::size_t colourTable = depth <= 8 ? (std::size_t{1} << depth) * sizeof(RGBQUAD) : 0;
  // BMP rows are padded to whole 32-bit words. Sixteen pixels at depth 1 need 16 bits but take 4
  // bytes; at depth 24 they need 384 bits and take 48 bytes.
  const std::size_t rowSize = (16 * depth + 31) / 32 * 4;
  EXPECT_EQ(written.length, written.image.size());
  // Stops the test before the indexing below if the image lacks its two headers, 14 and 40 bytes
  // long.
  ASSERT_GE(written.image.size(), 54u);
  EXPECT_EQ(written.image[0], 'B');
  EXPECT_EQ(written.image[1], 'M');
  EXPECT_EQ(written.file.bfSize, written.length);
  EXPECT_EQ(written.file.bfOffBits, 14 + 40 + colourTable);
  // At depth 4 the pixels start at 14 + 40 + 64 = 118 and take 8 * 16 = 128 bytes, so the length
  // is 246. The length word does not count its own four bytes.
  EXPECT_EQ(written.length, written.file.bfOffBits + rowSize * 16);
  EXPECT_EQ(written.info.biSize, 40u);
  EXPECT_EQ(written.info.biWidth, 16);
  EXPECT_EQ(written.info.biHeight, 16);
  EXPECT_EQ(written.info.biPlanes, 1);
  EXPECT_EQ(written.info.biBitCount, depth);
  EXPECT_EQ(written.info.biCompression, static_cast<DWORD>(BI_RGB));
  // Asked after the save, this shows that the caller's handle still names a bitmap of the same
  // depth.
  EXPECT_EQ(BitsPerPixelOf(bitmap.Get()), depth);
}

INSTANTIATE_TEST_SUITE_P(BitsPerPixel, SaveBitmapAtDepth, testing::Values(1, 4, 8, 24, 32));

// An 8-bit DIB section with a palette of its own and a row pattern that tells top from bottom.
struct PalettedBitmap {
  // The colours must directly follow the header, because the struct is passed to CreateDIBSection
  // as a BITMAPINFO with room for 256 entries.
  struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info{};
  UniqueBitmap bitmap;

  PalettedBitmap() {
    // The positive height makes the rows bottom-up, and a zero count of used colours means the
    // full 256 for an 8-bit bitmap.
    info.header = {sizeof(BITMAPINFOHEADER), 16, 16, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    // RGBQUAD stores blue, green, red, so entry 10 is blue 10, green 245, red 5. Each entry
    // differs from the others, so a shifted or reordered table is noticed.
    for (int i = 0; i < 256; ++i)
      info.colours[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
    void* bits = nullptr;
    bitmap.Reset(
        CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0));
    // If creation failed, bitmap stays empty and there are no pixels to fill; the tests assert on
    // bitmap before using it.
    if (!bits) return;
    auto* pixels = static_cast<std::uint8_t*>(bits);  // bottom-up: row 0 is the lowest
    // Sixteen one-byte pixels already fill whole 32-bit words, so rows have no padding and the
    // bytes run from 0 to 255, each value once.
    for (int row = 0; row < 16; ++row)
      for (int column = 0; column < 16; ++column)
        pixels[row * 16 + column] = static_cast<std::uint8_t>(row * 16 + column);
  }
};

TEST(SaveBitmapToStream, KeepsTheColourTableAndRowsOfAPalettedBitmap) {
  const PalettedBitmap source;
  ASSERT_TRUE(source.bitmap);
  const InterfacePtr<IStream> stream = NewMemoryStream();

  SaveBitmapToStream(source.bitmap.Get(), stream.Get());

  const WrittenImage written(ContentsOf(stream.Get()));
  // The sum is 14 + 40 + 1024 + 256 = 1334 bytes. It is asserted because the memcmp and the pixel
  // loop below index into the image.
  ASSERT_EQ(written.image.size(), 14u + 40 + 256 * 4 + 16 * 16);
  EXPECT_EQ(std::memcmp(written.image.data() + 54, source.info.colours, sizeof source.info.colours), 0);
  ASSERT_EQ(written.file.bfOffBits, 14u + 40 + 256 * 4);
  // The file keeps the bottom-up order of the section, so byte i holds i. Rows written top first
  // would begin with 240.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(written.image[written.file.bfOffBits + i], i) << "pixel byte " << i;
  EXPECT_TRUE(IsUsableDibSection(source.bitmap.Get()));
}

TEST(SaveBitmapToStream, WritesFromTheStreamsCurrentPosition) {
  const UniqueBitmap bitmap(CreateBitmap(16, 16, 1, 4, nullptr));
  const InterfacePtr<IStream> stream = NewMemoryStream();
  const char before[] = "head";
  ASSERT_EQ(stream->Write(before, 4, nullptr), S_OK);

  SaveBitmapToStream(bitmap.Get(), stream.Get());

  const std::vector<std::uint8_t> contents = ContentsOf(stream.Get());
  ASSERT_GT(contents.size(), 8u);
  EXPECT_EQ(std::memcmp(contents.data(), before, 4), 0);
  // The four bytes of "head" come first, the length word is at offset 4 and the image at 8, so the
  // length must equal everything after the first eight bytes.
  EXPECT_EQ(ReadAt<std::uint32_t>(contents, 4), contents.size() - 8);
  EXPECT_EQ(contents[8], 'B');
}

// An OLE stream over a real one whose N-th write fails; counts the writes asked of it and the
// references held on it. It lives on the test's stack, so its last Release frees nothing.
class FailingStream final : public IStream {
 public:
  FailingStream(InterfacePtr<IStream> inner, int failingWrite)
      : inner_(std::move(inner)), failingWrite_(failingWrite) {}

  int Writes() const { return writes_; }
  ULONG References() const { return references_; }

  // Follows the COM rules: the out pointer is cleared before an unknown interface is refused, and
  // each pointer handed out adds a reference for the caller to release.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_ISequentialStream && iid != IID_IStream) return E_NOINTERFACE;
    *object = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }

  HRESULT STDMETHODCALLTYPE Write(const void* data, ULONG size, ULONG* written) override {
    // Writes are numbered from 1. The failing one is counted but never reaches the inner stream,
    // so Writes includes it while the stored bytes do not.
    if (++writes_ == failingWrite_) return STG_E_WRITEFAULT;
    return inner_->Write(data, size, written);
  }
  HRESULT STDMETHODCALLTYPE Read(void* data, ULONG size, ULONG* read) override {
    return inner_->Read(data, size, read);
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    return inner_->Seek(move, origin, position);
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override { return inner_->SetSize(size); }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                   ULARGE_INTEGER* written) override {
    return inner_->CopyTo(target, size, read, written);
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override { return inner_->Commit(flags); }
  HRESULT STDMETHODCALLTYPE Revert() override { return inner_->Revert(); }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override {
    return inner_->LockRegion(offset, size, type);
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override {
    return inner_->UnlockRegion(offset, size, type);
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override { return inner_->Stat(stat, flags); }
  // Refused, since writes through a clone of the inner stream would go past the counter.
  HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override {
    if (clone) *clone = nullptr;
    return E_NOTIMPL;
  }

 private:
  InterfacePtr<IStream> inner_;
  int failingWrite_;
  int writes_ = 0;
  // Starts at 0, not 1, because the test owns the object without a reference; after balanced
  // AddRef and Release calls it is back at 0.
  ULONG references_ = 0;
};

struct FailingWriteCase {
  int failingWrite;
  std::size_t bytesWritten;  // what reached the real stream before the failure

  friend void PrintTo(const FailingWriteCase& c, std::ostream* os) {
    *os << "write " << c.failingWrite << " fails";
  }
};

class SaveBitmapFailingWrite : public testing::TestWithParam<FailingWriteCase> {};

TEST_P(SaveBitmapFailingWrite, RaisesTheWriteErrorAndStopsThere) {
  const FailingWriteCase c = GetParam();
  PalettedBitmap caller;
  ASSERT_TRUE(caller.bitmap);
  const InterfacePtr<IStream> inner = NewMemoryStream();
  // The test keeps its own pointer to the inner stream, so it can read what arrived without going
  // through the failing wrapper.
  FailingStream stream(inner, c.failingWrite);

  try {
    SaveBitmapToStream(caller.bitmap.Get(), &stream);
    ADD_FAILURE() << "no exception when write " << c.failingWrite << " failed";
  } catch (const EHResultError& e) {
    EXPECT_EQ(e.Message(), kWriteFailed);
  }

  EXPECT_EQ(stream.Writes(), c.failingWrite);  // nothing is written after a failed write
  EXPECT_EQ(ContentsOf(inner.Get()).size(), c.bytesWritten);
  // Shows that the references taken on the stream were given back although the save ended in an
  // exception.
  EXPECT_EQ(stream.References(), 0u);
  EXPECT_TRUE(IsUsableDibSection(caller.bitmap.Get()));
  // Detach takes the handle away from its owner, which would otherwise delete it a second time.
  // DeleteObject fails for a bitmap still selected into a device context, so success also shows
  // that none holds it.
  EXPECT_TRUE(DeleteObject(caller.bitmap.Detach()));  // still the caller's to delete
}

// When write 1 fails, nothing has arrived. When write 2 fails, the 4-byte length is already in the
// stream and stays there, without an image behind it.
INSTANTIATE_TEST_SUITE_P(WriteNumber, SaveBitmapFailingWrite,
                         testing::Values(FailingWriteCase{1, 0}, FailingWriteCase{2, 4}));

TEST(SaveBitmapToStream, RefusesAMissingStreamOrAHandleThatIsNoBitmap) {
  const PalettedBitmap caller;
  EXPECT_THROW(SaveBitmapToStream(caller.bitmap.Get(), nullptr), platform::Exception);
  EXPECT_TRUE(IsUsableDibSection(caller.bitmap.Get()));

  // A brush is a valid GDI handle of the wrong kind, so a test for null alone would not refuse it.
  const UniqueBrush brush(CreateSolidBrush(RGB(1, 2, 3)));
  for (HBITMAP handle : {static_cast<HBITMAP>(nullptr), reinterpret_cast<HBITMAP>(brush.Get())}) {
    // Each handle gets a new stream, so the empty contents below prove that this very call wrote
    // nothing, not even the length.
    const InterfacePtr<IStream> stream = NewMemoryStream();
    EXPECT_THROW(SaveBitmapToStream(handle, stream.Get()), platform::Exception);
    EXPECT_TRUE(ContentsOf(stream.Get()).empty());
  }
}

}  // namespace

#endif
