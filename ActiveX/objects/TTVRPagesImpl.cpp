/*
 * Maps the page list's member names and numbers to the methods of the class, in a table built once
 * on first use.
 */
#include "ActiveX/objects/TTVRPagesImpl.h"

namespace tvrx {

using P = TTVRPagesImpl;

// CurrentPage keeps id 4 although it is listed after 5 and 6.
const com::DispatchTable<P>& P::table() {
  static const auto t = newTable()
                            .method(1, "_initialize_", &P::_initialize_, {"MapPages"})
                            .get(2, "Page", &P::get_Page, {"Index"})
                            .get(3, "Count", &P::get_Count)
                            .method(5, "Add", &P::Add, {"Radius", "Discret", "Index"})
                            .method(6, "Delete", &P::Delete, {"Index"})
                            .get(4, "CurrentPage", &P::get_CurrentPage)
                            .put(4, "CurrentPage", &P::put_CurrentPage);
  return t;
}

}  // namespace tvrx
