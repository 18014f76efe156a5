// The checked call and the exchange of error texts with the host's error service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "host/M2Addon.h"
#include "refhost/RefHost.h"
#include "tests/support/ErrorServiceScope.h"
#include "tests/support/Query.h"

namespace {

using ::testing::Contains;
using ::testing::Not;
using testsupport::Query;

class HostCall : public ::testing::Test {
 protected:
  // Runs after the test body's own wrappers and scopes are destroyed. ErrorService is not a member
  // of the fixture and must be emptied before the host is asked whether everything was released.
  void TearDown() override {
    ErrorService.Reset();
    EXPECT_TRUE(host.AllReleased());
  }
  refhost::Host host;
};

// Returns the message HostCheck raises for a failed result. An empty text can be a right answer,
// so a missing exception is recorded as a failure of its own; an exception of another type passes
// through to the caller.
std::string FailureText(HRESULT result) {
  try {
    HostCheck(result);
  } catch (const EHResultError& e) {
    return e.Message();
  }
  ADD_FAILURE() << "no exception for 0x" << std::hex << static_cast<std::uint32_t>(result);
  return {};
}

TEST_F(HostCall, ResultsWithBit31ClearPassThroughUnchanged) {
  testsupport::ErrorServiceScope scope(host);
  for (HRESULT result : {S_OK, S_FALSE, HRESULT{2}, HRESULT{0x7FFFFFFF}}) {
    EXPECT_EQ(HostCheck(result), result);
  }
  // The journal shows that successful results did not make HostCheck ask the host for an error.
  EXPECT_THAT(host.JournalNames(), Not(Contains("IM2ErrorInfo.GetError")));
}

TEST_F(HostCall, FailureCarriesTheHostsMessageAndSource) {
  testsupport::ErrorServiceScope scope(host);
  host.SetError("Карта"_cp1251, "Объект не найден"_cp1251);
  // The error is set once before the loop, so every failure must find it still held. The codes run
  // from bit 31 alone to all bits set, and the text comes out as the message, a full stop and the
  // source in brackets.
  for (std::uint32_t result : {0x80004005u, 0x80000000u, 0x80004001u, 0xFFFFFFFFu}) {
    EXPECT_EQ(FailureText(static_cast<HRESULT>(result)), std::string("Объект не найден. [Карта]"_cp1251));
  }
}

TEST_F(HostCall, FailureWithoutAnyTextHasAnEmptyMessage) {
  // Before attach or after detach: no error service at all.
  EXPECT_EQ(FailureText(E_FAIL), "");

  // With a service whose GetError fails.
  testsupport::ErrorServiceScope scope(host);
  host.SetError("S", "M");
  host.FailCall("IM2ErrorInfo.GetError", 1, E_UNEXPECTED);
  EXPECT_EQ(FailureText(E_FAIL), "");
  EXPECT_EQ(FailureText(E_FAIL), "M. [S]");  // only the first GetError was made to fail
}

TEST_F(HostCall, ReportedErrorReachesTheServiceCutTo255) {
  testsupport::ErrorServiceScope scope(host);
  EXPECT_EQ(ReportHostError("message", "source"), E_FAIL);
  EXPECT_EQ(host.Error().Source, "source");
  EXPECT_EQ(host.Error().Message, "message");

  // 256 is one character over the limit and 300 is well over it; both must come back as their
  // first 255 characters, without an error.
  const std::string longMessage(300, 'm'), longSource(256, 's');
  EXPECT_EQ(ReportHostError(longMessage, longSource), E_FAIL);
  EXPECT_EQ(host.Error().Message, longMessage.substr(0, 255));
  EXPECT_EQ(host.Error().Source, longSource.substr(0, 255));

  // And it comes back to the add-on in the host's form when a later call fails.
  ReportHostError("List index out of bounds (3)", "Список макросов"_cp1251);
  EXPECT_EQ(FailureText(E_FAIL), std::string("List index out of bounds (3). [Список макросов]"_cp1251));
}

TEST_F(HostCall, ReportWithoutServiceStillAnswersEFail) {
  EXPECT_EQ(ReportHostError("message", "source"), E_FAIL);
  // No scope was opened here, so the host must not see any call.
  EXPECT_TRUE(host.Journal().empty());
}

// One thing thrown inside the guard: raise throws it, reported is the message the host must then
// hold, and what names the case in a failure.
struct Escaping {
  const char* what;
  std::function<void()> raise;
  std::string reported;
};

// Each case goes through Guarded, which must turn the exception into E_FAIL, run the clean-up and
// report under its own source. The text "M. [S]" of a failed host call is passed on whole as the
// message, not split again, and the thrown 42 covers types outside std::exception.
TEST_F(HostCall, GuardReportsWhateverEscapesAndAnswersEFail) {
  testsupport::ErrorServiceScope scope(host);
  const Escaping cases[] = {
      {"add-on exception", [] { throw platform::Exception("Ошибка"_cp1251); }, std::string("Ошибка"_cp1251)},
      {"failed host call", [] { throw EHResultError("M. [S]"); }, "M. [S]"},
      {"out of memory", [] { throw std::bad_alloc(); }, "Out of memory"},
      {"standard exception", [] { throw std::out_of_range("vector index"); }, "vector index"},
      {"anything else", [] { throw 42; }, "Unknown exception"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that each case has to set it anew.
    bool cleanedUp = false;
    const HRESULT result = Guarded("Источник"_cp1251, c.raise, [&] { cleanedUp = true; });
    EXPECT_EQ(result, E_FAIL) << c.what;
    EXPECT_TRUE(cleanedUp) << c.what;
    EXPECT_EQ(host.Error().Source, std::string("Источник"_cp1251)) << c.what;
    EXPECT_EQ(host.Error().Message, c.reported) << c.what;
  }
}

// A body that returns nothing counts as S_OK, while S_FALSE is handed on and not flattened to
// S_OK. The clean-up belongs to the failure path, so it must not run here.
TEST_F(HostCall, GuardPassesTheBodysResultOnSuccess) {
  bool cleanedUp = false;
  EXPECT_EQ(Guarded("s", [] {}), S_OK);
  EXPECT_EQ(Guarded(
                "s", [] { return S_FALSE; }, [&] { cleanedUp = true; }),
            S_FALSE);
  EXPECT_FALSE(cleanedUp);
  EXPECT_TRUE(host.Journal().empty());
}

// A wrapper made without an interface must raise an error that names the interface. The first call
// is guarded, to see the text reach the host; the others check the exception type directly.
TEST_F(HostCall, EmptyWrapperRaisesInsteadOfCallingThroughNull) {
  testsupport::ErrorServiceScope scope(host);
  const TM2MapView view;
  const HRESULT result = Guarded("Редактор карты"_cp1251, [&] { view.Redraw(); });
  EXPECT_EQ(result, E_FAIL);
  EXPECT_EQ(host.Error().Message, "Host interface IM2MapView is not available");
  EXPECT_THROW(TM2IDsList().GetCount(), EInterfaceMissing);
  TM2Point point{};
  EXPECT_THROW(TM2Contour().GetPoint(0, point), EInterfaceMissing);
}

// The point goes through two contours, so it is added and read twice. The final comparison covers
// the whole struct byte by byte, so a changed kind, a rounded coordinate or a lost extra byte
// fails it.
TEST_F(HostCall, PointOfAnyKindTravelsWithItsCoordinatesAndExtraBytes) {
  const TM2MapObjects objects(Query<IM2MapObjects>(host.HostObject()));
  TM2Point point{};
  point.Kind = 7;
  point.X = 123.456;
  point.Y = -0.5;
  const std::uint8_t extra[8] = {0xFF, 0x00, 0x7F, 0x80, 0x01, 0xFE, 0x55, 0xAA};
  std::memcpy(point.Extra, extra, 8);

  const auto source = objects.CreateContour();
  source.AddPoint(point);
  TM2Point read{};
  source.GetPoint(0, read);
  const auto target = objects.CreateContour();
  target.AddPoint(read);
  TM2Point arrived{};
  target.GetPoint(0, arrived);
  EXPECT_EQ(std::memcmp(&arrived, &point, sizeof point), 0);
  EXPECT_EQ(target.GetPointCount(), 1);
}

TEST_F(HostCall, FailedWrappedCallStopsWithTheHostsText) {
  testsupport::ErrorServiceScope scope(host);
  const TM2MapView view(Query<IM2MapView>(host.HostObject()));
  // The 2 picks the second Redraw, so the first must pass and shows that the wrapper works before
  // the failure.
  host.FailCall("IM2MapView.Redraw", 2, E_FAIL, "Вид карты"_cp1251, "Нет окна"_cp1251);
  EXPECT_NO_THROW(view.Redraw());
  try {
    view.Redraw();
    ADD_FAILURE() << "the second Redraw should fail";
  } catch (const EHResultError& e) {
    EXPECT_EQ(e.Message(), std::string("Нет окна. [Вид карты]"_cp1251));
  }
}

}  // namespace
