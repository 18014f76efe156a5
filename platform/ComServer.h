// The in-process COM server of the library: its table of classes (one class factory per COM
// class), the counts of live objects and of factory references that decide whether the
// library may be unloaded, the base of its COM objects and the base of its class factories.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <atomic>
#endif

#include "platform/TObject.h"
#include "platform/com.h"

namespace platform {

// A count changed with interlocked operations: COM may call the library's exports and the
// IUnknown of its objects on any thread.
class TInterlockedCount {
 public:
#ifdef _WIN32
  std::int32_t Increment() { return InterlockedIncrement(&value_); }
  std::int32_t Decrement() { return InterlockedDecrement(&value_); }
  std::int32_t Value() const { return InterlockedCompareExchange(&value_, 0, 0); }

 private:
  mutable volatile LONG value_ = 0;
#else
  std::int32_t Increment() { return ++value_; }
  std::int32_t Decrement() { return --value_; }
  std::int32_t Value() const { return value_.load(); }

 private:
  std::atomic<std::int32_t> value_{0};
#endif
};

// --- the counts behind DllCanUnloadNow ---

// Live objects of the library: its COM objects, the other objects that others may hold
// (TLiveObject) and server locks.
std::int32_t LiveObjectCount();
// References to the library's class factories that callers hold.
std::int32_t FactoryReferenceCount();
// No live object, no server lock and no factory reference.
bool CanUnloadNow();

// One live object of the library for as long as it exists: what an object of the library
// carries that others may hold outside COM, such as a map editor in the host's map view, so
// that the library is not unloaded under it.
class TLiveObject {
 public:
  TLiveObject() noexcept;
  ~TLiveObject();
  TLiveObject(const TLiveObject&) = delete;
  TLiveObject& operator=(const TLiveObject&) = delete;
};

// --- the COM object base ---

// A COM object of the library, counted as one live object from construction to destruction.
// It may be aggregated by an outer object: its inner, non-delegating IUnknown then belongs to
// the outer object, and the IUnknown methods of its own interfaces delegate to the outer one.
// Without an outer object they delegate to the inner IUnknown. The object frees itself when
// the inner count falls to 0.
class TComObjectBase : public TObject {
 public:
  TComObjectBase(const TComObjectBase&) = delete;
  TComObjectBase& operator=(const TComObjectBase&) = delete;

  // The non-delegating IUnknown: the object's identity, and the handle an outer object keeps.
  IUnknown* InnerUnknown() { return &inner_; }
  // Where the IUnknown methods of the object's interfaces go.
  IUnknown* Controller() { return outer_ ? outer_ : &inner_; }
  std::int32_t InnerRefCount() const { return refCount_.Value(); }

 protected:
  explicit TComObjectBase(IUnknown* outer);
  ~TComObjectBase() override;

  // The object's own interface for iid (IUnknown aside), or null; no reference added.
  virtual IUnknown* FindInterface(REFIID iid) = 0;

 private:
  class TInnerUnknown final : public IUnknown {
   public:
    explicit TInnerUnknown(TComObjectBase& object) : object_(object) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

   private:
    TComObjectBase& object_;
  };

  TLiveObject live_;
  TInnerUnknown inner_{*this};
  TInterlockedCount refCount_;
  IUnknown* outer_;  // not counted: the outer object owns this one
};

// A COM object that implements Interfaces..., each declaring its identifier as Iid, and
// ISupportErrorInfo. It never sets a COM error object: ISupportErrorInfo only says which
// interfaces are its own.
template <class... Interfaces>
class TComObject : public TComObjectBase, public ISupportErrorInfo, public Interfaces... {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return Controller()->QueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Controller()->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return Controller()->Release(); }

  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
    return iid == IID_IUnknown || FindInterface(iid) ? S_OK : S_FALSE;
  }

 protected:
  explicit TComObject(IUnknown* outer) : TComObjectBase(outer) {}

  IUnknown* FindInterface(REFIID iid) override {
    if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
    IUnknown* found = nullptr;
    ((found || iid != Interfaces::Iid ? void() : void(found = static_cast<Interfaces*>(this))), ...);
    return found;
  }
};

// --- the class-factory base ---

// The class factory of one COM class. It enters the library's table of classes when made and
// leaves it when destroyed; the table destroys the factories that are left at unload.
// References to it are counted for the library as a whole, not to free it.
class TComObjectFactory : public TObject, public IClassFactory {
 public:
  TComObjectFactory(const CLSID& classId, std::string_view description);
  ~TComObjectFactory() override;
  TComObjectFactory(const TComObjectFactory&) = delete;
  TComObjectFactory& operator=(const TComObjectFactory&) = delete;

  const CLSID& ClassID() const { return classId_; }
  // What the class registration names the class (Windows-1251).
  const std::string& Description() const { return description_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // A new object aggregated by outer, if given, which may then ask only for IUnknown. When
  // making it raises, a "DAX Error" message box shows the message and the answer is
  // E_UNEXPECTED. The new object is freed at once when the query leaves nobody holding it.
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  // A lock counts as one live object.
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 protected:
  // Makes a new object, with no reference held on it yet.
  virtual TComObjectBase* CreateComObject(IUnknown* outer) = 0;

 private:
  CLSID classId_;
  std::string description_;
};

// --- the library's table of classes ---

// Creates the empty table; the library calls it at load, before any factory is made.
void InitializeComServer();
// Destroys every factory still in the table, the last made first, and then the table.
void FinalizeComServer();

// The factory of the class, or null.
TComObjectFactory* FindFactory(const CLSID& classId);
// Visits every factory in the order in which they were made.
void ForEachFactory(const std::function<void(TComObjectFactory&)>& visit);

}  // namespace platform
