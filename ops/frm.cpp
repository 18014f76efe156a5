#include "ops/frm.h"

#include <cmath>
#include <string>
#include <typeinfo>

#include "addon/M2CustomAddon.h"
#include "ops/closing.h"
#include "platform/NumberText.h"
#include "platform/exceptions.h"

namespace {

constexpr std::string_view kNoAddOn = "Окно не связано с расширением"_cp1251;
constexpr std::string_view kNotAttached = "Расширение не подключено к карте"_cp1251;
constexpr std::string_view kNoSelection =
    "Не удалось получить список выбранных объектов при открытии окна"_cp1251;
constexpr std::string_view kSelectionEmptied = "Список выбранных объектов опустел во время обработки"_cp1251;
constexpr std::string_view kRepeatCountPrefix = "Число повторений: целое от "_cp1251;
constexpr std::string_view kNotFinite =
    "Ошибка при преобразовании координат: результат не является конечным числом"_cp1251;

// "Число повторений: целое от 1 до 1000", with the up-down control's range.
std::string RepeatCountRange(int min, int max) {
  std::string text(kRepeatCountPrefix);
  text += std::to_string(min);
  text += " до "_cp1251;
  text += std::to_string(max);
  return text;
}

// Shows the bar's last position when the run leaves, by its end or by an exception.
class ProgressShownOnExit {
 public:
  explicit ProgressShownOnExit(platform::TProgressBar& bar) : bar_(bar) {}
  ~ProgressShownOnExit() { bar_.ShowPosition(); }
  ProgressShownOnExit(const ProgressShownOnExit&) = delete;
  ProgressShownOnExit& operator=(const ProgressShownOnExit&) = delete;

 private:
  platform::TProgressBar& bar_;
};

}  // namespace

TMainForm::TMainForm() {
  SetLayout({"Перемещение"_cp1251, 384, 251, 294, 177});
  OnShow = [this] { FormShow(); };
  OnClose = [this](platform::TCloseAction& action) { FormClose(action); };
  Button2.OnClick = [this] { Button2Click(); };
  Button3.OnClick = [this] { Button3Click(); };
  CheckBox1.OnClick = [this] { CheckBox1Click(); };
}

void TMainForm::FormShow() { FSelectedIDs = Services().MapView.GetSelection(); }

// With no map attached there is no view to refresh, and the window must still close.
void TMainForm::FormClose(platform::TCloseAction&) {
  if (AddOn() && AddOn()->Attached()) AddOn()->MapView.Refresh();
}

void TMainForm::Button3Click() { Close(); }

void TMainForm::CheckBox1Click() {
  const bool copying = CheckBox1.Checked();
  eCopy.SetEnabled(copying);
  UpDown1.SetEnabled(copying);
  Label4.SetEnabled(copying);
  Label5.SetEnabled(copying);
  cbSemCopy.SetEnabled(copying);
}

void TMainForm::Button2Click() { Execute(); }

void TMainForm::Execute() {
  FX = platform::StrToFloat(eX.Text());
  FY = platform::StrToFloat(eY.Text());
  const int passes = RepeatCount();
  const TM2CustomAddon& services = Services();
  if (!FSelectedIDs.Assigned()) throw platform::Exception(kNoSelection);

  const TM2ID layer = services.MapProject.GetActiveLayerID();
  const TRunChoices choices{passes, CheckBox1.Checked(), cbSemCopy.Checked()};
  TRunCounts counts;
  {
    // However the run ends, the bar shows the position of the object it stopped at, and
    // keeps it.
    const ProgressShownOnExit shown(ProgressBar1);
    const std::int32_t count = FSelectedIDs.GetCount();
    for (std::int32_t index = 0; index < count; ++index) ProcessObject(index, layer, choices, counts);
  }
  platform::ShowMessageBox(ClosingMessage(counts.Created, counts.Changed), platform::ApplicationTitle(),
                           MB_OK);
}

// The number of passes is the count that the box shows, also in place, where the box is
// disabled but keeps what was typed while copying was on. A text that is no whole number in
// the up-down control's range is refused before anything is asked of the host: the control's
// own position would be the last valid number typed on the way ("150" for "1500").
int TMainForm::RepeatCount() const {
  if (const auto shown = UpDown1.ShownPosition()) return *shown;
  throw platform::Exception(RepeatCountRange(UpDown1.Min(), UpDown1.Max()));
}

void TMainForm::ProcessObject(std::int32_t index, const TM2ID& layer, const TRunChoices& choices,
                              TRunCounts& counts) {
  const TM2MapObjects& objects = Services().MapObjects;
  ShowProgress(index);
  // The selected object at first, then each copy in turn: copy k is made from copy k - 1.
  TM2ID current = FSelectedIDs.GetID(index);
  // Every copy gets the selected object's attribute data; read in the in-place mode too.
  TM2Semantics semantics{};
  objects.ReadSemantics(current, kM2True, semantics);

  for (int pass = 0; pass < choices.Passes; ++pass) {
    const TM2ShapeList target = TransformShapes(objects.GetObjectShapes(current));
    if (choices.Copying) {
      const TM2ID copy = objects.CreateObject(layer, target.Intf());
      if (choices.Semantics) objects.WriteSemantics(copy, kM2True, semantics);
      current = copy;
      ++counts.Created;
    } else {
      ++counts.Changed;
      objects.SetObjectShapes(FSelectedIDs.GetID(index), target.Intf());
    }
  }
}

TM2ShapeList TMainForm::TransformShapes(const TM2ShapeList& source) {
  const TM2ShapeList target = Services().MapObjects.CreateShapeList();
  const std::int32_t count = source.GetCount();
  for (std::int32_t index = 0; index < count; ++index) {
    const TM2Contour contour = TransformContour(source.GetContour(index));
    const TM2ID style = source.GetStyleID(index);
    target.AddShape(contour.Intf(), style);
  }
  return target;
}

// A move window's own shift is called directly: its kind is asked once per contour, where a
// virtual call would ask it again at every point. The transform of any other kind of window
// is called as it overrides it.
TM2Contour TMainForm::TransformContour(const TM2Contour& source) {
  if (typeid(*this) == typeid(TMainForm))
    return TransformContourWith(
        source, [this](const TM2MapPoint& point) { return TMainForm::TransformPoint(point); });
  return TransformContourWith(source, [this](const TM2MapPoint& point) { return TransformPoint(point); });
}

TM2MapPoint TMainForm::TransformPoint(const TM2MapPoint& point) { return {point.X + FX, point.Y + FY}; }

// The count is asked again for each object; a list that has emptied under the run would
// leave nothing to divide by.
void TMainForm::ShowProgress(std::int32_t index) {
  const std::int32_t count = FSelectedIDs.GetCount();
  if (count < 1) throw platform::Exception(kSelectionEmptied);
  ProgressBar1.SetPositionPaced(static_cast<int>(std::int64_t{index} * 100 / count));
}

void TMainForm::ThrowNotFinite() { throw platform::Exception(kNotFinite); }

const TM2MapObjects& TMainForm::MapObjects() const { return Services().MapObjects; }

TM2CustomAddon& TMainForm::Services() const {
  if (!AddOn()) throw platform::Exception(kNoAddOn);
  if (!AddOn()->Attached()) throw platform::Exception(kNotAttached);
  return *AddOn();
}

void ShowMoveWindow() { (new TMainForm)->Show(); }
