#pragma once
// Installs a dialog service that records every call and answers from a script,
// for one scope. Texts are Windows-1251.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Dialogs.h"

class DialogRecorder {
 public:
  struct Call {
    std::string kind;  // "param" or "question"
    std::string caption, id, name;             // parameter dialog: what it was given
    std::string title, text, first, second;    // question
    ui::QuestionIcon icon = ui::QuestionIcon::Question;
  };
  struct Log {
    std::vector<Call> calls;
    std::deque<std::pair<std::string, std::string>> paramAnswers;  // texts the user "types"
    bool answerFirst = false;
  };

  DialogRecorder() { previous_ = ui::SetDialogService(std::make_unique<Service>(log_)); }
  ~DialogRecorder() { ui::SetDialogService(std::move(previous_)); }
  DialogRecorder(const DialogRecorder&) = delete;
  DialogRecorder& operator=(const DialogRecorder&) = delete;

  const std::vector<Call>& Calls() const { return log_->calls; }
  // The next parameter dialog leaves these texts.
  void Type(std::string id, std::string name) { log_->paramAnswers.emplace_back(std::move(id), std::move(name)); }
  void AnswerFirst(bool yes) { log_->answerFirst = yes; }

 private:
  class Service final : public ui::DialogService {
   public:
    explicit Service(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    void ParamDialog(const std::string& caption, std::string& id, std::string& name) override {
      log_->calls.push_back(Call{"param", caption, id, name, {}, {}, {}, {}, {}});
      if (log_->paramAnswers.empty()) return;
      id = log_->paramAnswers.front().first;
      name = log_->paramAnswers.front().second;
      log_->paramAnswers.pop_front();
    }
    bool Question(const std::string& title, const std::string& text, const std::string& first,
                  const std::string& second, ui::QuestionIcon icon) override {
      log_->calls.push_back(Call{"question", {}, {}, {}, title, text, first, second, icon});
      return log_->answerFirst;
    }

   private:
    std::shared_ptr<Log> log_;
  };

  std::shared_ptr<Log> log_ = std::make_shared<Log>();
  std::unique_ptr<ui::DialogService> previous_;
};
