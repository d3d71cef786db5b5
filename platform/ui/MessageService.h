#pragma once
// User messages go through one replaceable service, so engine code never opens
// a window itself: the map view installs the real one (Qt dialogs), tests
// install a recorder.
#include <memory>
#include <string>

namespace ui {

class MessageService {
 public:
  virtual ~MessageService() = default;
  // A modal message with an OK button. The text is Windows-1251.
  virtual void ShowMessage(const std::string& text) = 0;
};

// Installs the service and returns the one it replaces; null restores the
// default, which writes the message to standard error.
std::unique_ptr<MessageService> SetMessageService(std::unique_ptr<MessageService> service);

void ShowMessage(const std::string& text);

}  // namespace ui
