#pragma once
// User messages go through one replaceable service, so engine code never opens
// a window itself: the map view installs the real one (Qt dialogs), tests
// install a recorder.
#include <memory>
#include <string>

namespace ui {

enum class BoxIcon { None, Information, Warning, Error, Question };
enum class BoxButtons { Ok, YesNo };
// The answer a box was given.
enum class BoxAnswer { Ok = 1, Yes = 6, No = 7 };

// A modal message box. Texts are Windows-1251; an empty caption shows the
// application's name.
struct MessageBoxRequest {
  std::string text;
  std::string caption;
  BoxIcon icon = BoxIcon::None;
  BoxButtons buttons = BoxButtons::Ok;
  BoxAnswer defaultButton = BoxAnswer::Ok;
};

class MessageService {
 public:
  virtual ~MessageService() = default;
  // A modal message with an OK button. The text is Windows-1251.
  virtual void ShowMessage(const std::string& text) = 0;
  // The box with its caption, icon and buttons; returns the button chosen.
  // The default shows the text as a message and answers the default button.
  virtual BoxAnswer MessageBox(const MessageBoxRequest& request);
};

// Installs the service and returns the one it replaces; null restores the
// default, which writes the message to standard error.
std::unique_ptr<MessageService> SetMessageService(std::unique_ptr<MessageService> service);

void ShowMessage(const std::string& text);
BoxAnswer MessageBox(const MessageBoxRequest& request);

}  // namespace ui
