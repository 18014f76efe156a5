// The steps of a script, done by the host's user on the host's map with the add-on attached:
// selections, the add-on's operations through their windows, clicks on the map view. Each step
// and what it showed goes into the transcript.
#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "demo/AddOnSession.h"
#include "demo/MainWindow.h"
#include "demo/MapChanges.h"
#include "demo/Script.h"
#include "demo/Transcript.h"
#include "host/M2Records.h"
#include "refhost/RefHost.h"

namespace demo {

class ToolWindowUser;

// The map view's device: a window of this many pixels shows the whole map.
inline constexpr int kViewWidth = 960;
inline constexpr int kViewHeight = 700;

class ScriptedSession {
 public:
  ScriptedSession(refhost::Host& host, AddOnSession& addOn, MainWindow& mainWindow,
                  std::vector<HostCommand> commands, Transcript& transcript, std::string labelProperty);

  // A step during which the host's memory ran out (refhost::Host::OutOfMemoryCount) ends with
  // std::bad_alloc, as when the program's own memory runs out: the add-on has reported it as any
  // failure of the host, and the session stops there.
  void Do(const Step& step);

  // The map points of the left clicks, and the contours shown marked after the last one.
  const std::vector<TM2MapPoint>& Clicks() const { return clicks_; }
  const std::vector<std::vector<TM2Point>>& Marked() const { return marked_; }
  // The objects that the session's runs wrote (SetObjectShapes) and made (CreateObject).
  const std::set<std::string>& Written() const { return written_; }
  const std::set<std::string>& Created() const { return created_; }
  // The map region of the last view step, which the pictures show; none without one.
  const std::optional<SetView>& View() const { return shownRegion_; }

 private:
  void Do(const SetNewObjectsLayer& step);
  void Do(const Select& step);
  void Do(const RunOperation& step);
  void Do(const Click& step);
  void Do(const SetView& step);

  // The parts of a run of an operation (Do(const RunOperation&)), in their order.

  // What the user saw after pressing "Выполнить": the closing message or the error, and the time
  // from the press to the answered message.
  struct RunShown {
    std::optional<std::string> Closing;
    std::optional<std::string> Error;
    std::chrono::duration<double, std::milli> Elapsed{};
  };
  // The add-on's command of the operation; ESessionError without one.
  const HostCommand& CommandFor(const OperationTerms& operation) const;
  // Types the step's numbers into the window and sets its boxes and count.
  static void FillIn(ToolWindowUser& user, const RunOperation& step, const OperationTerms& operation);
  // Presses "Выполнить", then reads and answers each message box that the run shows.
  RunShown PressRun(ToolWindowUser& user);
  // The calls of the run, from the journal since `journalFrom` or, without one, from the counts.
  RunCalls CallsOf(const std::vector<refhost::SharedObject>& before,
                   const std::vector<refhost::SharedObject>& after, std::size_t journalFrom,
                   const ExpectedRun& expected) const;
  // Keeps what the run wrote and made, and shows it with the run's time.
  void ReportRun(std::size_t objectCount, const RunCalls& calls,
                 std::chrono::duration<double, std::milli> elapsed);
  // What is wrong with the messages that the run showed: the closing message's counts against
  // the calls, or an error where none or another was expected.
  std::vector<std::string> FaultsOfMessages(const RunOperation& step, const RunShown& shown,
                                            const RunCalls& calls);
  void ReportFaults(const std::vector<std::string>& faults, bool closed);
  // Presses "Отменить" and shows whether the window closed and how often the view refreshed.
  void Cancel(ToolWindowUser& user);

  // Throws std::bad_alloc when memory has run out in the host since the step began.
  void StopIfOutOfMemory() const;
  HWND OpenWindow(const RunOperation& step, const OperationTerms& operation, const HostCommand& command);
  // The device point of a map point; ESessionError when the view's 32-bit device coordinates
  // cannot address it.
  TPoint ToDevice(double x, double y) const;
  // What the step's run should do to the map, worked out here.
  ExpectedRun Expected(const RunOperation& step) const;
  // How the transcript names an object: its ID, layer and label.
  std::string Describe(const std::string& id) const;
  void ReportMarkedContours(const TM2MapPoint& click, std::size_t journalFrom);
  // The owner of a marked contour: the object whose first shape the add-on read into the
  // contour that it drew, or every object with a shape of those points.
  std::string OwnerOf(const refhost::DrawnContour& contour, std::size_t journalFrom) const;

  refhost::Host& host_;
  AddOnSession& addOn_;
  MainWindow& mainWindow_;
  std::vector<HostCommand> commands_;
  Transcript& transcript_;
  std::string labelProperty_;
  refhost::ViewTransform view_;
  std::vector<std::string> selection_;
  std::vector<TM2MapPoint> clicks_;
  std::vector<std::vector<TM2Point>> marked_;
  std::optional<SetView> shownRegion_;
  std::set<std::string> written_;
  std::set<std::string> created_;
  int outOfMemoryCount_ = 0;  // the host's count when the step began
};

}  // namespace demo
