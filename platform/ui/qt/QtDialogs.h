#pragma once
// The editors' dialogs as Qt windows: the parameter dialog (two labelled edits
// and an OK button, 300 x 120) and a message box with two buttons.
#include <memory>

#include "platform/ui/Dialogs.h"

namespace ui {

std::unique_ptr<DialogService> MakeQtDialogService();

// Installs it and returns the service it replaces.
std::unique_ptr<DialogService> InstallQtDialogService();

}  // namespace ui
