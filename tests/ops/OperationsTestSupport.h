// What the tests of the move and rotate windows share: an add-on object attached to the
// reference host, windows opened as the add-on's commands open them, runs whose message boxes
// are read and answered, and a look at the map afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "addon/M2CustomAddon.h"
#include "ops/frm.h"
#include "ops/rotater.h"
#include "platform/ComServer.h"
#include "platform/NumberText.h"
#include "platform/text.h"
#include "refhost/RefHost.h"
#include "refhost/User.h"
#include "tests/support/ClosingMessage.h"

namespace opstest {

using refhost::BoxesShownBy;
using refhost::Point;
using refhost::TBox;

inline constexpr GUID kTestAddOnGuid = {
    0x6A1D0F32, 0x0003, 0x0002, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}};

// The closing message of a run.
inline std::string Closing(int created, int changed) { return testsupport::ClosingMessage(created, changed); }

// The text of the error box for an exception message.
inline std::string ErrorBoxText(std::string_view message) { return platform::MessageWithFullStop(message); }

// What a run that shows the one box with this text gives.
inline std::vector<std::string> Only(std::string_view text) { return {std::string(text)}; }

inline std::vector<std::string> Texts(const std::vector<TBox>& boxes) {
  std::vector<std::string> texts;
  for (const auto& box : boxes) texts.push_back(box.Text);
  return texts;
}

// A point with its Extra bytes filled from a seed, so that a changed byte shows.
inline TM2Point MarkedPoint(double x, double y, std::int32_t kind, std::uint8_t seed) {
  TM2Point point = Point(x, y, kind);
  for (std::uint8_t& byte : point.Extra) byte = seed++;
  return point;
}

class OperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetDecimalSeparator('.');
    platform::InitializeComServer();
    InitializeAddOnFramework();
    addOn = std::make_unique<TM2CustomAddon>(kTestAddOnGuid, "SHIFT", "Операции с объектом"_cp1251, 0);
    addOn->Attach(host.HostObject());
  }

  void TearDown() override {
    addOn->Detach();  // destroys every window
    EXPECT_TRUE(addOn->Windows().empty());
    addOn.reset();
    FinalizeAddOnFramework();
    platform::FinalizeComServer();
    platform::ResetDecimalSeparator();
    EXPECT_TRUE(host.AllReleased()) << HeldText();
    EXPECT_TRUE(platform::CanUnloadNow());
  }

  std::string HeldText() const { return host.HeldReferencesText(); }

  // The windows as the add-on's commands open them, over the selection of the moment.
  TMainForm& OpenMoveWindow() {
    ShowMoveWindow();
    return LastWindow<TMainForm>();
  }
  TfRotater& OpenRotateWindow() {
    ShowRotateWindow();
    return LastWindow<TfRotater>();
  }
  // Raises when no window was opened, failing the test.
  template <class Window>
  Window& LastWindow() {
    if (addOn->Windows().empty()) throw std::runtime_error("the command opened no window");
    return dynamic_cast<Window&>(*addOn->Windows().back());
  }

  // Fills in the numbers and presses "Выполнить": the boxes the run showed.
  static std::vector<TBox> Run(TMainForm& window, std::string_view x, std::string_view y) {
    window.eX.SetText(x);
    window.eY.SetText(y);
    return BoxesShownBy([&] { window.Button2.Click(); });
  }

  // Switches copying on with a count, and semantics copying as asked.
  static void SetCopies(TMainForm& window, int count, bool withSemantics = false) {
    if (!window.CheckBox1.Checked()) window.CheckBox1.Click();
    window.UpDown1.SetPosition(count);
    if (window.cbSemCopy.Checked() != withSemantics) window.cbSemCopy.Click();
  }

  // An object of one shape (style "s") with one contour holding the points.
  std::string AddObject(std::vector<TM2Point> points, refhost::Attributes data = {},
                        std::string_view layer = refhost::kDefaultLayer) {
    return host.AddObject(layer, {{std::move(points), "s"}}, std::move(data));
  }

  // The points of the object's first shape.
  std::vector<TM2Point> PointsOf(std::string_view object) const {
    const auto shapes = host.Object(object).Shapes;
    return shapes.empty() ? std::vector<TM2Point>{} : shapes.front().Points;
  }

  // A coordinate of a point of the object's first shape, copied out of the packed record.
  double X(std::string_view object, std::size_t point = 0) const { return PointsOf(object).at(point).X; }
  double Y(std::string_view object, std::size_t point = 0) const { return PointsOf(object).at(point).Y; }

  int CallsOf(std::string_view method) const {
    int calls = 0;
    for (const auto& name : host.JournalNames()) calls += name == method;
    return calls;
  }

  // The objects that were made after the given ones, in creation order.
  std::vector<std::string> MadeAfter(std::size_t existing) const {
    const auto ids = host.ObjectIDs();
    return {ids.begin() + static_cast<std::ptrdiff_t>(std::min(existing, ids.size())), ids.end()};
  }

  refhost::Host host;
  std::unique_ptr<TM2CustomAddon> addOn;
};

}  // namespace opstest
