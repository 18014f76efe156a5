/*
 * Implements the two command lists with one template that differs only in interface and record
 * type. Records are copied byte by byte on the way in and out, so the host and the list never
 * share one. Failures are raised as exceptions inside Guarded, which reports them under the list's
 * own source text.
 */
#include "addon/MacroLists.h"

#include <cstring>

#include "host/M2Addon.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace {

// The host hands records and out values by address; a null one is refused, not followed.
template <class T>
T& Addressed(T* pointer, std::string_view parameter) {
  // For "Rec" the message reads: Parameter Rec is a null pointer.
  if (!pointer) throw platform::Exception("Parameter " + std::string(parameter) + " is a null pointer");
  return *pointer;
}

}  // namespace

template <class Interface, class Record>
HRESULT TRecordListImp<Interface, Record>::GetItem(std::int32_t index, Record* record) {
  return Guarded(Source, [&] {
    if (index < 0 || static_cast<std::size_t>(index) >= Items.size()) throw platform::EListError(index);
    std::memcpy(&Addressed(record, "Rec"), Items[index].get(), sizeof(Record));
  });
}

template <class Interface, class Record>
HRESULT TRecordListImp<Interface, Record>::GetCount(std::int32_t* count) {
  return Guarded(
      Source, [&] { Addressed(count, "Count") = static_cast<std::int32_t>(Items.size()); },
      [&] {
        // The failure may be the null address itself, hence the test before writing.
        if (count) *count = 0;
      });
}

template <class Interface, class Record>
HRESULT TRecordListImp<Interface, Record>::Clear() {
  return Guarded(Source, [&] { Items.clear(); });
}

template <class Interface, class Record>
HRESULT TRecordListImp<Interface, Record>::Insert(std::int32_t index, const Record* record) {
  return Guarded(Source, [&] {
    const Record& source = Addressed(record, "Rec");
    // With 3 items, index 1 inserts before the second, 3 or any negative index appends, and 4
    // raises.
    if (index >= 0 && static_cast<std::size_t>(index) > Items.size()) throw platform::EListError(index);
    // The copy is complete before the list is touched, so a failed allocation leaves the list
    // unchanged.
    auto copy = std::make_unique<Record>();
    std::memcpy(copy.get(), &source, sizeof(Record));
    // If placing the copy fails, the unique_ptr still frees it.
    Items.insert(index < 0 ? Items.end() : Items.begin() + index, std::move(copy));
  });
}

// The method bodies are visible only here, so a list of another record type needs its own
// instantiation line.
template class TRecordListImp<IM2MacroAttrsList, TM2MacroAttrs>;
template class TRecordListImp<IM2ContextMacroAttrsList, TM2ContextMacroAttrs>;

IM2MacroAttrsListImp::IM2MacroAttrsListImp() : TRecordListImp("Список макросов"_cp1251) {}

IM2ContextMacroAttrsListImp::IM2ContextMacroAttrsListImp()
    : TRecordListImp("Список контекстных макросов"_cp1251) {}
