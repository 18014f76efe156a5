// The control wrappers: each kind's window class, its styles and the few messages the layer
// sends it. Without a window, Send sends nothing and the plain values are the state.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Forms.h"
#include "platform/FormsWin32.h"

namespace platform {

namespace {

// A position brought into a range; a range whose ends are swapped holds its minimum only.
int Clamp(int value, int min, int max) { return std::max(min, std::min(value, max)); }

// A whole number as the up-down control reads it from its buddy: an optional minus and
// digits, nothing else.
std::optional<int> ParseWholeNumber(std::string_view text) {
  int value = 0;
  // A plus sign, a leading space or empty text fails here, and a number too large for int comes
  // back as an out-of-range error instead of wrapping.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses text that merely starts with a number: "12a" parses as 12 but stops
  // before the "a".
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::uint32_t TickMilliseconds() {
#ifdef _WIN32
  return GetTickCount();
#else
  using namespace std::chrono;
  // The cast keeps the low 32 bits, so the count wraps after about 49.7 days, just as GetTickCount
  // does.
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
#endif
}

// --- TLabel ---

TLabel::TLabel(TForm* owner, std::string_view text, TBounds bounds, const TControlSettings& settings)
    : TControl(owner, text, bounds, settings) {}

const wchar_t* TLabel::ClassName() const { return L"STATIC"; }
DWORD TLabel::Style() const { return SS_LEFTNOWORDWRAP; }

// --- TEdit ---

TEdit::TEdit(TForm* owner, std::string_view text, TBounds bounds, const TControlSettings& settings)
    : TControl(owner, text, bounds, settings) {}

const wchar_t* TEdit::ClassName() const { return L"EDIT"; }
DWORD TEdit::Style() const { return ES_AUTOHSCROLL | WS_TABSTOP; }
DWORD TEdit::ExStyle() const { return WS_EX_CLIENTEDGE; }

void TEdit::Notify(int code) {
  // Typing in the edit changes the number behind the up-down's back. FollowBuddy only reads, so a
  // change that the up-down itself wrote does not start a loop.
  if (code == EN_CHANGE && UpDown_) UpDown_->FollowBuddy();
}

// --- TCheckBox ---

TCheckBox::TCheckBox(TForm* owner, std::string_view text, TBounds bounds, const TControlSettings& settings)
    : TControl(owner, text, bounds, settings) {}

// With a window the control holds the truth, because a user's click toggles it without touching
// Checked_.
bool TCheckBox::Checked() const { return Handle() ? Send(BM_GETCHECK) == BST_CHECKED : Checked_; }

void TCheckBox::SetChecked(bool checked) {
  Checked_ = checked;
  Send(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}

void TCheckBox::Click() {
  if (!Clickable()) return;
  // BM_SETCHECK sends no BN_CLICKED, so Notify stays silent and the event has to be run here,
  // once.
  SetChecked(!Checked());
  RunEvent(OnClick);
}

const wchar_t* TCheckBox::ClassName() const { return L"BUTTON"; }
DWORD TCheckBox::Style() const { return BS_AUTOCHECKBOX | WS_TABSTOP; }
void TCheckBox::Connect() { SetChecked(Checked_); }

void TCheckBox::ReadBack() {
  TControl::ReadBack();
  Checked_ = Checked();
}

// The box has toggled itself.
void TCheckBox::Notify(int code) {
  if (code == BN_CLICKED) RunEvent(OnClick);
}

// --- TButton ---

TButton::TButton(TForm* owner, std::string_view text, TBounds bounds, const TControlSettings& settings)
    : TControl(owner, text, bounds, settings), Default_(settings.Default) {}

bool TButton::Default() const { return Default_; }

void TButton::Click() {
  if (Clickable()) RunEvent(OnClick);
}

const wchar_t* TButton::ClassName() const { return L"BUTTON"; }
DWORD TButton::Style() const { return (Default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP; }

void TButton::Notify(int code) {
  if (code == BN_CLICKED) RunEvent(OnClick);
}

// --- TUpDown ---

TUpDown::TUpDown(TForm* owner, std::string_view text, TBounds bounds, const TControlSettings& settings)
    : TControl(owner, text, bounds, settings),
      Min_(settings.Min),
      Max_(settings.Max),
      Position_(Clamp(settings.Position, settings.Min, settings.Max)),
      Buddy_(settings.Buddy) {
  // The back link is what lets the edit's Notify reach this control. The edit must already be
  // constructed, as its text is overwritten next.
  if (Buddy_) Buddy_->UpDown_ = this;
  ShowInBuddy();
}

TUpDown::~TUpDown() {
  // The edit is touched here, so it must outlive the up-down. The link is cleared only if no later
  // up-down has taken the edit over.
  if (Buddy_ && Buddy_->UpDown_ == this) Buddy_->UpDown_ = nullptr;
}

int TUpDown::Min() const { return Min_; }
int TUpDown::Max() const { return Max_; }

int TUpDown::Position() const {
  if (Handle()) return Position_;
  // Without a window the edit's text decides. With a range of 1 to 100, "25" becomes the position,
  // while "abc" or "150" leaves the last good one.
  if (const auto shown = ShownPosition()) Position_ = *shown;
  return Position_;
}

std::optional<int> TUpDown::ShownPosition() const {
  if (!Buddy_) return std::nullopt;
  const auto shown = ParseWholeNumber(Buddy_->Text());
  if (!shown || *shown < Min_ || *shown > Max_) return std::nullopt;
  return shown;
}

void TUpDown::SetPosition(int position) {
  Position_ = Clamp(position, Min_, Max_);
  if (Handle())
    Send(UDM_SETPOS32, 0, Position_);  // the control writes it into the buddy
  else
    ShowInBuddy();
}

TEdit* TUpDown::Buddy() const { return Buddy_; }

void TUpDown::ShowInBuddy() {
  if (Buddy_) Buddy_->SetText(std::to_string(Position_));
}

const wchar_t* TUpDown::ClassName() const { return L"msctls_updown32"; }
// Without UDS_NOTHOUSANDS the control would write 1000 with a separator, which ParseWholeNumber
// refuses.
DWORD TUpDown::Style() const { return UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS; }

void TUpDown::Connect() {
  // The order matters: the buddy comes first so that the position is written into it, and the
  // range precedes the position because the control limits a position to its current range.
  if (Buddy_) Send(UDM_SETBUDDY, reinterpret_cast<std::uintptr_t>(Buddy_->Handle()));
  Send(UDM_SETRANGE32, static_cast<std::uintptr_t>(Min_), Max_);
  Send(UDM_SETPOS32, 0, Position_);
  FollowBuddy();
}

void TUpDown::FollowBuddy() {
  // The control works its position out from the buddy's text. Without a window there is no answer
  // to take, so Position_ is left alone.
  if (Handle()) Position_ = static_cast<int>(Send(UDM_GETPOS32));
}

void TUpDown::ReadBack() { Position_ = Position(); }

// --- TProgressBar ---

TProgressBar::TProgressBar(TForm* owner, std::string_view text, TBounds bounds,
                           const TControlSettings& settings)
    : TControl(owner, text, bounds, settings),
      Min_(settings.Min),
      Max_(settings.Max),
      Position_(Clamp(settings.Position, settings.Min, settings.Max)),
      Smooth_(settings.Smooth) {}

int TProgressBar::Min() const { return Min_; }
int TProgressBar::Max() const { return Max_; }
int TProgressBar::Position() const { return Position_; }

void TProgressBar::SetPosition(int position) {
  Position_ = Clamp(position, Min_, Max_);
  Repaint();
}

void TProgressBar::SetPositionPaced(int position) {
  Position_ = Clamp(position, Min_, Max_);
  // A skipped position is not lost: it stays in Position_, and a later paced call or ShowPosition
  // sends it. The clock is read only when the position differs from the one shown.
  if (Position_ != Shown_ && TicksSince(ShownAt_, TickMilliseconds()) >= kPace.count()) Repaint();
}

void TProgressBar::ShowPosition() {
  if (Position_ != Shown_) Repaint();
}

void TProgressBar::Repaint() {
  Send(PBM_SETPOS, static_cast<std::uintptr_t>(Position_));
  // Recorded even when there is no window to send to, which is why Connect repaints without
  // comparing Shown_.
  Shown_ = Position_;
  ShownAt_ = TickMilliseconds();
}

const wchar_t* TProgressBar::ClassName() const { return L"msctls_progress32"; }
DWORD TProgressBar::Style() const { return Smooth_ ? PBS_SMOOTH : 0; }

void TProgressBar::Connect() {
  // The range goes first: a new bar runs from 0 to 100 and would cut a position of 250 down to
  // 100.
  Send(PBM_SETRANGE32, static_cast<std::uintptr_t>(Min_), Max_);
  Repaint();
}

}  // namespace platform
