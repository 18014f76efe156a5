// The add-on as a host meets it, the same for the fault sweep of both builds: natively the
// statically linked library, initialised and finalised as the library's entry does it; in the
// Win32 build the real objops.dll beside the test program, loaded and called through its
// exports. Its tool windows are driven as a user drives them.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "host/M2Interfaces.h"
#include "platform/InterfacePtr.h"
#include "platform/com.h"
#include "refhost/User.h"

namespace sweep {

// One of the add-on's open tool windows.
class ToolWindow {
 public:
  virtual ~ToolWindow() = default;
  // Replaces the text of the box next to the label "X", "Y" or "Угол" (Windows-1251).
  virtual void Type(std::string_view label, std::string_view text) = 0;
  // Checks "Создать копию", sets the count, and checks "Копировать семантику" if asked.
  virtual void SetCopies(int count, bool withSemantics) = 0;
  // Presses "Выполнить": the message boxes that the run showed, each answered with OK.
  virtual std::vector<refhost::TBox> Execute() = 0;
  // Presses "Отменить".
  virtual void Cancel() = 0;
};

class AddOnUnderTest {
 public:
  AddOnUnderTest();
  ~AddOnUnderTest();
  AddOnUnderTest(const AddOnUnderTest&) = delete;
  AddOnUnderTest& operator=(const AddOnUnderTest&) = delete;

  // A new add-on object from the class factory, as COM makes it for the host.
  platform::InterfacePtr<IM2AddOn> Create() const;
  // What DllCanUnloadNow answers.
  HRESULT CanUnloadNow() const;
  // The tool window that the add-on opened last, owned by the host's main window.
  std::unique_ptr<ToolWindow> LastToolWindow(HWND hostMainWindow) const;

 private:
  struct Library;
  std::unique_ptr<Library> library_;
};

}  // namespace sweep
