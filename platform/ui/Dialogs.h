#pragma once
// The editors' two dialogs go through one replaceable service, like messages:
// a parameter dialog that edits an identifier and a name, and a question with
// two buttons. The map view installs the Qt one; tests install a recorder.
// Texts are Windows-1251.
#include <memory>
#include <string>

namespace ui {

enum class QuestionIcon { Question, Warning };

class DialogService {
 public:
  virtual ~DialogService() = default;
  // Edits both texts in place. The dialog has no cancel: whatever the texts
  // hold afterwards is taken.
  virtual void ParamDialog(const std::string& caption, std::string& id, std::string& name) = 0;
  // True when the first button was chosen.
  virtual bool Question(const std::string& title, const std::string& text, const std::string& first,
                        const std::string& second, QuestionIcon icon) = 0;
  // A line of text asked for under a prompt; false when cancelled. The
  // default service (and one that does not ask) cancels.
  virtual bool InputText(const std::string& title, const std::string& prompt, std::string& text) {
    (void)title, (void)prompt, (void)text;
    return false;
  }
};

// Installs the service and returns the one it replaces; null restores the
// default, which shows nothing: texts stay as they were and every question is
// answered with the second button.
std::unique_ptr<DialogService> SetDialogService(std::unique_ptr<DialogService> service);

// The field limit of the dialog's buffer: texts are cut to it both ways.
constexpr std::size_t kParamTextLimit = 255;

// Through the installed service; both texts are cut to kParamTextLimit bytes
// before and after the dialog.
void ParamDialog(const std::string& caption, std::string& id, std::string& name);
bool Question(const std::string& title, const std::string& text, const std::string& first, const std::string& second,
              QuestionIcon icon);
bool InputText(const std::string& title, const std::string& prompt, std::string& text);

}  // namespace ui
