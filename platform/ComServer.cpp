#include "platform/ComServer.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/InterfacePtr.h"
#include "platform/MessageBox.h"
#include "platform/exceptions.h"

namespace platform {

namespace {

// Constant-initialised, so they are valid before any unit of the library is initialised.
TInterlockedCount liveObjects;
TInterlockedCount factoryReferences;

std::vector<TComObjectFactory*>* classTable = nullptr;

// Shows the exception that making a COM object raised in the platform's error box. Call only
// from a catch block.
void ShowCreationFailure() noexcept {
  try {
    ShowMessageBox(MessageWithFullStop(CurrentExceptionMessage()), "DAX Error", MB_OK | MB_ICONSTOP);
  } catch (...) {
    // Nothing is left to show it with.
  }
}

}  // namespace

std::int32_t LiveObjectCount() { return liveObjects.Value(); }
std::int32_t FactoryReferenceCount() { return factoryReferences.Value(); }
bool CanUnloadNow() { return LiveObjectCount() == 0 && FactoryReferenceCount() == 0; }

TLiveObject::TLiveObject() noexcept { liveObjects.Increment(); }

TLiveObject::~TLiveObject() { liveObjects.Decrement(); }

// --- TComObjectBase ---

TComObjectBase::TComObjectBase(IUnknown* outer) : outer_(outer) {}

TComObjectBase::~TComObjectBase() = default;

HRESULT TComObjectBase::TInnerUnknown::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  IUnknown* found = iid == IID_IUnknown ? this : object_.FindInterface(iid);
  if (!found) return E_NOINTERFACE;
  // Through the interface itself: an own interface of an aggregated object counts on the outer.
  found->AddRef();
  *object = found;
  return S_OK;
}

ULONG TComObjectBase::TInnerUnknown::AddRef() { return static_cast<ULONG>(object_.refCount_.Increment()); }

ULONG TComObjectBase::TInnerUnknown::Release() {
  const std::int32_t count = object_.refCount_.Decrement();
  if (count == 0) delete &object_;
  return static_cast<ULONG>(count);
}

// --- TComObjectFactory ---

TComObjectFactory::TComObjectFactory(const CLSID& classId, std::string_view description)
    : classId_(classId), description_(description) {
  if (!classTable) throw Exception("The table of COM classes is not initialised");
  classTable->push_back(this);
}

TComObjectFactory::~TComObjectFactory() {
  if (!classTable) return;
  const auto place = std::find(classTable->begin(), classTable->end(), this);
  if (place != classTable->end()) classTable->erase(place);
}

HRESULT TComObjectFactory::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
  *object = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

ULONG TComObjectFactory::AddRef() { return static_cast<ULONG>(factoryReferences.Increment()); }

ULONG TComObjectFactory::Release() { return static_cast<ULONG>(factoryReferences.Decrement()); }

HRESULT TComObjectFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  TComObjectBase* created;
  // The one place where the library's COM server meets a failure of its own: COM has no
  // error service of ours to report to, so the platform shows it.
  try {
    created = CreateComObject(outer);
  } catch (...) {
    ShowCreationFailure();
    return E_UNEXPECTED;
  }
  // Held for the query only: when the query fails, this frees the object.
  const InterfacePtr<IUnknown> held(created->InnerUnknown());
  return held->QueryInterface(iid, object);
}

HRESULT TComObjectFactory::LockServer(BOOL lock) {
  if (lock)
    liveObjects.Increment();
  else
    liveObjects.Decrement();
  return S_OK;
}

// --- the table of classes ---

void InitializeComServer() {
  if (!classTable) classTable = new std::vector<TComObjectFactory*>;
}

void FinalizeComServer() {
  if (!classTable) return;
  // Each factory leaves the table in its destructor.
  while (!classTable->empty()) delete classTable->back();
  delete classTable;
  classTable = nullptr;
}

TComObjectFactory* FindFactory(const CLSID& classId) {
  if (!classTable) return nullptr;
  for (TComObjectFactory* factory : *classTable)
    if (factory->ClassID() == classId) return factory;
  return nullptr;
}

void ForEachFactory(const std::function<void(TComObjectFactory&)>& visit) {
  if (!classTable) return;
  // A visit must neither make nor destroy a factory.
  for (TComObjectFactory* factory : *classTable) visit(*factory);
}

}  // namespace platform
