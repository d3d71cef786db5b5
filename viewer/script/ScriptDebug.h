#pragma once
// The live host-side debug objects (DebugObjectList) and the events raised
// on them. The list lock is re-entrant; raising works on a snapshot that
// holds a reference to every object, so a host that releases its object from
// inside an event does no harm.
#include <string>

#include "platform/script/ScriptError.h"

namespace viewer {

// Whether any host-side debug object lives (the main window then refuses to
// close).
bool DebugObjectsLive();
// OnError(Source, Description, Text, Line, Column, FuncName) on each.
void RaiseOnErrorOnDebugObjects(const script::ScriptError& e, const std::string& funcName);
// OnClose on each.
void RaiseOnCloseOnDebugObjects();

}  // namespace viewer
