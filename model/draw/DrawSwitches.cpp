/*
 * Keeps two flags in file-private globals; a setter only stores, so it repaints nothing.
 */
#include "model/draw/DrawSwitches.h"

namespace {
bool gCompass = true;
bool gContrast = false;
}  // namespace

bool CompassShown() { return gCompass; }
void SetCompassShown(bool on) { gCompass = on; }
bool ContrastObjects() { return gContrast; }
void SetContrastObjects(bool on) { gContrast = on; }
