// The move operation: a tool window that is at the same time the engine of its runs. Each run
// goes over the objects that were selected when the window was shown and shifts them, in
// place or as a chain of shifted copies. The rotate window derives from it and replaces the
// point transform.
#pragma once

#include <cmath>
#include <cstdint>

#include "addon/DllForm.h"
#include "host/M2Addon.h"
#include "host/M2Records.h"
#include "platform/text.h"

class TM2CustomAddon;

class TMainForm : public TM2AddonForm {
 public:
  TMainForm();

  // One run over the selection: reads the numbers, then transforms every selected object in
  // place or makes its chain of copies, and shows the counts.
  virtual void Execute();
  // A new contour with the points of source in their order, those of kinds 1, 2 and 3
  // transformed; source is not changed.
  virtual TM2Contour TransformContour(const TM2Contour& source);
  // The move: the point shifted by (FX, FY).
  virtual TM2MapPoint TransformPoint(const TM2MapPoint& point);

  // The handlers the layout binds.
  void FormShow();
  void FormClose(platform::TCloseAction& action);
  void Button3Click();
  void CheckBox1Click();
  void Button2Click();

  // The layout: kind, name, text, then left, top, width, height, then the settings.
  TButton Button2{this, "Выполнить"_cp1251, {124, 140, 75, 25}, {.TabOrder = 0, .Default = true}};
  TButton Button3{this, "Отменить"_cp1251, {216, 140, 75, 25}, {.TabOrder = 1}};
  TLabel Label1{this, "Перемещение объектов на "_cp1251, {8, 8, 142, 13}};
  TEdit eX{this, "", {24, 24, 89, 21}, {.TabOrder = 2}};
  TLabel Label2{this, "X", {8, 24, 7, 13}};
  TLabel Label3{this, "Y", {120, 24, 7, 13}};
  TEdit eY{this, "", {136, 24, 89, 21}, {.TabOrder = 3}};
  TCheckBox CheckBox1{this, "Создать копию"_cp1251, {8, 56, 97, 17}, {.TabOrder = 4}};
  TLabel Label4{this, "Повторить"_cp1251, {8, 80, 54, 13}, {.Enabled = false}};
  TEdit eCopy{this, "1", {72, 80, 49, 21}, {.Enabled = false, .TabOrder = 5}};
  TUpDown UpDown1{this,
                  "",
                  {121, 80, 16, 21},
                  {.Enabled = false, .TabOrder = 6, .Min = 1, .Max = 1000, .Position = 1, .Buddy = &eCopy}};
  TLabel Label5{this, "раз"_cp1251, {144, 80, 18, 13}, {.Enabled = false}};
  TCheckBox cbSemCopy{
      this, "Копировать семантику"_cp1251, {8, 112, 161, 17}, {.Enabled = false, .TabOrder = 7}};
  TProgressBar ProgressBar1{
      this, "", {0, 168, 294, 9}, {.TabOrder = 8, .Min = 0, .Max = 100, .Smooth = true}};

 protected:
  // Read from eX and eY at the start of each run: the offset, or the rotate window's centre.
  double FX = 0.0;
  double FY = 0.0;

  // The loop of TransformContour, transform called for each point that moves with the
  // geometry. A window calls its own transform through it directly, where a virtual call at
  // every point costs a few per cent of a run.
  template <class Transform>
  TM2Contour TransformContourWith(const TM2Contour& source, const Transform& transform);

 private:
  // Kinds 1 and 2 are vertices, 3 a point that moves with the geometry; the others carry no
  // coordinates to change.
  static bool MovesWithGeometry(std::int32_t kind) {
    return kind == kPointVertex1 || kind == kPointVertex2 || kind == kPointAttached;
  }
  [[noreturn]] static void ThrowNotFinite();
  const TM2MapObjects& MapObjects() const;

  // The run's counts, signed 32-bit as the closing message shows them.
  struct TRunCounts {
    std::int32_t Created = 0;
    std::int32_t Changed = 0;
  };
  // What the window's controls ask of the run, read once when it starts: the user cannot
  // change a control while the run holds the window's thread.
  struct TRunChoices {
    int Passes = 1;          // the count that the box shows, also in place
    bool Copying = false;    // "Создать копию"
    bool Semantics = false;  // "Копировать семантику"
  };

  // The add-on object the window registered with, attached to the host: the engine's services.
  TM2CustomAddon& Services() const;
  // The passes of a run: the whole number that the count box shows, within 1 to 1000; any
  // other text raises, naming the range.
  int RepeatCount() const;
  // The R passes over the selected object at index, R being the count the box shows.
  void ProcessObject(std::int32_t index, const TM2ID& layer, const TRunChoices& choices, TRunCounts& counts);
  // A new shape list with the shapes of source, their contours transformed.
  TM2ShapeList TransformShapes(const TM2ShapeList& source);
  void ShowProgress(std::int32_t index);

  // Obtained when the window is shown; empty when the map view failed to give it.
  TM2IDsList FSelectedIDs;
};

template <class Transform>
TM2Contour TMainForm::TransformContourWith(const TM2Contour& source, const Transform& transform) {
  const TM2Contour result = MapObjects().CreateContour();
  const std::int32_t count = source.GetPointCount();
  const TM2ContourPoints from = source.Points();
  const TM2ContourPoints to = result.Points();
  for (std::int32_t index = 0; index < count; ++index) {
    // The whole record goes on as read: kind, Extra bytes and, unless it moves, coordinates.
    TM2Point point;
    from.GetPoint(index, point);
    if (MovesWithGeometry(point.Kind)) {
      const TM2MapPoint moved = transform(TM2MapPoint{point.X, point.Y});
      point.X = moved.X;
      point.Y = moved.Y;
      // Checked before anything of the object is written.
      if (!std::isfinite(point.X) || !std::isfinite(point.Y)) ThrowNotFinite();
    }
    to.AddPoint(point);
  }
  return result;
}

// Opens a new move window over the current selection.
void ShowMoveWindow();
