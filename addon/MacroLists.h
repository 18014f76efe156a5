// The lists of command records that the add-on hands to the host: the host's menus and
// toolbars read an IM2MacroAttrsList, the map editor's context menu an
// IM2ContextMacroAttrsList. Both keep their own copies of the records, copied as plain bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "host/AClasses.h"
#include "host/M2Interfaces.h"
#include "host/M2Records.h"

// A list of fixed-size records behind the host interface Interface, whose methods are
// GetItem, GetCount, Clear and Insert. Every method runs under the guard and reports its
// failures under the list's source text.
template <class Interface, class Record>
class TRecordListImp : public TInterface<Interface> {
 public:
  TRecordListImp(const TRecordListImp&) = delete;
  TRecordListImp& operator=(const TRecordListImp&) = delete;

  /* 1 */ HRESULT STDMETHODCALLTYPE GetItem(std::int32_t index, Record* record) override;
  /* 2 */ HRESULT STDMETHODCALLTYPE GetCount(std::int32_t* count) override;
  /* 3 */ HRESULT STDMETHODCALLTYPE Clear() override;
  /* 4 */ HRESULT STDMETHODCALLTYPE Insert(std::int32_t index, const Record* record) override;

 protected:
  explicit TRecordListImp(std::string_view source) : Source(source) {}

 private:
  std::string_view Source;
  std::vector<std::unique_ptr<Record>> Items;
};

// Commands of the host's menus and toolbars.
class IM2MacroAttrsListImp : public TRecordListImp<IM2MacroAttrsList, TM2MacroAttrs> {
 public:
  IM2MacroAttrsListImp();
};

// Commands of the map editor's context menu.
class IM2ContextMacroAttrsListImp : public TRecordListImp<IM2ContextMacroAttrsList, TM2ContextMacroAttrs> {
 public:
  IM2ContextMacroAttrsListImp();
};
