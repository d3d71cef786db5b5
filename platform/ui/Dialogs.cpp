/*
 * Passes each dialog request to one process-wide service, which starts as a silent one and is
 * replaced through SetDialogService. The holder is never left null, so the forwarding functions
 * call through it unchecked. ParamDialog also cuts both texts on the way in and out.
 */
#include "platform/ui/Dialogs.h"

namespace ui {
namespace {

// InputText is not overridden, so the inherited version cancels it.
class SilentDialogs final : public DialogService {
 public:
  void ParamDialog(const std::string&, std::string&, std::string&) override {}
  bool Question(const std::string&, const std::string&, const std::string&, const std::string&,
                QuestionIcon) override {
    return false;
  }
};

// Returned by reference so that SetDialogService can swap the holder's content.
std::unique_ptr<DialogService>& Current() {
  static std::unique_ptr<DialogService> service = std::make_unique<SilentDialogs>();
  return service;
}

// A text also ends at an embedded zero, as the dialog's buffer field would.
void Cut(std::string& s) {
  const std::size_t zero = s.find('\0');
  if (zero != std::string::npos) s.resize(zero);
  if (s.size() > kParamTextLimit) s.resize(kParamTextLimit);
}

}  // namespace

std::unique_ptr<DialogService> SetDialogService(std::unique_ptr<DialogService> service) {
  if (!service) service = std::make_unique<SilentDialogs>();
  // Moved out before the assignment, which would otherwise destroy it; the caller now owns it and
  // can install it again later.
  std::unique_ptr<DialogService> old = std::move(Current());
  Current() = std::move(service);
  return old;
}

void ParamDialog(const std::string& caption, std::string& id, std::string& name) {
  Cut(id);
  Cut(name);
  Current()->ParamDialog(caption, id, name);
  // The service may have written longer texts, so the limit is applied again.
  Cut(id);
  Cut(name);
}

bool Question(const std::string& title, const std::string& text, const std::string& first, const std::string& second,
              QuestionIcon icon) {
  return Current()->Question(title, text, first, second, icon);
}

bool InputText(const std::string& title, const std::string& prompt, std::string& text) {
  return Current()->InputText(title, prompt, text);
}

}  // namespace ui
