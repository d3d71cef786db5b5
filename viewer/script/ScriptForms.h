#pragma once
// Scripts and automation clients reach the document's form definitions
// through a forms object and a form object, and a designed control of a live
// window through a control object (with its font and item list objects).
// Form objects hold the live handle of their definition, control objects a
// weak pointer to their control: once either is gone they act unbound.
#include <cstdint>

#include "platform/com/Dispatch.h"

class QWidget;

namespace viewer {

// A forms object or form object bound to the engine object behind handle
// (0: null).
com::ComPtr<com::IDispatch> MakeFormsObject(uint32_t handle);
com::ComPtr<com::IDispatch> MakeFormObject(uint32_t handle);
// The late-bound object of a designed control; null for any other widget.
com::ComPtr<com::IDispatch> MakeControlObject(QWidget* control);

// Creators for the viewer's object map (aggregation refused).
com::HRESULT CreateFormsObject(com::IUnknown* outer, const com::IID& iid, void** out);
com::HRESULT CreateFormObject(com::IUnknown* outer, const com::IID& iid, void** out);

}  // namespace viewer
