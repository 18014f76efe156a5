// The scripted session of the reference host program: what its user does, one step a line.
//
//   # a comment; "quoted text" is one word
//   new-objects-layer copies             the layer that the map project names for new objects
//   select all | select layer roads | select label="Участок 2" label="Участок 5" ...
//   move 40 -15 [copies 3] [semantics] [via menu|toolbar|context X Y] [expect-error "TEXT"]
//   rotate 150 80 "30 15 0" [copies 3] [semantics] [via ...] [expect-error "TEXT"]
//   click 152.5 118                      a left click on the map view at a map point
//   view 0 0 500 300                     the map region that the view and the pictures show
//
// Numbers are written with a '.'; the user types them with the decimal separator of the
// user's locale. A script is UTF-8 and may start with a byte-order mark; a line that is not
// UTF-8 is refused. Texts that reach the host (layer names, the angle, an expected error) must
// be Windows-1251 characters.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "demo/Operations.h"

namespace demo {

class EScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How the user opens a tool window.
struct OpenedVia {
  enum class Way { Menu, Toolbar, ContextMenu } How = Way::Menu;
  double X = 0.0;  // the map point of the right click, for the context menu
  double Y = 0.0;
};

struct SetNewObjectsLayer {
  std::string Layer;
};

// The objects whose property has one of the texts; or every object; or a layer's objects.
struct Select {
  bool All = false;
  std::string Layer;
  std::vector<std::pair<std::string, std::string>> PropertyTexts;
};

// One of the add-on's operations: the texts typed into its window and the boxes checked.
struct RunOperation {
  using Operation = demo::Operation;
  Operation What = Operation::Move;
  std::string X;  // dX or the centre's X, as written in the script
  std::string Y;
  std::string Angle;          // "D M S", for an operation that types an angle
  std::optional<int> Copies;  // 1 to kMaxCopies
  bool Semantics = false;
  OpenedVia Via;
  // The add-on's error box that the run must show, its text as written (UTF-8); without it
  // the run must end with the closing message.
  std::optional<std::string> ExpectedError;
};

// The most copies the add-on's window takes.
inline constexpr int kMaxCopies = 1000;

struct Click {
  double X = 0.0;
  double Y = 0.0;
};

// The map region MinX MinY MaxX MaxY that the map view's window shows, and the pictures.
struct SetView {
  double MinX = 0.0;
  double MinY = 0.0;
  double MaxX = 0.0;
  double MaxY = 0.0;
};

struct Step {
  int Line = 0;
  std::string Text;  // the line as written, for the transcript
  std::variant<SetNewObjectsLayer, Select, RunOperation, Click, SetView> Action;
};

// The words of one line: blanks separate, double quotes group, '#' outside quotes ends it.
std::vector<std::string> SplitWords(std::string_view line);

// A UTF-8 text as the host holds it, in Windows-1251; nullopt when a character is not there,
// or the text is no UTF-8.
std::optional<std::string> Cp1251Of(std::string_view utf8);

// Every step of a script text; EScriptError names the line of the first mistake.
std::vector<Step> ParseScript(std::string_view text);

// Whether an error box shows the error that a step expects (both texts Windows-1251): the text as
// written, or that text and the one full stop that the add-on's error display appends to a
// message that lacks one, so that a script need not know which messages end in one.
bool ShowsExpectedError(std::string_view box, std::string_view expected);

}  // namespace demo
