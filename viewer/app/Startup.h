#pragma once
// The program entry of the viewer: the association switches, the server
// switches, the class objects, the close warning and the two windows.
#include <string>

#include "viewer/app/CommandLine.h"

namespace velmora {

struct TStartDecision {
  bool exit = false;  // end now, without a window
  int exitCode = 0;
};

// Steps 1 to 3.3 of the entry over the registry file at registryPath: the
// association switches, then REGSERVER / UNREGSERVER (which end the start) or
// the refresh of an ordinary start. Registry failures are swallowed.
TStartDecision RunRegistrationSteps(const TCommandLine& cmd, const std::string& registryPath,
                                    const std::string& programPath);

// The program's own absolute path.
std::string ProgramPath();

// "COM Server Warning" when automation clients still hold objects: true when
// the program may end (no objects, or the user answered Yes).
bool CloseWarningAllowsEnd();

// The whole program; returns its exit code.
int RunVelmora(int argc, char** argv);

}  // namespace velmora
