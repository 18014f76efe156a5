// The add-on's commands, one row each: the texts of the host's menu, toolbar and the map
// editor's context menu, the glyph, and the window that the command opens. The command list,
// the context list and both execute methods read this table. A new command is one row here,
// one window unit and its glyph among the library's resources.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "host/M2Records.h"

struct TCommand {
  std::int32_t ID;               // what the host passes back to ExecuteMacro and ExecuteContextMacro
  std::string_view Glyph;        // the name of the library's bitmap resource
  std::string_view Caption;      // texts in Windows-1251
  std::string_view MenuPath;     // from the top menu down to the command's own item
  std::string_view ToolBar;      // the toolbar that holds the command; also its group
  std::string_view ContextName;  // the context menu item's name and text
  std::string_view ContextText;
  void (*ShowWindow)();  // opens a new window of the command over the current selection
};

// In the order in which the host lists them.
std::span<const TCommand> Commands();

// The command's record for the host's menus and toolbars, with its loaded glyph or 0.
TM2MacroAttrs MacroRecord(const TCommand& command, M2Handle32 glyph);
// The map editor's context menu: a record per command, then the separator that closes the
// add-on's entries.
std::vector<TM2ContextMacroAttrs> ContextMacroRecords();

// Opens a window of the command with that ID; any other ID does nothing.
void ExecuteCommand(std::int32_t id);
