// Turns through the product DLL's rotate window, as the host's user makes them, of points whose
// differences from the centre lie on either side of the bounds within which the DLL squares
// them: its own compiler, floating-point unit and C library decide what overflows there.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host/M2Interfaces.h"
#include "platform/Handle.h"
#include "platform/InterfacePtr.h"
#include "platform/text.h"
#include "refhost/RefHost.h"
#include "tests/support/ClosingMessage.h"
#include "tests/support/TurnBounds.h"
#include "tests/sweep/AddOnUnderTest.h"

namespace {

using refhost::Point;

constexpr std::int32_t kRotateCommand = 2;

TEST(TurnInTheLibrary, DifferencesFromTheCentreOnEitherSideOfTheBoundsOfTheSquaresTurnWhole) {
  const sweep::AddOnUnderTest library;
  const platform::TWindowHandle mainWindow(CreateWindowExW(0, L"STATIC", L"Host", WS_POPUP | WS_VISIBLE, 0, 0,
                                                           40, 40, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(mainWindow) << "no display";
  refhost::Host host;
  host.SetMainWindow(mainWindow.Get());
  {
    const platform::InterfacePtr<IM2AddOn> addOn = library.Create();
    ASSERT_TRUE(addOn);
    ASSERT_EQ(addOn->Attach(host.HostObject()), S_OK);
    for (const auto& c : testsupport::kTurnBoundCases) {
      SCOPED_TRACE(c.What);
      const std::string object = host.AddObject(refhost::kDefaultLayer, {{{Point(c.DX, c.DY)}, "point"}});
      host.SetSelection({object});
      ASSERT_EQ(addOn->ExecuteMacro(kRotateCommand, 0), S_OK);
      const auto window = library.LastToolWindow(mainWindow.Get());
      window->Type("X", "0");
      window->Type("Y", "0");
      window->Type("Угол"_cp1251, testsupport::kTurnBoundAngle);
      const std::vector<refhost::TBox> boxes = window->Execute();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].Text, testsupport::ClosingMessage(0, 1));
      window->Cancel();
      const TM2Point turned = host.Object(object).Shapes.at(0).Points.at(0);
      EXPECT_TRUE(testsupport::TurnedAsTheMatrixPutsIt({turned.X, turned.Y}, c));
    }
    EXPECT_EQ(addOn->Detach(), S_OK);
  }
  host.DetachAllEditors();
  EXPECT_TRUE(host.AllReleased()) << host.HeldReferencesText();
  EXPECT_TRUE(host.HeldAddOnReferences().empty());
  EXPECT_EQ(library.CanUnloadNow(), S_OK);
}

}  // namespace

#endif
