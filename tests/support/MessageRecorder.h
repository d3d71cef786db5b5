#pragma once
// Installs a message service that records instead of showing, for one scope.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/MessageService.h"

class MessageRecorder {
 public:
  MessageRecorder() {
    auto service = std::make_unique<Service>(messages_);
    previous_ = ui::SetMessageService(std::move(service));
  }
  ~MessageRecorder() { ui::SetMessageService(std::move(previous_)); }
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  // Windows-1251 texts, in the order shown.
  const std::vector<std::string>& Messages() const { return *messages_; }

 private:
  class Service final : public ui::MessageService {
   public:
    explicit Service(std::shared_ptr<std::vector<std::string>> out) : out_(std::move(out)) {}
    void ShowMessage(const std::string& text) override { out_->push_back(text); }

   private:
    std::shared_ptr<std::vector<std::string>> out_;
  };

  std::shared_ptr<std::vector<std::string>> messages_ = std::make_shared<std::vector<std::string>>();
  std::unique_ptr<ui::MessageService> previous_;
};
