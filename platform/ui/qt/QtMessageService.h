#pragma once
// The message service of the programs: a modal Qt message box with an OK
// button, titled with the application's name.
#include <memory>

#include "platform/ui/MessageService.h"

namespace ui {

std::unique_ptr<MessageService> MakeQtMessageService();

// Installs it and returns the service it replaces.
std::unique_ptr<MessageService> InstallQtMessageService();

}  // namespace ui
