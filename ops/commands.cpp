/*
 * Keeps one table of commands and turns its rows into menu and toolbar records, context menu
 * records or an opened window. The ID ties these together: it goes out in a record and comes back
 * to ExecuteCommand, which finds the row by it.
 */
#include "ops/commands.h"

#include "ops/frm.h"
#include "ops/rotater.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kToolBar = "Утилиты Kestrel"_cp1251;

// clang-format off
constexpr TCommand kCommands[] = {
    // ID, glyph, caption, menu path, toolbar, context name, context text, window
    {1, "SHIFT", "Перемещение"_cp1251, "Правка\\Операции с объектом\\Перемещение"_cp1251, kToolBar,
     "Move", "Переместить..."_cp1251, ShowMoveWindow},
    {2, "ROTATE", "Поворот"_cp1251, "Правка\\Операции с объектом\\Поворот"_cp1251, kToolBar,
     "Rotate", "Повернуть..."_cp1251, ShowRotateWindow},
};
// clang-format on

// ID 0, no name, "-": a separator of the context menu.
constexpr std::string_view kSeparator = "-";

TM2ContextMacroAttrs ContextRecord(std::int32_t id, std::string_view name, std::string_view menuPath) {
  // The braces zero the record, so Caption stays empty and both reserved fields stay zero; the
  // visible text goes into MenuPath.
  TM2ContextMacroAttrs record{};
  record.ID = id;
  record.Name = ShortString<31>::From(name);
  record.MenuPath = ShortString<63>::From(menuPath);
  return record;
}

}  // namespace

std::span<const TCommand> Commands() { return kCommands; }

TM2MacroAttrs MacroRecord(const TCommand& command, M2Handle32 glyph) {
  TM2MacroAttrs record{};
  record.ID = command.ID;
  record.Glyph = ShortString<31>::From(command.Glyph);
  record.Caption = ShortString<63>::From(command.Caption);
  record.MenuPath = ShortString<63>::From(command.MenuPath);
  record.ToolBar = ShortString<31>::From(command.ToolBar);
  // The toolbar's text serves as the group too, so both commands share one group.
  record.Group = ShortString<31>::From(command.ToolBar);
  record.Bitmap = glyph;
  return record;
}

std::vector<TM2ContextMacroAttrs> ContextMacroRecords() {
  std::vector<TM2ContextMacroAttrs> records;
  for (const TCommand& command : kCommands)
    records.push_back(ContextRecord(command.ID, command.ContextName, command.ContextText));
  // ID 0 matches no row, so ExecuteCommand does nothing with it.
  records.push_back(ContextRecord(0, "", kSeparator));
  return records;
}

void ExecuteCommand(std::int32_t id) {
  for (const TCommand& command : kCommands)
    if (command.ID == id) return command.ShowWindow();
}
