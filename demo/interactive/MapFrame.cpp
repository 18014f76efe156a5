/*
 * Builds the map's main window and turns menus, toolbar, keys and pointer events into changes of
 * the host's map, the selection and the view. Messages pass through Procedure and Handle; Command
 * then sorts a command by its id's range. The add-on may write to the host whenever it has
 * control, so NoticeAddOn follows its calls and, on new writes, MapChanged rebuilds what is
 * derived from history_.Current(). The selection, bounds_ and hit tests share indices into that
 * list and must stay in step with it. Run loops until Close sets closed_, calling Idle when the
 * queue is empty.
 */
#include "demo/interactive/MapFrame.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "demo/CommandBar.h"
#include "demo/SessionFiles.h"
#include "demo/WindowOwner.h"
#include "demo/interactive/FileDialogs.h"
#include "demo/interactive/LayerCommands.h"
#include "demo/interactive/MapFiles.h"
#include "demo/interactive/MapPainter.h"
#include "demo/interactive/SavePrompt.h"
#include "demo/interactive/StatusText.h"
#include "demo/interactive/WindowGuard.h"
#include "demo/interactive/WindowPicture.h"
#include "demo/map/GeoJson.h"
#include "platform/text.h"

namespace demo {

namespace {

constexpr wchar_t kClassName[] = L"RefhostMapFrame";
constexpr int kClientWidth = 1000;
constexpr int kClientHeight = 720;
constexpr double kKeyZoom = 1.25;
constexpr int kDragPixels = 4;          // a left drag this long draws a rubber band
constexpr double kHitPixels = 4;        // how near the cursor an object is under it
// Layer i has the id 0x800 + i, so the third layer's item is 0x802, and Command subtracts the base
// to find the name in layers_.
constexpr UINT kLayerItemBase = 0x800;  // "Выделить слой": one item per layer

// The program's own commands; the add-on's are above kCommandBase.
enum : UINT {
  kSaveAs = 101,
  kPicture,
  kExit,
  kUndo = 201,
  kSelectAll,
  kClearSelection,
  kFit = 301,
  kZoomIn,
  kZoomOut,
  kPanLeft,
  kPanRight,
  kPanUp,
  kPanDown,
  kToolSelect = 401,
  kToolEditor,
};

// The file commands, redo, zoom to the selection and the pan tool: a block of their own.
enum : UINT {
  kFilesFirst = 0x500,
  kOpen = kFilesFirst,
  kSave,
  kRedo,
  kZoomToSelection,
  kToolPan,
  // Command sends the ids from kFilesFirst to kFilesLast to FilesCommand, so this must name the
  // last command of the block.
  kFilesLast = kToolPan,
};
constexpr double kSelectionMargin = 0.05;  // of the selection's size, on each side when shown

// A menu item's text as a tooltip shows it: without its key and its mnemonic's '&'.
std::wstring ShownText(std::wstring_view item) {
  // Without a tab find gives npos, and substr then keeps the whole text.
  item = item.substr(0, item.find(L'\t'));
  std::wstring shown;
  for (std::size_t i = 0; i < item.size(); ++i) {
    // An '&' is skipped and the character after it kept, whatever it is: "A&&B" becomes "A&B", and
    // an '&' at the very end is dropped.
    if (item[i] == L'&' && ++i == item.size()) break;
    shown += item[i];
  }
  return shown;
}

void Append(HMENU menu, UINT id, const wchar_t* text) { AppendMenuW(menu, MF_STRING, id, text); }

// Once appended, the popup belongs to the bar and is destroyed with it, so callers keep the handle
// just to add items.
HMENU AppendPopup(HMENU bar, const wchar_t* text) {
  const HMENU popup = CreatePopupMenu();
  AppendMenuW(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), text);
  return popup;
}

// A 16 x 16 glyph drawn here for the program's own buttons.
platform::TBitmapHandle DrawGlyph(UINT command) {
  platform::TBitmapHandle bitmap;
  platform::TMemoryDCHandle dc;
  {
    const platform::TScreenDCHandle screen(GetDC(nullptr));
    // Made from the screen's DC, not the memory DC: a new memory DC holds a monochrome bitmap, and
    // one compatible with it would have no colours.
    bitmap.Reset(CreateCompatibleBitmap(screen.Get(), kGlyphSize, kGlyphSize));
    dc.Reset(CreateCompatibleDC(screen.Get()));
  }
  const HGDIOBJ previous = SelectObject(dc.Get(), bitmap.Get());
  const RECT all{0, 0, kGlyphSize, kGlyphSize};
  FillRect(dc.Get(), &all, GetSysColorBrush(COLOR_BTNFACE));
  const HGDIOBJ pen = SelectObject(dc.Get(), GetStockObject(BLACK_PEN));
  const HGDIOBJ brush = SelectObject(dc.Get(), GetStockObject(BLACK_BRUSH));
  switch (command) {
    case kToolSelect: {  // an arrow
      const POINT arrow[] = {{4, 1}, {4, 13}, {7, 10}, {10, 15}, {12, 14}, {9, 9}, {13, 9}};
      Polygon(dc.Get(), arrow, 7);
      break;
    }
    case kToolPan: {  // four arrows from the centre
      const POINT arrows[][3] = {{{5, 4}, {8, 1}, {11, 4}},
                                 {{5, 11}, {8, 14}, {11, 11}},
                                 {{4, 5}, {1, 8}, {4, 11}},
                                 {{11, 5}, {14, 8}, {11, 11}}};
      for (const auto& arrow : arrows) Polygon(dc.Get(), arrow, 3);
      MoveToEx(dc.Get(), 8, 2, nullptr);
      LineTo(dc.Get(), 8, 14);
      MoveToEx(dc.Get(), 2, 8, nullptr);
      LineTo(dc.Get(), 14, 8);
      break;
    }
    case kToolEditor: {  // a pencil
      const POINT pencil[] = {{2, 14}, {3, 10}, {11, 2}, {14, 5}, {6, 13}};
      // The DC's first brush is already kept in brush, so this swap needs no saving, and stock
      // objects need no deleting.
      SelectObject(dc.Get(), GetStockObject(WHITE_BRUSH));
      Polygon(dc.Get(), pencil, 5);
      MoveToEx(dc.Get(), 3, 10, nullptr);
      LineTo(dc.Get(), 6, 13);
      break;
    }
    default: {  // the whole map: a frame with its corners marked
      SelectObject(dc.Get(), GetStockObject(NULL_BRUSH));
      Rectangle(dc.Get(), 3, 3, 13, 13);
      const POINT corners[][3] = {{{1, 5}, {1, 1}, {5, 1}},
                                  {{10, 1}, {14, 1}, {14, 5}},
                                  {{1, 10}, {1, 14}, {5, 14}},
                                  {{10, 14}, {14, 14}, {14, 10}}};
      for (const auto& corner : corners) Polyline(dc.Get(), corner, 3);
      break;
    }
  }
  // The DC gets its first objects back before it is deleted, which also frees the bitmap: one
  // still selected into a DC cannot be selected into another.
  SelectObject(dc.Get(), brush);
  SelectObject(dc.Get(), pen);
  SelectObject(dc.Get(), previous);
  return bitmap;
}

// Gathers the thread's visible owned windows, whoever owns them; list is the address of the
// caller's vector. Returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectOwned(HWND window, LPARAM list) {
  if (IsWindowVisible(window) && GetWindow(window, GW_OWNER))
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

// The object's ID number as the host gives it, for the host's selection.
std::vector<std::string> IdsOf(const std::vector<refhost::SharedObject>& objects,
                               const std::set<std::size_t>& items) {
  std::vector<std::string> ids;
  // Indices past the end are left out, so a selection made on a longer map cannot read outside the
  // objects.
  for (const std::size_t i : items)
    if (i < objects.size()) ids.push_back(objects[i].ID);
  return ids;
}

}  // namespace

// The order matters. The menu bar exists before the window that takes it; the view exists before
// MapChanged, which redraws it; and Layout gives the view its size before the map is fitted to it.
MapFrame::MapFrame(refhost::Host& host, MapFrameOptions options)
    : host_(host), options_(std::move(options)), history_(host), tool_(kToolSelect) {
  const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES};
  InitCommonControlsEx(&classes);
  RegisterWindowClass(kClassName, &Procedure);

  BuildMenus();
  RECT outer{0, 0, kClientWidth, kClientHeight};
  // The TRUE adds room for the menu bar, so that the client area, not the outer window, measures
  // 1000 by 720.
  AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, TRUE, 0);
  window_.Reset(CreateWindowExW(0, kClassName, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                outer.right - outer.left, outer.bottom - outer.top, nullptr, menuBar_,
                                GetModuleHandleW(nullptr), this));
  // A window destroys its menu with itself. Here none was made, and a constructor that throws runs
  // no destructor, so the bar is destroyed by hand.
  if (!window_) {
    DestroyMenu(menuBar_);
    throw ESessionError("cannot create the map window (is there a display?)");
  }
  BuildToolbar();
  status_ = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                            window_.Get(), nullptr, GetModuleHandleW(nullptr), nullptr);
  view_ = std::make_unique<MapViewWindow>(window_.Get(), static_cast<MapViewOwner&>(*this));
  layerPanel_ = std::make_unique<LayerPanel>(
      window_.Get(),
      LayerPanel::Changes{[this](std::size_t layer, bool shown) { SetLayerShown(layer, shown); },
                          [this](std::size_t layer, COLORREF c) { SetLayerColour(layer, c); }});
  identify_ = std::make_unique<IdentifyWindow>(window_.Get());
  MapChanged();
  Layout();
  ViewGeometry& view = view_->View();
  view.Fit(refmap::FrameOf(history_.Current()));
  ViewChanged();
  SelectionChanged();
  UpdateTitle();

  // Entries with FVIRTKEY match a key going down, those with 0 the character typed, so '+', '-'
  // and '*' work wherever the keyboard layout puts them. A key matched going down does not act a
  // second time as a character, because Run then skips TranslateMessage, which would produce it.
  ACCEL keys[] = {
      {FCONTROL | FVIRTKEY, 'S', kSave},
      {FCONTROL | FSHIFT | FVIRTKEY, 'S', kSaveAs},
      {FCONTROL | FVIRTKEY, 'O', kOpen},
      {FCONTROL | FVIRTKEY, 'Y', kRedo},
      {FVIRTKEY, VK_MULTIPLY, kZoomToSelection},
      {0, '*', kZoomToSelection},
      {FVIRTKEY, 'H', kToolPan},
      {FVIRTKEY, VK_F12, kPicture},
      {FVIRTKEY, VK_F9, kLayersWindow},
      {FCONTROL | FVIRTKEY, 'I', kIdentifyWindow},
      {FCONTROL | FVIRTKEY, 'Z', kUndo},
      {FCONTROL | FVIRTKEY, 'A', kSelectAll},
      {FVIRTKEY, VK_ESCAPE, kClearSelection},
      {FVIRTKEY, VK_HOME, kFit},
      {FVIRTKEY, VK_ADD, kZoomIn},
      {FVIRTKEY, VK_OEM_PLUS, kZoomIn},
      {FSHIFT | FVIRTKEY, VK_OEM_PLUS, kZoomIn},
      {0, '+', kZoomIn},
      {FVIRTKEY, VK_SUBTRACT, kZoomOut},
      {FVIRTKEY, VK_OEM_MINUS, kZoomOut},
      {0, '-', kZoomOut},
      {FVIRTKEY, 'S', kToolSelect},
      {FVIRTKEY, 'E', kToolEditor},
      {FVIRTKEY, VK_LEFT, kPanLeft},
      {FVIRTKEY, VK_RIGHT, kPanRight},
      {FVIRTKEY, VK_UP, kPanUp},
      {FVIRTKEY, VK_DOWN, kPanDown},
  };
  accelerators_.Reset(CreateAcceleratorTableW(keys, static_cast<int>(std::size(keys))));
  ShowWindow(window_.Get(), SW_SHOWNORMAL);
  UpdateWindow(window_.Get());
  SetFocus(view_->Handle());
}

MapFrame::~MapFrame() = default;

// The item texts serve twice: ShowTip looks up a toolbar button's tooltip here by the same id, so
// a tool's button and item must share their command.
void MapFrame::BuildMenus() {
  menuBar_ = CreateMenu();
  const HMENU file = AppendPopup(menuBar_, L"&Файл");
  Append(file, kOpen, L"&Открыть...\tCtrl+O");
  Append(file, kSave, L"&Сохранить\tCtrl+S");
  Append(file, kSaveAs, L"Сохранить &как...\tCtrl+Shift+S");
  Append(file, kPicture, L"Снимок о&кна\tF12");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  Append(file, kExit, L"В&ыход");
  editMenu_ = AppendPopup(menuBar_, L"&Правка");
  Append(editMenu_, kUndo, L"&Отменить\tCtrl+Z");
  Append(editMenu_, kRedo, L"&Повторить\tCtrl+Y");
  AppendMenuW(editMenu_, MF_SEPARATOR, 0, nullptr);
  Append(editMenu_, kSelectAll, L"Выделить &всё\tCtrl+A");
  layerMenu_ = AppendPopup(editMenu_, L"Выделить &слой");
  Append(editMenu_, kClearSelection, L"Снять в&ыделение\tEsc");
  const HMENU view = AppendPopup(menuBar_, L"&Вид");
  Append(view, kFit, L"Показать всю &карту\tHome");
  Append(view, kZoomToSelection, L"Показать &выделенное\t*");
  Append(view, kZoomIn, L"К&рупнее\t+");
  Append(view, kZoomOut, L"&Мельче\t-");
  toolMenu_ = AppendPopup(menuBar_, L"&Инструмент");
  Append(toolMenu_, kToolSelect, L"&Выбор\tS");
  Append(toolMenu_, kToolEditor, L"&Редактор карты\tE");
  Append(toolMenu_, kToolPan, L"&Сдвиг\tH");
  // The group is given as a range of ids, from kToolSelect in one block to kToolPan in another.
  // The ids between them belong to other menus, so just the three tools take part.
  CheckMenuRadioItem(toolMenu_, kToolSelect, kToolPan, kToolSelect, MF_BYCOMMAND);
  BuildLayerMenus();
}

void MapFrame::BuildToolbar() {
  toolbar_ =
      CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS,
                      0, 0, 0, 0, window_.Get(), nullptr, GetModuleHandleW(nullptr), nullptr);
  // The toolbar must know the structure's size before any button is added.
  SendMessageW(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(toolbar_, TB_SETBITMAPSIZE, 0, MAKELPARAM(kGlyphSize, kGlyphSize));
  // Neighbouring BTNS_CHECKGROUP buttons release one another when one is checked, so the tools
  // stand side by side. kFit is an action, not a state, and gets a plain button.
  for (const UINT command : std::initializer_list<UINT>{kToolSelect, kToolEditor, kToolPan, kFit}) {
    glyphs_.push_back(DrawGlyph(command));
    AddToolbarButton(toolbar_, glyphs_.back().Get(), static_cast<int>(command),
                     command == kFit ? BTNS_BUTTON : BTNS_CHECKGROUP);
  }
  SendMessageW(toolbar_, TB_CHECKBUTTON, kToolSelect, TRUE);
  SendMessageW(toolbar_, TB_AUTOSIZE, 0, 0);
}

// The session is kept by address and must live as long as commands or pointer events can reach it.
// The menu bar is changed after the window was made, which needs DrawMenuBar to show, and the
// toolbar's new buttons may alter its height, hence Layout.
void MapFrame::AddCommands(AddOnSession& addOn, const std::vector<HostCommand>& commands) {
  addOn_ = &addOn;
  AddCommandItems(menuBar_, toolbar_, commands, {editMenu_}, glyphs_);
  DrawMenuBar(window_.Get());
  SendMessageW(toolbar_, TB_AUTOSIZE, 0, 0);
  Layout();
}

void MapFrame::Layout() {
  // WM_SIZE can arrive before the constructor has made all three parts.
  if (!toolbar_ || !status_ || !view_) return;
  SendMessageW(toolbar_, TB_AUTOSIZE, 0, 0);
  SendMessageW(status_, WM_SIZE, 0, 0);
  RECT client{}, bar{}, status{};
  GetClientRect(window_.Get(), &client);
  // The parts follow the width: coordinates, the object (what is left), the selection, the
  // scale with the grip; and the whole bar drawn again, the grip with it, at the new right edge.
  const int coordinates = std::min<int>(320, client.right / 3);
  // The values are right edges, not widths, and -1 runs to the border. A client width of 1000
  // gives 320, 670, 800 and -1. A width of 300 gives 100, 100, 100 and -1: the max keeps the edges
  // from running backwards, and the middle parts shrink to nothing.
  const int parts[] = {coordinates, std::max<int>(coordinates, client.right - 330),
                       std::max<int>(coordinates, client.right - 200), -1};
  SendMessageW(status_, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(parts));
  InvalidateRect(status_, nullptr, TRUE);
  GetWindowRect(toolbar_, &bar);
  GetWindowRect(status_, &status);
  const int top = bar.bottom - bar.top;
  // Zero when the window is lower than its two bars together, rather than a negative height.
  const int height = std::max<int>(0, client.bottom - top - (status.bottom - status.top));
  MoveWindow(view_->Handle(), 0, top, client.right, height, TRUE);
}

void MapFrame::Run() {
  MSG message;
  while (!closed_) {
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      Idle();
      // Tested again after Idle, as WaitMessage would otherwise sleep until some further message
      // came, with the frame already closed.
      if (!closed_) WaitMessage();
      continue;
    }
    if (message.message == WM_QUIT) break;
    const bool ours = message.hwnd == window_.Get() || IsChild(window_.Get(), message.hwnd);
    // Plain letters such as S, E and H are accelerators, so they are matched just for the frame
    // and its children. Typing in another top-level window, an add-on's for example, reaches that
    // window as text.
    if (ours && TranslateAcceleratorW(window_.Get(), accelerators_.Get(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// This runs from the loop, outside Procedure, so it needs a Guarded of its own; the zero merely
// supplies the LRESULT.
void MapFrame::Idle() {
  Guarded(window_.Get(), [&] {
    NoticeAddOn();
    return LRESULT{0};
  });
}

LRESULT CALLBACK MapFrame::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* const self = WindowOwner<MapFrame>(window, message, lParam);
  // window_ is set after CreateWindowExW returns, so messages sent during creation go to
  // DefWindowProcW and Handle can rely on window_.
  if (!self || !self->window_) return DefWindowProcW(window, message, wParam, lParam);
  return Guarded(window, [&] { return self->Handle(message, wParam, lParam); });
}

LRESULT MapFrame::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND window = window_.Get();
  switch (message) {
    case WM_SIZE: {
      // A resize keeps the view's centre and scale; a maximise or a restore from it shows the
      // whole map again when the whole map was in view.
      const bool toggled = wParam == SIZE_MAXIMIZED || (wParam == SIZE_RESTORED && maximised_);
      // Asked before Layout, because the resized view shows a different area and the answer must
      // be about what was in view until now.
      const bool wholeMap = toggled && view_ && WholeMapInView();
      // Minimising leaves maximised_ alone, so that coming back from the taskbar to a normal
      // window does not count as a restore from the maximised state.
      if (wParam != SIZE_MINIMIZED) maximised_ = wParam == SIZE_MAXIMIZED;
      Layout();
      if (wholeMap) FitMap();
      return 0;
    }
    case WM_COMMAND:
      // lParam is 0 for menus and accelerators and otherwise the control's handle, so
      // notifications of controls other than the toolbar are not taken for commands.
      if (lParam == 0 || reinterpret_cast<HWND>(lParam) == toolbar_) {
        Command(LOWORD(wParam));
        return 0;
      }
      break;
    case WM_SETFOCUS:
      if (view_) SetFocus(view_->Handle());
      return 0;
    case WM_NOTIFY:
      if (reinterpret_cast<const NMHDR*>(lParam)->code == TTN_GETDISPINFOW) {
        ShowTip(*reinterpret_cast<NMTTDISPINFOW*>(lParam));
        return 0;
      }
      break;
    case WM_MOUSEWHEEL:
      if (view_) return SendMessageW(view_->Handle(), message, wParam, lParam);
      break;
    case WM_CLOSE:
      // DefWindowProcW would destroy the window here. Close hides it and ends Run instead, leaving
      // the handle to window_.
      if (MayClose()) Close();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The add-on's ids are tested first, then the file block, then the layers, whose range grows with
// layers_. With two layers 0x801 selects the second, while 0x802 falls through to LayerCommand,
// which returns false for an id it does not take, and then to ProgramCommand, which ignores
// unknown ids.
void MapFrame::Command(UINT id) {
  if (id > kCommandBase)
    ExecuteAddOnCommand(static_cast<std::int32_t>(id - kCommandBase));
  else if (id >= kFilesFirst && id <= kFilesLast)
    FilesCommand(id);
  else if (id >= kLayerItemBase && id < kLayerItemBase + layers_.size())
    SelectLayer(layers_[id - kLayerItemBase]);
  else if (!LayerCommand(id))
    ProgramCommand(id);
}

void MapFrame::ExecuteAddOnCommand(std::int32_t id) {
  if (!addOn_) return;
  addOn_->Execute(id);
  // Noticed at once, so that what the run wrote is taken up before the next command, such as an
  // undo.
  NoticeAddOn();
}

void MapFrame::ProgramCommand(UINT id) {
  switch (id) {
    case kSaveAs:
      SaveAs();
      break;
    case kPicture:
      TakePicture();
      break;
    case kExit:
      // Posted, so that leaving by the menu takes the same path as the window's close button, with
      // its question about changes, after this command has returned.
      PostMessageW(window_.Get(), WM_CLOSE, 0, 0);
      break;
    case kUndo:
      if (history_.Undo()) MapChanged();
      break;
    case kSelectAll:
      SelectAll();
      break;
    case kClearSelection:
      if (selection_.Clear()) SelectionChanged();
      break;
    case kFit:
      FitMap();
      break;
    case kZoomIn:
      ZoomAtCentre(kKeyZoom);
      break;
    case kZoomOut:
      ZoomAtCentre(1 / kKeyZoom);
      break;
    case kPanLeft:
    case kPanRight:
    case kPanUp:
    case kPanDown:
      PanTowards(id);
      break;
    case kToolSelect:
    case kToolEditor:
      SetTool(id);
      break;
    default:
      break;
  }
}

// The argument refers into layers_, which MapChanged clears, so nothing that leads there may run
// while it is still needed.
void MapFrame::SelectLayer(const std::string& layer) {
  std::vector<std::size_t> items;
  for (std::size_t i = 0; i < history_.Current().size(); ++i)
    if (history_.Current()[i].Layer == layer) items.push_back(i);
  if (selection_.Replace(items)) SelectionChanged();
}

void MapFrame::SelectAll() {
  std::vector<std::size_t> items(history_.Current().size());
  for (std::size_t i = 0; i < items.size(); ++i) items[i] = i;
  if (selection_.Replace(items)) SelectionChanged();
}

// Follows a change made through view_->View(): the host gets the new transform before the view is
// painted, and the scale shown follows.
void MapFrame::ShowMovedView() {
  ViewChanged();
  view_->Redraw();
}

void MapFrame::FitMap() {
  ViewGeometry& view = view_->View();
  view.Fit(refmap::FrameOf(history_.Current()));
  ShowMovedView();
}

bool MapFrame::WholeMapInView() const {
  const refmap::Frame visible = view_->View().Visible();
  // Allows for rounding, without which a map just fitted could count as partly outside. For a view
  // 100,000 map units across the slack is 0.0001.
  const double slack = 1e-9 * std::max(visible.MaxX - visible.MinX, visible.MaxY - visible.MinY);
  // Objects without bounds do not count, and a map with none at all is in view as a whole.
  for (const auto& bounds : bounds_)
    if (bounds && (bounds->MinX < visible.MinX - slack || bounds->MaxX > visible.MaxX + slack ||
                   bounds->MinY < visible.MinY - slack || bounds->MaxY > visible.MaxY + slack))
      return false;
  return true;
}

void MapFrame::PanTowards(UINT id) {
  ViewGeometry& view = view_->View();
  // One step is an eighth of the view: at 800 pixels wide, kPanLeft shifts the picture 100 pixels
  // to the right and leaves it where it is vertically.
  const double eighthX = view.Width() / 8.0;
  const double eighthY = view.Height() / 8.0;
  // The arrow shows where the view goes: the picture moves the other way.
  view.PanBy(id == kPanLeft    ? eighthX
             : id == kPanRight ? -eighthX
                               : 0,
             id == kPanUp     ? eighthY
             : id == kPanDown ? -eighthY
                              : 0);
  ShowMovedView();
}

// Keys pass 1.25 to come nearer and 1 / 1.25 = 0.8 to go back, so one step in and one out cancel.
void MapFrame::ZoomAtCentre(double factor) {
  ViewGeometry& view = view_->View();
  view.ZoomAbout({view.Width() / 2.0, view.Height() / 2.0}, factor);
  ShowMovedView();
}

// A drag begun with the old tool is dropped, or the next release would finish it under the new
// one. Menu and toolbar are both set, since the tool may have been chosen by either or by a key.
void MapFrame::SetTool(UINT tool) {
  tool_ = tool;
  pressedAt_.reset();
  banding_ = false;
  view_->ShowBand(std::nullopt);
  panFrom_.reset();
  CheckMenuRadioItem(toolMenu_, kToolSelect, kToolPan, tool, MF_BYCOMMAND);
  SendMessageW(toolbar_, TB_CHECKBUTTON, tool, TRUE);
}

// To be called after the add-on has had control. Writes to the map go through MapChanged; failing
// those, a host counter that differs from the one last noted means something was redrawn,
// refreshed or drawn, and a repaint is enough.
void MapFrame::NoticeAddOn() {
  // Taken before MapChanged, which moves the counters and contoursFrom_ on.
  const RunWrites writes = WritesNow();
  if (history_.NoticeWrites()) {
    MapChanged();
    // After MapChanged, as that clears lastRun_ and would wipe the marks.
    MarkLastRun(writes);
    return;
  }
  const int redraws = host_.RedrawCount();
  const int refreshes = host_.RefreshCount();
  const std::size_t drawn = host_.DrawnContourCount();
  if (redraws != redraws_ || refreshes != refreshes_ || drawn != drawnContours_) {
    redraws_ = redraws;
    refreshes_ = refreshes;
    drawnContours_ = drawn;
    view_->Redraw();
  }
}

// Must follow every replacement of the map's objects, since bounds, label points, layers and the
// layer menu are all worked out from them and would otherwise describe the old list.
void MapFrame::MapChanged() {
  const auto& objects = history_.Current();
  bounds_ = BoundsOfObjects(objects);
  labelPoints_.Reset();
  layers_.clear();
  // Layers stand in the order in which objects first name them: objects on B, A and B give B, A.
  for (const refhost::SharedObject& object : objects)
    if (std::find(layers_.begin(), layers_.end(), object.Layer) == layers_.end())
      layers_.push_back(object.Layer);
  // A layer keeps its look; one met for the first time gets the colour of its place.
  const std::vector<LayerLook> defaults = DefaultLooks(layers_.size());
  // looks_ is not thinned out here, so a layer that disappears and comes back with an undo still
  // has its colour and visibility.
  for (std::size_t i = 0; i < layers_.size(); ++i) looks_.try_emplace(layers_[i], defaults[i]);
  // Noted here so that NoticeAddOn does not repaint again for what came with this change.
  redraws_ = host_.RedrawCount();
  refreshes_ = host_.RefreshCount();
  drawnContours_ = host_.DrawnContourCount();
  // Contours drawn up to now belong to the map before the change; MarkedContours starts after
  // them.
  contoursFrom_ = drawnContours_;
  lastRun_.clear();  // a run marks its own after this; an undo or another map none
  LayersChanged();
  // The selection holds indices, so it is given the new number of objects to check itself against.
  if (selection_.Keep(objects.size())) SelectionChanged();
  UpdateLayerMenu();
  UpdateTitle();
  view_->Redraw();
}

// The host is given IDs rather than indices, so that the add-on sees the same objects selected as
// the user does.
void MapFrame::SelectionChanged() {
  host_.SetSelection(IdsOf(history_.Current(), selection_.Items()));
  const std::wstring count = L"Выделено: " + std::to_wstring(selection_.Items().size());
  // The status bar keeps its own copy of the text, so the local string may go.
  SendMessageW(status_, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(count.c_str()));
  view_->Redraw();
}

void MapFrame::UpdateTitle() {
  std::wstring title = options_.MapFile.filename().wstring() + L" — refhost";
  if (history_.Modified()) title = L"*" + title;
  SetWindowTextW(window_.Get(), title.c_str());
}

void MapFrame::UpdateLayerMenu() {
  while (GetMenuItemCount(layerMenu_) > 0) DeleteMenu(layerMenu_, 0, MF_BYPOSITION);
  // Item i must stand for layers_[i], because Command uses the id as an index; the menu is
  // therefore rebuilt together with layers_.
  for (std::size_t i = 0; i < layers_.size(); ++i)
    Append(layerMenu_, kLayerItemBase + static_cast<UINT>(i), platform::Cp1251ToWide(layers_[i]).c_str());
}

// False means cancelled or not written, which MayClose takes as staying open. The new name is
// adopted after a successful write, so a failed one leaves Save with the old file.
bool MapFrame::SaveAs() {
  const std::optional<std::filesystem::path> file = AskFileToSave(
      window_.Get(),
      {L"Сохранить карту как", L"GeoJSON (*.geojson)", L"*.geojson", L"geojson", options_.MapFile});
  if (!file || !WriteMap(*file)) return false;
  options_.MapFile = *file;
  UpdateTitle();
  return true;
}

void MapFrame::TakePicture() {
  std::filesystem::path file = options_.WindowPicture;
  if (file.empty()) {
    const auto chosen = AskFileToSave(window_.Get(), {L"Снимок окна", L"BMP (*.bmp)", L"*.bmp", L"bmp",
                                                      options_.MapFile.parent_path() / L"window.bmp"});
    if (!chosen) return;
    file = *chosen;
    // The dialog has gone: the window is to be shown as it is without it.
    UpdateWindow(window_.Get());
  }
  WriteWindowPicture(window_.Get(), file);
}

// Writes the add-on made since the last look are noticed first, or they could be lost without a
// question. Any answer other than Yes or No, closing the box included, keeps the map open.
bool MapFrame::MayClose() {
  NoticeAddOn();
  if (!history_.Modified()) return true;
  switch (AskToSaveChanges(window_.Get())) {
    case IDYES:
      return SaveAs();
    case IDNO:
      return true;
    default:
      return false;
  }
}

void MapFrame::Close() {
  // The add-on's tool windows go first, as the user would close them.
  std::vector<HWND> owned;
  EnumThreadWindows(GetCurrentThreadId(), &CollectOwned, reinterpret_cast<LPARAM>(&owned));
  // The windows were gathered beforehand, as closing them during the enumeration would change what
  // is being enumerated. Those owned by some other window are left to their owner.
  for (const HWND window : owned)
    if (GetWindow(window, GW_OWNER) == window_.Get()) SendMessageW(window, WM_CLOSE, 0, 0);
  ShowWindow(window_.Get(), SW_HIDE);
  closed_ = true;
}

// --- the map view ---

void MapFrame::ViewChanged() {
  host_.SetTransform(view_->View().Transform());
  const std::wstring scale = ScaleText(view_->View().Transform().Scale);
  SendMessageW(status_, SB_SETTEXTW, 3, reinterpret_cast<LPARAM>(scale.c_str()));
}

std::optional<std::size_t> MapFrame::ObjectUnder(TPoint device) const {
  const ViewGeometry& view = view_->View();
  const TM2MapPoint point = view.ToMap({static_cast<double>(device.X), static_cast<double>(device.Y)});
  // The reach is fixed on the screen and converted to map units: at a scale of 2.5 units per
  // pixel, 4 pixels are 10 units. The result is an index into history_.Current().
  return ObjectAt(history_.Current(), bounds_, point, kHitPixels * view.Transform().Scale, hidden_);
}

// Without a position, both parts of the status bar are emptied.
void MapFrame::CursorAt(std::optional<TPoint> device) {
  std::wstring where, what;
  if (device) {
    const TM2MapPoint point =
        view_->View().ToMap({static_cast<double>(device->X), static_cast<double>(device->Y)});
    where = CursorText(point, view_->View().Transform().Scale);
    if (const auto index = ObjectUnder(*device)) {
      const refhost::SharedObject& object = history_.Current()[*index];
      // The encodings differ: IDs and property texts are UTF-8, layer names Windows-1251.
      what = L"Объект " + platform::Utf8ToWide(object.ID) + L" · " + platform::Cp1251ToWide(object.Layer);
      if (!options_.LabelProperty.empty())
        if (const auto label = refmap::PropertyText(*object.Data, options_.LabelProperty);
            label && !label->empty())
          what += L" · " + platform::Utf8ToWide(*label);
    }
  }
  SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(where.c_str()));
  SendMessageW(status_, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(what.c_str()));
}

// The selecting tool just remembers the press; whether it was a click or a band is settled in
// LeftUp.
void MapFrame::LeftDown(TPoint device, std::int32_t shift) {
  if (tool_ == kToolPan) {
    panFrom_ = device;
    return;
  }
  if (tool_ == kToolEditor) {
    if (addOn_) addOn_->MouseDown(shift, device);
    NoticeAddOn();
    return;
  }
  pressedAt_ = device;
  banding_ = false;
}

void MapFrame::MouseMoved(TPoint device, std::int32_t shift, bool leftDown) {
  if (tool_ == kToolPan) {
    PanWithPointer(device, leftDown);
    return;
  }
  if (tool_ == kToolEditor) {
    if (addOn_) addOn_->MouseMove(shift, device);
    NoticeAddOn();
    return;
  }
  if (!pressedAt_ || !leftDown) return;
  // The larger of the two distances counts: 3 pixels across and 3 down is still a click, 4 either
  // way starts a band. Once started it stays a band, even if the pointer returns to where it
  // began.
  if (!banding_ &&
      std::max(std::abs(device.X - pressedAt_->X), std::abs(device.Y - pressedAt_->Y)) < kDragPixels)
    return;
  banding_ = true;
  // A RECT excludes its right and bottom edges, hence the + 1. Pressed at (10, 10) with the
  // pointer at (30, 5), the band is 10, 5, 31, 11.
  view_->ShowBand(RECT{std::min(device.X, pressedAt_->X), std::min(device.Y, pressedAt_->Y),
                       std::max(device.X, pressedAt_->X) + 1, std::max(device.Y, pressedAt_->Y) + 1});
}

void MapFrame::LeftUp(TPoint device, std::int32_t shift) {
  if (tool_ == kToolPan) {
    // Takes in the stretch between the last move and the release.
    PanWithPointer(device, true);
    panFrom_.reset();
    return;
  }
  if (tool_ == kToolEditor) {
    if (addOn_) addOn_->MouseUp(shift, device);
    NoticeAddOn();
    return;
  }
  // No press is remembered if the tool was changed during the drag or the button went down
  // elsewhere.
  if (!pressedAt_) return;
  const TPoint pressed = *pressedAt_;
  pressedAt_.reset();
  const bool adding = (shift & kShiftHeld) != 0;
  bool changed = false;
  if (banding_) {
    banding_ = false;
    view_->ShowBand(std::nullopt);
    const ViewGeometry& view = view_->View();
    const TM2MapPoint a = view.ToMap({static_cast<double>(pressed.X), static_cast<double>(pressed.Y)});
    const TM2MapPoint b = view.ToMap({static_cast<double>(device.X), static_cast<double>(device.Y)});
    // The corners are sorted after conversion, so it matters neither which way the band was drawn
    // nor which way the map's axes run.
    const refmap::Frame rect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    changed = selection_.Band(ObjectsTouching(history_.Current(), bounds_, rect, hidden_), adding);
  } else {
    const std::optional<std::size_t> clicked = ObjectUnder(device);
    // A click on empty ground passes no index, and both the selection and Identified are told so.
    changed = selection_.Click(clicked, adding);
    Identified(clicked);
  }
  if (changed) SelectionChanged();
}

void MapFrame::RightClick(TPoint device) {
  if (!addOn_) return;
  const std::vector<ContextCommand> items = addOn_->ContextMenu(device);
  // Building its menu also gives the add-on control, so its writes are noticed even if it offers
  // no items.
  NoticeAddOn();
  if (items.empty()) return;
  const HMENU popup = CreatePopupMenu();
  // Destroys the menu on each way out, an exception from the add-on included.
  struct Destroy {
    HMENU Menu;
    ~Destroy() { DestroyMenu(Menu); }
  } destroying{popup};
  // Ids start at 1 because TrackPopupMenu returns 0 when nothing is chosen: the third entry
  // returns 3 and is items[2]. Separators use up a number too, which keeps ids and indices in
  // step.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string& text = items[i].MenuPath.empty() ? items[i].Caption : items[i].MenuPath;
    if (text == "-")
      AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    else
      AppendMenuW(popup, MF_STRING, i + 1, platform::Cp1251ToWide(text).c_str());
  }
  POINT screen{device.X, device.Y};
  ClientToScreen(view_->Handle(), &screen);
  // TPM_RETURNCMD hands the choice back here instead of sending WM_COMMAND, so these small ids do
  // not pass through Command.
  const auto chosen = static_cast<std::size_t>(TrackPopupMenu(
      popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0, window_.Get(), nullptr));
  if (chosen == 0) return;
  addOn_->ExecuteContext(items[chosen - 1].ID);
  NoticeAddOn();
}

std::vector<std::vector<TM2Point>> MapFrame::MarkedContours() const {
  std::vector<std::vector<TM2Point>> marked;
  const std::vector<refhost::DrawnContour> drawn = host_.DrawnContours();
  // A redraw wipes what was drawn before it: a contour noted at redraw count 3 is no longer marked
  // once the count is 4.
  for (std::size_t i = contoursFrom_; i < drawn.size(); ++i)
    if (drawn[i].RedrawsBefore == host_.RedrawCount()) marked.push_back(drawn[i].Points);
  return marked;
}

// labelPoints_ is passed by pointer and lives on between paints, until MapChanged resets it for
// new objects.
void MapFrame::Draw(HDC dc, const ViewGeometry& view) {
  const std::vector<std::vector<TM2Point>> marked = MarkedContours();
  PaintMap(dc, view,
           {history_.Current(), bounds_, layers_, layerLooks_, selection_.Items(), lastRun_, marked,
            options_.LabelProperty, &labelPoints_});
}

// --- the file commands, redo, zoom to the selection, the pan tool, tooltips ---

void MapFrame::FilesCommand(UINT id) {
  switch (id) {
    case kOpen:
      OpenMap();
      break;
    case kSave:
      Save();
      break;
    case kRedo:
      if (history_.Redo()) MapChanged();
      break;
    case kZoomToSelection:
      ZoomToSelection();
      break;
    case kToolPan:
      SetTool(id);
      break;
    default:
      break;
  }
}

void MapFrame::OpenMap() {
  // The map's changes first, as closing asks about them.
  if (!MayClose()) return;
  const std::optional<std::filesystem::path> file = AskFileToOpen(
      window_.Get(), {L"Открыть карту", L"GeoJSON (*.geojson)", L"*.geojson", L"geojson", options_.MapFile});
  if (!file) return;
  std::vector<refhost::SharedObject> objects;
  try {
    // Read aside: a file that is no map leaves the map as it is.
    refhost::Host read;
    ReadMapWithProgress(*file, read, window_.Get());
    objects = read.SharedObjects();
  } catch (const std::exception& error) {
    ShowFileFailure(window_.Get(), OpenFailureText(*file, error));
    return;
  }
  // From here on nothing more is asked or read from the file, so host, history, file name and
  // selection change over together before MapChanged rebuilds the rest.
  host_.RestoreObjects(objects);
  history_.Reset();
  options_.MapFile = *file;
  // The old indices would point at unrelated objects of the new map. The result can be ignored, as
  // SelectionChanged is called below in any case to bring the host and the count up to date.
  selection_.Clear();
  lastRun_.clear();
  MapChanged();
  SelectionChanged();
  FitMap();
}

bool MapFrame::Save() {
  if (options_.MapFile.empty()) return SaveAs();
  return WriteMap(options_.MapFile);
}

bool MapFrame::WriteMap(const std::filesystem::path& file) {
  // Pending writes enter the history before MarkSaved; noticed afterwards, they would make the map
  // count as changed although the file already holds them.
  NoticeAddOn();
  try {
    WriteMapWithProgress(file, host_, window_.Get());
  } catch (const std::exception& error) {
    ShowFileFailure(window_.Get(), SaveFailureText(file, error));
    return false;
  }
  history_.MarkSaved();
  UpdateTitle();
  return true;
}

void MapFrame::ZoomToSelection() {
  if (selection_.Items().empty()) return;
  std::vector<refhost::SharedObject> selected;
  for (const std::size_t i : selection_.Items())
    if (i < history_.Current().size()) selected.push_back(history_.Current()[i]);
  refmap::Frame frame = refmap::FrameOf(selected);
  ViewGeometry& view = view_->View();
  // Both extents must be zero for this case, as there is then no size to fit. A straight vertical
  // line has no width but still has a height, and goes to Fit.
  if (frame.MaxX - frame.MinX <= 0 && frame.MaxY - frame.MinY <= 0) {
    // A point: brought to the centre at the same scale.
    const DevicePoint at = view.ToDevice({frame.MinX, frame.MinY});
    // In a view of 800 by 600, a point shown at (500, 200) moves by (-100, 100) to reach (400,
    // 300).
    view.PanBy(view.Width() / 2.0 - at.X, view.Height() / 2.0 - at.Y);
  } else {
    // A selection 200 units wide gets 10 on each side and is fitted as 220.
    const double marginX = (frame.MaxX - frame.MinX) * kSelectionMargin;
    const double marginY = (frame.MaxY - frame.MinY) * kSelectionMargin;
    view.Fit({frame.MinX - marginX, frame.MinY - marginY, frame.MaxX + marginX, frame.MaxY + marginY});
  }
  ShowMovedView();
}

void MapFrame::PanWithPointer(TPoint device, bool leftDown) {
  if (!panFrom_ || !leftDown) return;
  // PanBy takes the step since the last position, so panFrom_ must move along: a pointer 10 and
  // then 25 pixels from the press pans by 10 and then 15, not by 35 in all.
  view_->View().PanBy(device.X - panFrom_->X, device.Y - panFrom_->Y);
  panFrom_ = device;
  ShowMovedView();
  CursorAt(device);  // the map point under the pointer now
}

void MapFrame::ShowTip(NMTTDISPINFOW& tip) {
  // Looked up by id through the whole bar, submenus included. An id without an item leaves the
  // buffer, and so the tip, empty.
  wchar_t item[256] = {};
  GetMenuStringW(menuBar_, static_cast<UINT>(tip.hdr.idFrom), item, 256, MF_BYCOMMAND);
  // Kept in a member because the tooltip reads the text after this method has returned; it holds
  // until the next tip is asked for.
  tipText_ = ShownText(item);
  tip.lpszText = tipText_.data();
  tip.hinst = nullptr;
}

}  // namespace demo
