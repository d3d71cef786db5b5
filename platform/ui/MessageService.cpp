/*
 * Sends messages and message boxes to one replaceable process-wide service, by default one that
 * writes UTF-8 lines to stderr. The base class builds its box on ShowMessage, so a service that
 * only shows text can still answer one.
 */
#include "platform/ui/MessageService.h"

#include <cstdio>

#include "platform/text/Cp1251.h"

namespace ui {
namespace {

class StderrService final : public MessageService {
 public:
  void ShowMessage(const std::string& text) override {
    std::string utf8 = text::Cp1251ToUtf8(text);
    std::fprintf(stderr, "%s\n", utf8.c_str());
  }
};

std::unique_ptr<MessageService>& Current() {
  static std::unique_ptr<MessageService> service = std::make_unique<StderrService>();
  return service;
}

}  // namespace

std::unique_ptr<MessageService> SetMessageService(std::unique_ptr<MessageService> service) {
  // Null brings the default back, so Current() always has a service to call.
  if (!service) service = std::make_unique<StderrService>();
  std::unique_ptr<MessageService> old = std::move(Current());
  Current() = std::move(service);
  return old;
}

void ShowMessage(const std::string& text) { Current()->ShowMessage(text); }

BoxAnswer MessageService::MessageBox(const MessageBoxRequest& request) {
  // A caption "Save" with the text "Done" is shown as "Save: Done".
  ShowMessage(request.caption.empty() ? request.text : request.caption + ": " + request.text);
  // Nobody is asked here: a box with only Ok answers Ok, others answer with the request's default
  // button.
  return request.buttons == BoxButtons::Ok ? BoxAnswer::Ok : request.defaultButton;
}

BoxAnswer MessageBox(const MessageBoxRequest& request) { return Current()->MessageBox(request); }

}  // namespace ui
