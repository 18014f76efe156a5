// The add-on's map editor, the point selector: a press of the left mouse button on the map
// view marks the contour that holds the vertex nearest to the pointer, and its context menu
// opens the move and rotate windows.
#pragma once

#include <cstdint>

#include "addon/M2Editor.h"
#include "host/M2Addon.h"
#include "host/M2Records.h"

class TM2CustomAddon;

class TPointSelector : public TM2CustomEditor {
 public:
  // Uses the host services of addOn until ForgetAddOn.
  explicit TPointSelector(TM2CustomAddon& addOn);
  // Empties PointSelector when it refers to this selector.
  ~TPointSelector() override;

  std::int32_t GetFlags() override;
  // Button 0 only: redraws the view, then marks the contour of the nearest vertex. A failure
  // of the search or of the marking is swallowed: nothing is marked.
  void MouseDown(std::int32_t button, std::int32_t shift, TPoint point) override;
  // The add-on's commands and a closing separator; redraws the view.
  InterfacePtr<IM2ContextMacroAttrsList> GetContextMacros(TPoint point) override;
  // Opens a window of the command with that ID; any other ID does nothing.
  void ExecuteContextMacro(std::int32_t id, std::int32_t param) override;

  // The contour holding the vertex (kind 1 or 2) nearest to mapPoint among the first shapes
  // of the objects met by the square of ±10 map units around it, or null when none is nearer
  // than 100 map units. Sets NotFound. A list or contour that the host does not hand over
  // raises, so that the search stops.
  InterfacePtr<IM2Contour> FindNearestVertex(const TM2MapPoint& mapPoint);
  // Summed and rooted in extended precision, rounded to double.
  static double Distance(const TM2MapPoint& a, const TM2MapPoint& b);

  // 1 when the square of the last search held no object at all, else 0.
  std::int32_t NotFound() const { return NotFound_; }

  // Called by the add-on object that is being destroyed while the host may still hold the
  // selector: from then on every call that needs the add-on raises instead.
  void ForgetAddOn() { AddOn_ = nullptr; }

 private:
  // The add-on object; raises once it is gone.
  TM2CustomAddon& AddOn() const;
  void MarkNearestContour(const TM2MapPoint& mapPoint);

  TM2CustomAddon* AddOn_;  // not owned
  std::int32_t NotFound_ = 0;
};

// The single point selector, or null when there is none.
extern TPointSelector* PointSelector;
