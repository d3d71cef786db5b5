#pragma once
// Module-wide drawing switches, shared by every document and control.

// Pages paint the compass rose while this is on (the default).
bool CompassShown();
void SetCompassShown(bool on);

// Map objects draw their zero-width outlines black while this is on (off by default).
bool ContrastObjects();
void SetContrastObjects(bool on);
