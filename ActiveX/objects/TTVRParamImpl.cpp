/*
 * Ties the members of one attribute definition to their dispatch numbers; ID, Name and Type have
 * no put and so can only be read.
 */
#include "ActiveX/objects/TTVRParamImpl.h"

namespace tvrx {

using P = TTVRParamImpl;

// ReadOnly and Value each use one id for both directions.
const com::DispatchTable<P>& P::table() {
  static const auto t = newTable()
                            .method(1, "_initialize_", &P::_initialize_, {"Param"})
                            .get(2, "ID", &P::get_ID)
                            .get(3, "Name", &P::get_Name)
                            .get(4, "Type", &P::get_Type)
                            .get(5, "ReadOnly", &P::get_ReadOnly)
                            .put(5, "ReadOnly", &P::put_ReadOnly)
                            .get(6, "Value", &P::get_Value)
                            .put(6, "Value", &P::put_Value);
  return t;
}

}  // namespace tvrx
