#pragma once
// Installs a message service that records instead of showing, for one scope.
// Boxes are answered from a queue (the default button when it is empty); a
// callback runs inside each box, as the events a modal loop dispatches would.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/MessageService.h"

class MessageRecorder {
 public:
  MessageRecorder() {
    auto service = std::make_unique<Service>(log_);
    previous_ = ui::SetMessageService(std::move(service));
  }
  ~MessageRecorder() { ui::SetMessageService(std::move(previous_)); }
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  // Windows-1251 texts, in the order shown.
  const std::vector<std::string>& Messages() const { return log_->messages; }
  // Every box, in the order shown.
  const std::vector<ui::MessageBoxRequest>& Boxes() const { return log_->boxes; }
  // The next box is answered so.
  void Answer(ui::BoxAnswer a) { log_->answers.push_back(a); }
  // Runs inside every message and box, before it is answered (for example to
  // pump queued events with QCoreApplication::processEvents).
  void WhileOpen(std::function<void()> f) { log_->whileOpen = std::move(f); }

 private:
  struct Log {
    std::vector<std::string> messages;
    std::vector<ui::MessageBoxRequest> boxes;
    std::deque<ui::BoxAnswer> answers;
    std::function<void()> whileOpen;
  };

  class Service final : public ui::MessageService {
   public:
    explicit Service(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    void ShowMessage(const std::string& text) override {
      log_->messages.push_back(text);
      if (log_->whileOpen) log_->whileOpen();
    }
    ui::BoxAnswer MessageBox(const ui::MessageBoxRequest& r) override {
      log_->boxes.push_back(r);
      if (log_->whileOpen) log_->whileOpen();
      if (r.buttons == ui::BoxButtons::Ok) return ui::BoxAnswer::Ok;
      if (log_->answers.empty()) return r.defaultButton;
      ui::BoxAnswer a = log_->answers.front();
      log_->answers.pop_front();
      return a;
    }

   private:
    std::shared_ptr<Log> log_;
  };

  std::shared_ptr<Log> log_ = std::make_shared<Log>();
  std::unique_ptr<ui::MessageService> previous_;
};
