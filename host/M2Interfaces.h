// The interfaces of the host contract, written out slot by slot. Slot N is the N-th own
// method, the (N + 3)-th entry of the method table after QueryInterface, AddRef and Release.
// Slots that the add-on never calls are placeholders: they keep the later slots in place
// and are not to be called.
#pragma once

#include <cstdint>

#include "host/M2Records.h"

// IM2MapObjects, IM2MapView and IM2ShapeList take pointers to these types ahead of their
// definitions. A pointer parameter needs only the declared name, so the interfaces below can stand
// in this order.
struct IM2IDsList;
struct IM2ShapeList;
struct IM2Contour;
struct IM2Editor;

// Every host identifier ends in -1878-11D0-9DF1-444553540000.
constexpr GUID M2Iid(std::uint32_t data1) {
  // Only the first 32 bits tell the identifiers apart: M2Iid(0xC8F84416) is
  // C8F84416-1878-11D0-9DF1-444553540000. The first three fields are integers, the last eight are
  // single bytes listed in the order of the text form. Being constexpr, it can give each Iid its
  // value at compile time.
  return {data1, 0x1878, 0x11D0, {0x9D, 0xF1, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
}

// The host's error service: the current (Source, Message) pair.
struct IM2ErrorInfo : IUnknown {
  // Iid, Name and kMethodCount are static constants here and in the interfaces below. They add
  // neither data to an object nor an entry to the method table, which holds just the virtual
  // methods in their order of declaration.
  static constexpr GUID Iid = M2Iid(0xC8F84416);
  static constexpr const char* Name = "IM2ErrorInfo";
  // Counts the interface's own slots without the three of IUnknown: 2 here means a table of 5
  // entries. The number is written by hand, so it has to change together with the list of methods.
  static constexpr int kMethodCount = 2;

  /*  1 */ virtual HRESULT STDMETHODCALLTYPE SetError(const TM2ErrorText* source,
                                                      const TM2ErrorText* message) = 0;
  /*  2 */ virtual HRESULT STDMETHODCALLTYPE GetError(TM2ErrorText* source, TM2ErrorText* message) = 0;
};

// Hands out the host's main window through an out parameter, in slot 1, which is entry 4 of the
// table. Slot 2 has no later slot to hold in place; it only makes the table as long as
// kMethodCount says.
struct IM2AddOnManager : IUnknown {
  // The identifiers C8F84411 to C8F84418 belong to eight interfaces in this file, not declared in
  // numeric order: IM2ErrorInfo has 16 and comes first. The number picks the interface, not its
  // place here.
  static constexpr GUID Iid = M2Iid(0xC8F84411);
  static constexpr const char* Name = "IM2AddOnManager";
  static constexpr int kMethodCount = 2;

  /*  1 */ virtual HRESULT STDMETHODCALLTYPE GetMainWindow(HWND* window) = 0;
  /*  2 */ virtual HRESULT STDMETHODCALLTYPE Unused2() = 0;
};

// Obtained at attach, never called.
struct IM2GISDatabase : IUnknown {
  static constexpr GUID Iid = M2Iid(0xC8F84412);
  static constexpr const char* Name = "IM2GISDatabase";
  // The placeholders are declared without parameters, whatever the host's methods take. In a
  // 32-bit build a stdcall method removes its own arguments from the stack, so calling a
  // placeholder whose real method takes some would leave the stack pointer wrong.
  static constexpr int kMethodCount = 23;

  /*  1 */ virtual HRESULT STDMETHODCALLTYPE Unused1() = 0;
  /*  2 */ virtual HRESULT STDMETHODCALLTYPE Unused2() = 0;
  /*  3 */ virtual HRESULT STDMETHODCALLTYPE Unused3() = 0;
  /*  4 */ virtual HRESULT STDMETHODCALLTYPE Unused4() = 0;
  /*  5 */ virtual HRESULT STDMETHODCALLTYPE Unused5() = 0;
  /*  6 */ virtual HRESULT STDMETHODCALLTYPE Unused6() = 0;
  /*  7 */ virtual HRESULT STDMETHODCALLTYPE Unused7() = 0;
  /*  8 */ virtual HRESULT STDMETHODCALLTYPE Unused8() = 0;
  /*  9 */ virtual HRESULT STDMETHODCALLTYPE Unused9() = 0;
  /* 10 */ virtual HRESULT STDMETHODCALLTYPE Unused10() = 0;
  /* 11 */ virtual HRESULT STDMETHODCALLTYPE Unused11() = 0;
  /* 12 */ virtual HRESULT STDMETHODCALLTYPE Unused12() = 0;
  /* 13 */ virtual HRESULT STDMETHODCALLTYPE Unused13() = 0;
  /* 14 */ virtual HRESULT STDMETHODCALLTYPE Unused14() = 0;
  /* 15 */ virtual HRESULT STDMETHODCALLTYPE Unused15() = 0;
  /* 16 */ virtual HRESULT STDMETHODCALLTYPE Unused16() = 0;
  /* 17 */ virtual HRESULT STDMETHODCALLTYPE Unused17() = 0;
  /* 18 */ virtual HRESULT STDMETHODCALLTYPE Unused18() = 0;
  /* 19 */ virtual HRESULT STDMETHODCALLTYPE Unused19() = 0;
  /* 20 */ virtual HRESULT STDMETHODCALLTYPE Unused20() = 0;
  /* 21 */ virtual HRESULT STDMETHODCALLTYPE Unused21() = 0;
  /* 22 */ virtual HRESULT STDMETHODCALLTYPE Unused22() = 0;
  /* 23 */ virtual HRESULT STDMETHODCALLTYPE Unused23() = 0;
};

// Tells which layer is active, through slot 6. That is entry 9 of the table, so the five
// placeholders before it must stay. TMainForm::Execute asks once, before its loop over the
// selection, so the copies of one run are all created with the same layer ID, even if the active
// layer changes meanwhile.
struct IM2MapProject : IUnknown {
  static constexpr GUID Iid = M2Iid(0xC8F84413);
  static constexpr const char* Name = "IM2MapProject";
  static constexpr int kMethodCount = 9;

  /*  1 */ virtual HRESULT STDMETHODCALLTYPE Unused1() = 0;
  /*  2 */ virtual HRESULT STDMETHODCALLTYPE Unused2() = 0;
  /*  3 */ virtual HRESULT STDMETHODCALLTYPE Unused3() = 0;
  /*  4 */ virtual HRESULT STDMETHODCALLTYPE Unused4() = 0;
  /*  5 */ virtual HRESULT STDMETHODCALLTYPE Unused5() = 0;
  /*  6 */ virtual HRESULT STDMETHODCALLTYPE GetActiveLayerID(TM2ID* layer) = 0;
  /*  7 */ virtual HRESULT STDMETHODCALLTYPE Unused7() = 0;
  /*  8 */ virtual HRESULT STDMETHODCALLTYPE Unused8() = 0;
  /*  9 */ virtual HRESULT STDMETHODCALLTYPE Unused9() = 0;
};

// Reads, creates and changes map objects. A run of TMainForm takes an object's shapes with
// GetObjectShapes and fills a list from CreateShapeList with the transformed contours. That list
// goes to CreateObject for a copy, or to SetObjectShapes to change the object in place.
// CreateObject writes the new identifier to its last parameter, and the next copy of the run
// starts from it.
struct IM2MapObjects : IUnknown {
  static constexpr GUID Iid = M2Iid(0xC8F84414);
  static constexpr const char* Name = "IM2MapObjects";
  // Eight of the 25 slots are named, the last being WriteSemantics in 19. TMainForm calls
  // ReadSemantics once per selected object and, if that choice is ticked, writes the same 8-byte
  // value to each copy: three passes mean one read and three writes. The record is the caller's
  // own variable, and neither method takes it as const.
  static constexpr int kMethodCount = 25;

  /*  1 */ virtual HRESULT STDMETHODCALLTYPE CreateContour(IM2Contour** contour) = 0;
  /*  2 */ virtual HRESULT STDMETHODCALLTYPE CreateShapeList(IM2ShapeList** shapes) = 0;
  /*  3 */ virtual HRESULT STDMETHODCALLTYPE CreateObject(const TM2ID* layer, IM2ShapeList* shapes,
                                                          TM2ID* newObject) = 0;
  /*  4 */ virtual HRESULT STDMETHODCALLTYPE Unused4() = 0;
  /*  5 */ virtual HRESULT STDMETHODCALLTYPE GetObjectShapes(const TM2ID* object, IM2ShapeList** shapes) = 0;
  /*  6 */ virtual HRESULT STDMETHODCALLTYPE Unused6() = 0;
  /*  7 */ virtual HRESULT STDMETHODCALLTYPE SetObjectShapes(const TM2ID* object, IM2ShapeList* shapes) = 0;
  /*  8 */ virtual HRESULT STDMETHODCALLTYPE Unused8() = 0;
  /*  9 */ virtual HRESULT STDMETHODCALLTYPE FindObjectsInRect(const TM2ID* layer, std::int32_t mask,
                                                               const TM2MapRect* rect, std::int32_t options,
                                                               IM2IDsList** objects) = 0;
  /* 10 */ virtual HRESULT STDMETHODCALLTYPE Unused10() = 0;
  /* 11 */ virtual HRESULT STDMETHODCALLTYPE Unused11() = 0;
  /* 12 */ virtual HRESULT STDMETHODCALLTYPE Unused12() = 0;
  /* 13 */ virtual HRESULT STDMETHODCALLTYPE Unused13() = 0;
  /* 14 */ virtual HRESULT STDMETHODCALLTYPE Unused14() = 0;
  /* 15 */ virtual HRESULT STDMETHODCALLTYPE Unused15() = 0;
  /* 16 */ virtual HRESULT STDMETHODCALLTYPE Unused16() = 0;
  /* 17 */ virtual HRESULT STDMETHODCALLTYPE Unused17() = 0;
  /* 18 */ virtual HRESULT STDMETHODCALLTYPE ReadSemantics(const TM2ID* object, M2Bool flag,
                                                           TM2Semantics* semantics) = 0;
  /* 19 */ virtual HRESULT STDMETHODCALLTYPE WriteSemantics(const TM2ID* object, M2Bool flag,
                                                            TM2Semantics* semantics) = 0;
  /* 20 */ virtual HRESULT STDMETHODCALLTYPE Unused20() = 0;
  /* 21 */ virtual HRESULT STDMETHODCALLTYPE Unused21() = 0;
  /* 22 */ virtual HRESULT STDMETHODCALLTYPE Unused22() = 0;
  /* 23 */ virtual HRESULT STDMETHODCALLTYPE Unused23() = 0;
  /* 24 */ virtual HRESULT STDMETHODCALLTYPE Unused24() = 0;
  /* 25 */ virtual HRESULT STDMETHODCALLTYPE Unused25() = 0;
};

// Supplies the selection, takes an editor, converts device points to map points and draws.
// Attaching carries an ownership rule: TFAd::Attach lets its own reference go after AttachEditor,
// and from then on the view's reference keeps the selector alive. DetachEditor may therefore free
// the editor before it returns, so the caller has to clear its plain pointers first, as
// ReleasePointSelector does.
struct IM2MapView : IUnknown {
  static constexpr GUID Iid = M2Iid(0xC8F84415);
  static constexpr const char* Name = "IM2MapView";
  // Seven of the 44 slots are named, from GetSelection in 8 to DrawContour in 39, which is entry
  // 42 of the table. Taking out one placeholder would shift those after it: without Unused30, a
  // call to DeviceToMap would land in the host's slot 30.
  static constexpr int kMethodCount = 44;

  /*  1 */ virtual HRESULT STDMETHODCALLTYPE Unused1() = 0;
  /*  2 */ virtual HRESULT STDMETHODCALLTYPE Unused2() = 0;
  /*  3 */ virtual HRESULT STDMETHODCALLTYPE Unused3() = 0;
  /*  4 */ virtual HRESULT STDMETHODCALLTYPE Unused4() = 0;
  /*  5 */ virtual HRESULT STDMETHODCALLTYPE Unused5() = 0;
  /*  6 */ virtual HRESULT STDMETHODCALLTYPE Unused6() = 0;
  /*  7 */ virtual HRESULT STDMETHODCALLTYPE Unused7() = 0;
  /*  8 */ virtual HRESULT STDMETHODCALLTYPE GetSelection(IM2IDsList** selection) = 0;
  /*  9 */ virtual HRESULT STDMETHODCALLTYPE Unused9() = 0;
  /* 10 */ virtual HRESULT STDMETHODCALLTYPE Unused10() = 0;
  /* 11 */ virtual HRESULT STDMETHODCALLTYPE Unused11() = 0;
  /* 12 */ virtual HRESULT STDMETHODCALLTYPE Unused12() = 0;
  /* 13 */ virtual HRESULT STDMETHODCALLTYPE Unused13() = 0;
  /* 14 */ virtual HRESULT STDMETHODCALLTYPE Unused14() = 0;
  /* 15 */ virtual HRESULT STDMETHODCALLTYPE Unused15() = 0;
  /* 16 */ virtual HRESULT STDMETHODCALLTYPE Unused16() = 0;
  /* 17 */ virtual HRESULT STDMETHODCALLTYPE AttachEditor(IM2Editor* editor) = 0;
  /* 18 */ virtual HRESULT STDMETHODCALLTYPE DetachEditor(IM2Editor* editor) = 0;
  /* 19 */ virtual HRESULT STDMETHODCALLTYPE Unused19() = 0;
  /* 20 */ virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;
  /* 21 */ virtual HRESULT STDMETHODCALLTYPE Unused21() = 0;
  /* 22 */ virtual HRESULT STDMETHODCALLTYPE Unused22() = 0;
  /* 23 */ virtual HRESULT STDMETHODCALLTYPE Unused23() = 0;
  /* 24 */ virtual HRESULT STDMETHODCALLTYPE Unused24() = 0;
  /* 25 */ virtual HRESULT STDMETHODCALLTYPE Unused25() = 0;
  /* 26 */ virtual HRESULT STDMETHODCALLTYPE Unused26() = 0;
  /* 27 */ virtual HRESULT STDMETHODCALLTYPE Unused27() = 0;
  /* 28 */ virtual HRESULT STDMETHODCALLTYPE Redraw() = 0;
  /* 29 */ virtual HRESULT STDMETHODCALLTYPE Unused29() = 0;
  /* 30 */ virtual HRESULT STDMETHODCALLTYPE Unused30() = 0;
  /* 31 */ virtual HRESULT STDMETHODCALLTYPE DeviceToMap(std::int32_t x, std::int32_t y,
                                                         TM2MapPoint* point) = 0;
  /* 32 */ virtual HRESULT STDMETHODCALLTYPE Unused32() = 0;
  /* 33 */ virtual HRESULT STDMETHODCALLTYPE Unused33() = 0;
  /* 34 */ virtual HRESULT STDMETHODCALLTYPE Unused34() = 0;
  /* 35 */ virtual HRESULT STDMETHODCALLTYPE Unused35() = 0;
  /* 36 */ virtual HRESULT STDMETHODCALLTYPE Unused36() = 0;
  /* 37 */ virtual HRESULT STDMETHODCALLTYPE Unused37() = 0;
  /* 38 */ virtual HRESULT STDMETHODCALLTYPE Unused38() = 0;
  /* 39 */ virtual HRESULT STDMETHODCALLTYPE DrawContour(std::int32_t code1, std::int32_t code2,
                                                         const TM2DrawStyle1* style1,
                                                         const TM2DrawStyle2* style2,
                                                         IM2Contour* contour) = 0;
  /* 40 */ virtual HRESULT STDMETHODCALLTYPE Unused40() = 0;
  /* 41 */ virtual HRESULT STDMETHODCALLTYPE Unused41() = 0;
  /* 42 */ virtual HRESULT STDMETHODCALLTYPE Unused42() = 0;
  /* 43 */ virtual HRESULT STDMETHODCALLTYPE Unused43() = 0;
  /* 44 */ virtual HRESULT STDMETHODCALLTYPE Unused44() = 0;
};

// Obtained at attach, never called.
struct IM2GeometryLib : IUnknown {
  static constexpr GUID Iid = M2Iid(0xC8F84417);
  static constexpr const char* Name = "IM2GeometryLib";
  // Six placeholders and the three IUnknown methods make 9 entries.
  static constexpr int kMethodCount = 6;

  /*  1 */ virtual HRESULT STDMETHODCALLTYPE Unused1() = 0;
  /*  2 */ virtual HRESULT STDMETHODCALLTYPE Unused2() = 0;
  /*  3 */ virtual HRESULT STDMETHODCALLTYPE Unused3() = 0;
  /*  4 */ virtual HRESULT STDMETHODCALLTYPE Unused4() = 0;
  /*  5 */ virtual HRESULT STDMETHODCALLTYPE Unused5() = 0;
  /*  6 */ virtual HRESULT STDMETHODCALLTYPE Unused6() = 0;
};

// Obtained at attach, never called.
struct IM2Preferences : IUnknown {
  static constexpr GUID Iid = M2Iid(0xC8F84418);
  static constexpr const char* Name = "IM2Preferences";
  // Three placeholders and the three IUnknown methods make 6 entries.
  static constexpr int kMethodCount = 3;

  /*  1 */ virtual HRESULT STDMETHODCALLTYPE Unused1() = 0;
  /*  2 */ virtual HRESULT STDMETHODCALLTYPE Unused2() = 0;
  /*  3 */ virtual HRESULT STDMETHODCALLTYPE Unused3() = 0;
};

// An indexed list of object identifiers, as handed out by GetSelection and FindObjectsInRect. With
// a count of 3, TMainForm::Execute asks for indexes 0, 1 and 2. The count is not taken as fixed
// during a run: ShowProgress asks for it again at each object and raises if it is below 1, since
// it divides by it.
struct IM2IDsList : IUnknown {
  static constexpr GUID Iid = M2Iid(0xC8F84441);
  static constexpr const char* Name = "IM2IDsList";
  // GetID stands before GetCount although a caller needs the count first: the slots follow the
  // host's table, not the order of use.
  static constexpr int kMethodCount = 6;

  /*  1 */ virtual HRESULT STDMETHODCALLTYPE GetID(std::int32_t index, TM2ID* id) = 0;
  /*  2 */ virtual HRESULT STDMETHODCALLTYPE GetCount(std::int32_t* count) = 0;
  /*  3 */ virtual HRESULT STDMETHODCALLTYPE Unused3() = 0;
  /*  4 */ virtual HRESULT STDMETHODCALLTYPE Unused4() = 0;
  /*  5 */ virtual HRESULT STDMETHODCALLTYPE Unused5() = 0;
  /*  6 */ virtual HRESULT STDMETHODCALLTYPE Unused6() = 0;
};

// Holds a contour and a style identifier under each index, starting at 0. TransformShapes reads
// both for one index, transforms the contour and adds it with the same style to a new list,
// leaving the source list as it was. A source with a count of 0 gives a list to which nothing was
// added.
struct IM2ShapeList : IUnknown {
  // Differs from the identifier of IM2Contour in the last digit alone, 52 against 51. Swapping the
  // two would ask the host for the other interface, whose table has different methods in the same
  // slots.
  static constexpr GUID Iid = M2Iid(0xC8F84452);
  static constexpr const char* Name = "IM2ShapeList";
  static constexpr int kMethodCount = 8;

  /*  1 */ virtual HRESULT STDMETHODCALLTYPE Unused1() = 0;
  /*  2 */ virtual HRESULT STDMETHODCALLTYPE AddShape(IM2Contour* contour, const TM2ID* style) = 0;
  /*  3 */ virtual HRESULT STDMETHODCALLTYPE Unused3() = 0;
  /*  4 */ virtual HRESULT STDMETHODCALLTYPE Unused4() = 0;
  /*  5 */ virtual HRESULT STDMETHODCALLTYPE GetCount(std::int32_t* count) = 0;
  /*  6 */ virtual HRESULT STDMETHODCALLTYPE GetContour(std::int32_t index, IM2Contour** contour) = 0;
  /*  7 */ virtual HRESULT STDMETHODCALLTYPE GetStyleID(std::int32_t index, TM2ID* style) = 0;
  /*  8 */ virtual HRESULT STDMETHODCALLTYPE Unused8() = 0;
};

// Offers two ways to read points: GetFirstPoint and then GetNextPoint, which take no index and so
// leave the position to the contour, or GetPoint with an index below GetPointCount. Points go in
// and out as whole packed 28-byte records, so a changed point must carry its Kind and Extra along
// with the new X and Y.
struct IM2Contour : IUnknown {
  static constexpr GUID Iid = M2Iid(0xC8F84451);
  static constexpr const char* Name = "IM2Contour";
  static constexpr int kMethodCount = 10;

  /*  1 */ virtual HRESULT STDMETHODCALLTYPE Unused1() = 0;
  /*  2 */ virtual HRESULT STDMETHODCALLTYPE GetFirstPoint(TM2Point* point) = 0;
  /*  3 */ virtual HRESULT STDMETHODCALLTYPE GetNextPoint(TM2Point* point) = 0;
  /*  4 */ virtual HRESULT STDMETHODCALLTYPE AddPoint(const TM2Point* point) = 0;
  /*  5 */ virtual HRESULT STDMETHODCALLTYPE Unused5() = 0;
  /*  6 */ virtual HRESULT STDMETHODCALLTYPE Unused6() = 0;
  /*  7 */ virtual HRESULT STDMETHODCALLTYPE Unused7() = 0;
  /*  8 */ virtual HRESULT STDMETHODCALLTYPE GetPoint(std::int32_t index, TM2Point* point) = 0;
  /*  9 */ virtual HRESULT STDMETHODCALLTYPE GetPointCount(std::int32_t* count) = 0;
  /* 10 */ virtual HRESULT STDMETHODCALLTYPE Unused10() = 0;
};

// Implemented by the add-on: its commands for the host's menus and toolbars.
struct IM2MacroAttrsList : IUnknown {
  // This identifier and the one ending in 44 keep two look-alike lists apart. Both have the same
  // four methods in the same order, but the records are 236 bytes here and 172 in the context
  // list, so taking one for the other would read or write the wrong number of bytes.
  static constexpr GUID Iid = M2Iid(0xC8F84442);
  static constexpr const char* Name = "IM2MacroAttrsList";
  // TFAd::GetMacros adds one record per row of the command table, and the ID in a record is the
  // one that ExecuteMacro looks up later.
  static constexpr int kMethodCount = 4;

  /*  1 */ virtual HRESULT STDMETHODCALLTYPE GetItem(std::int32_t index, TM2MacroAttrs* record) = 0;
  /*  2 */ virtual HRESULT STDMETHODCALLTYPE GetCount(std::int32_t* count) = 0;
  /*  3 */ virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
  /*  4 */ virtual HRESULT STDMETHODCALLTYPE Insert(std::int32_t index, const TM2MacroAttrs* record) = 0;
};

// Implemented by the add-on: the commands of the map editor's context menu.
struct IM2ContextMacroAttrsList : IUnknown {
  static constexpr GUID Iid = M2Iid(0xC8F84444);
  static constexpr const char* Name = "IM2ContextMacroAttrsList";
  // ContextMacroRecords builds records of this list's type, with the IDs 1, 2 and 0; the last one
  // is the separator.
  static constexpr int kMethodCount = 4;

  /*  1 */ virtual HRESULT STDMETHODCALLTYPE GetItem(std::int32_t index, TM2ContextMacroAttrs* record) = 0;
  /*  2 */ virtual HRESULT STDMETHODCALLTYPE GetCount(std::int32_t* count) = 0;
  /*  3 */ virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
  /*  4 */ virtual HRESULT STDMETHODCALLTYPE Insert(std::int32_t index,
                                                    const TM2ContextMacroAttrs* record) = 0;
};

// Implemented by the add-on: a map editor that the map view calls.
struct IM2Editor : IUnknown {
  // The calls run from the host to the add-on here, so the signatures must match the host's
  // exactly. TPoint is passed by value as 8 bytes; a pointer or two swapped fields would still
  // compile but give the editor wrong coordinates.
  static constexpr GUID Iid = M2Iid(0xC8F84453);
  static constexpr const char* Name = "IM2Editor";
  // All 14 slots are pure virtual, so a class that leaves one out cannot be created. The neutral
  // names such as NotifyA and NotifyValue still mark real slots, which the map view may call.
  static constexpr int kMethodCount = 14;

  /*  1 */ virtual HRESULT STDMETHODCALLTYPE GetFlags(std::int32_t* flags) = 0;
  /*  2 */ virtual HRESULT STDMETHODCALLTYPE NotifyA() = 0;
  /*  3 */ virtual HRESULT STDMETHODCALLTYPE NotifyPoint(TPoint point) = 0;
  /*  4 */ virtual HRESULT STDMETHODCALLTYPE MouseDown(std::int32_t button, std::int32_t shift,
                                                       TPoint point) = 0;
  /*  5 */ virtual HRESULT STDMETHODCALLTYPE MouseMove(std::int32_t shift, TPoint point) = 0;
  /*  6 */ virtual HRESULT STDMETHODCALLTYPE MouseUp(std::int32_t button, std::int32_t shift,
                                                     TPoint point) = 0;
  /*  7 */ virtual HRESULT STDMETHODCALLTYPE KeyDown(std::uint16_t key, std::int32_t shift) = 0;
  /*  8 */ virtual HRESULT STDMETHODCALLTYPE KeyUp(std::uint16_t key, std::int32_t shift) = 0;
  /*  9 */ virtual HRESULT STDMETHODCALLTYPE NotifyB() = 0;
  /* 10 */ virtual HRESULT STDMETHODCALLTYPE NotifyValue(std::int32_t value) = 0;
  /* 11 */ virtual HRESULT STDMETHODCALLTYPE GetContextMacros(IM2ContextMacroAttrsList** list,
                                                              TPoint point) = 0;
  /* 12 */ virtual HRESULT STDMETHODCALLTYPE ExecuteContextMacro(std::int32_t id, std::int32_t param) = 0;
  /* 13 */ virtual HRESULT STDMETHODCALLTYPE NotifyC() = 0;
  /* 14 */ virtual HRESULT STDMETHODCALLTYPE NotifyD() = 0;
};

// Implemented by the add-on: the interface through which the host drives it.
struct IM2AddOn : IUnknown {
  // Attach has to come before the commands can do their work: TMainForm::Services raises while the
  // add-on is not attached. After Detach, TFAd has no map view left from which to take its editor.
  static constexpr GUID Iid = M2Iid(0xC8F844A1);
  static constexpr const char* Name = "IM2AddOn";
  // ExecuteMacro gets the ID from a macro record: 1 opens the move window, 2 the rotate window,
  // and TFAd ignores the second argument. SaveBitmap takes a full HBITMAP, unlike the records,
  // which carry a handle as 32 bits.
  static constexpr int kMethodCount = 7;

  /*  1 */ virtual HRESULT STDMETHODCALLTYPE GetInfo(TM2AddOnInfo* info) = 0;
  /*  2 */ virtual HRESULT STDMETHODCALLTYPE Attach(IUnknown* host) = 0;
  /*  3 */ virtual HRESULT STDMETHODCALLTYPE Detach() = 0;
  /*  4 */ virtual HRESULT STDMETHODCALLTYPE GetMacros(IM2MacroAttrsList** list) = 0;
  /*  5 */ virtual HRESULT STDMETHODCALLTYPE ExecuteMacro(std::int32_t id, std::int32_t param) = 0;
  /*  6 */ virtual HRESULT STDMETHODCALLTYPE Notify(std::int32_t value1, std::int32_t value2) = 0;
  /*  7 */ virtual HRESULT STDMETHODCALLTYPE SaveBitmap(IStream* stream, HBITMAP bitmap) = 0;
};
