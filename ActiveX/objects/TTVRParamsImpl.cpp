/*
 * Serves an attribute schema by position and by id, on top of TParams. Lookups wrap the definition
 * found, while Add and Insert let through only ids above the reserved range and Delete only
 * existing positions. Calls turned away by these tests still answer S_OK.
 */
#include "ActiveX/objects/TTVRParamsImpl.h"

namespace tvrx {

using P = TTVRParamsImpl;

const com::DispatchTable<P>& P::table() {
  static const auto t = newTable()
                            .method(1, "_initialize_", &P::_initialize_, {"Params"})
                            .get(2, "Items", &P::get_Items, {"Index"})
                            .get(3, "Count", &P::get_Count)
                            .method(4, "Add", &P::Add, {"ID", "Name", "Type", "Values"})
                            .method(5, "Insert", &P::Insert, {"Index", "ID", "Name", "Type", "Values"})
                            .method(6, "Delete", &P::Delete, {"Index"})
                            .get(7, "Param", &P::get_Param, {"Index"});
  return t;
}

com::HRESULT P::get_Items(int32_t Index, com::ComPtr<com::IDispatch>* v) {
  return child(guids::CLSID_TVRParam, v, [&](TParams& s) { return handleOf(s.GetItem(Index)); });
}
com::HRESULT P::get_Count(int32_t* v) {
  return read(v, [](TParams& s) { return s.GetCount(); });
}
com::HRESULT P::Add(int32_t ID, std::string Name, int32_t Type, std::string Values) {
  return change([&](TParams& s) {
    // 65535 is ignored and 65536 is passed on. An ignored id still reports success, so callers
    // learn the outcome from Count.
    if (ID > kLastReservedId) s.Add(ID, Name, Type, Values);
  });
}
com::HRESULT P::Insert(int32_t Index, int32_t ID, std::string Name, int32_t Type, std::string Values) {
  // An index outside 0..count fails with the list's own error.
  return change([&](TParams& s) {
    // The id is tested first, so a reserved id does not reach the index error.
    if (ID > kLastReservedId) s.Insert(Index, ID, Name, Type, Values);
  });
}
com::HRESULT P::Delete(int32_t Index) {
  return change([&](TParams& s) {
    if (inRange(Index, s.GetCount())) s.Delete(Index);
  });
}
com::HRESULT P::get_Param(int32_t Index, com::ComPtr<com::IDispatch>* v) {
  // Index is an id here, not a position; when FindById gives null, the result is a null object.
  return child(guids::CLSID_TVRParam, v, [&](TParams& s) { return handleOf(s.FindById(Index)); });
}

}  // namespace tvrx
