// What the form tests share: a form with one control of each kind (two edits and two buttons).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/text.h"
#include "refhost/User.h"

namespace formtest {

using refhost::BoxesShownBy;
using refhost::TBox;
#ifdef _WIN32
using refhost::ClickAt;
using refhost::PressKey;
using refhost::PumpMessages;
#endif

// Its tab order differs from its declaration order on purpose; its handlers count.
class TAllKindsForm : public platform::TForm {
 public:
  TAllKindsForm() {
    SetLayout({"Проверка формы"_cp1251, 120, 90, 300, 170});
    OnShow = [this] { ++Shows; };
    OnClose = [this](platform::TCloseAction& action) {
      ++Closes;
      action = CloseAction;
    };
    bRun.OnClick = [this] { ++Runs; };
    bCancel.OnClick = [this] { ++Cancels; };
    cbCopy.OnClick = [this] { CopyClicks.push_back(cbCopy.Checked()); };
  }

  // kind       name       text                          left, top, width, height   settings
  TLabel Label1{this, "Смещение"_cp1251, {8, 8, 60, 13}};
  TEdit eX{this, "", {72, 6, 89, 21}, {.TabOrder = 1}};
  TCheckBox cbCopy{this, "Создать копию"_cp1251, {8, 36, 97, 17}, {.TabOrder = 2}};
  TEdit eCount{this, "1", {72, 60, 49, 21}, {.TabOrder = 3}};
  TUpDown udCount{
      this, "", {121, 60, 16, 21}, {.TabOrder = 4, .Min = 1, .Max = 1000, .Position = 1, .Buddy = &eCount}};
  TEdit eOff{this, "выкл"_cp1251, {150, 60, 60, 21}, {.Enabled = false, .TabOrder = 5}};
  TButton bRun{this, "Выполнить"_cp1251, {124, 110, 75, 25}, {.TabOrder = 0, .Default = true}};
  TButton bCancel{this, "Отменить"_cp1251, {216, 110, 75, 25}, {.TabOrder = 6}};
  TProgressBar pbDone{this, "", {0, 161, 300, 9}, {.TabOrder = 7, .Max = 100, .Smooth = true}};

  int Shows = 0;
  int Closes = 0;
  int Runs = 0;
  int Cancels = 0;
  std::vector<bool> CopyClicks;  // the box's state as each click handler saw it
  platform::TCloseAction CloseAction = platform::TCloseAction::Hide;
};

}  // namespace formtest
