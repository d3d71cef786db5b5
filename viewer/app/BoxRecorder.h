#pragma once
// A testing aid of the viewer program: with VT_BOX_LOG naming a file, message
// boxes are not shown but written to that file (caption and text) and
// answered at once; Yes/No boxes take the answers VT_BOX_ANSWERS lists
// ("no,yes", in the order the boxes come), else their default button. Changes
// of the main window's state are written there too. Only the environment the
// program was started with turns it on; nothing a document holds can.
class QWidget;

namespace velmora {

// Installs the recording message service when VT_BOX_LOG is set; false when not.
bool InstallBoxRecorderFromEnvironment();
// Writes the window's state changes ("window minimized", "window normal") to
// the log, when the recorder is installed.
void RecordWindowStates(QWidget& window);

}  // namespace velmora
