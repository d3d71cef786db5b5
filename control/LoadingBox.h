#pragma once
// The box shown over the map while a document downloads: a grey frame, a bar
// outline and a red bar one pixel per percent, with the caption in white.
#include "platform/gdi/DC.h"

void DrawLoadingBox(gdi::DC& dc, int width, int height, int progress);
