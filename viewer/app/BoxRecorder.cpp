/*
 * Replaces message boxes with log lines and prepared answers, for runs in which nobody can click.
 * The install function reads the environment, sets the shared log path and hands the answers to a
 * recorder, which logs each box through writeLine. A window filter writes state changes to the
 * same log. RecordWindowStates has to come after the install, because it does nothing while the
 * path is empty.
 */
#include "viewer/app/BoxRecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <memory>
#include <string>

#include "platform/text/Cp1251.h"
#include "platform/ui/MessageService.h"

namespace velmora {
namespace {

std::string logPath;  // set once, from the start's environment

// One line of the log: fields separated by tabs, line breaks and tabs inside
// a field written as \r, \n and \t.
void writeLine(std::initializer_list<std::string> fields) {
  std::string line;
  for (const std::string& f : fields) {
    // An empty line marks the first field, which gets no tab before it. This relies on that field
    // not being empty; the callers here pass the fixed words box or window.
    if (!line.empty()) line += '\t';
    for (char c : f) {
      switch (c) {
        case '\r': line += "\\r"; break;
        case '\n': line += "\\n"; break;
        case '\t': line += "\\t"; break;
        // The backslash is doubled so a reader can tell a typed backslash and n, logged as \\n,
        // from a real line break, logged as \n.
        case '\\': line += "\\\\"; break;
        default: line += c;
      }
    }
  }
  line += '\n';
  // Opened for each line, so a reader sees every box as soon as it came.
  int fd = ::open(logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // A log that cannot be opened, for example because O_NOFOLLOW meets a symbolic link, loses the
  // line only; the box still gets its answer.
  if (fd < 0) return;
  // write may take fewer bytes than asked, so the loop goes on from done until the line is out or
  // an error stops it.
  for (size_t done = 0; done < line.size();) {
    ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  ::close(fd);
}

const char* answerName(ui::BoxAnswer a) {
  switch (a) {
    case ui::BoxAnswer::Yes: return "Yes";
    case ui::BoxAnswer::No: return "No";
    case ui::BoxAnswer::Ok: break;
  }
  return "OK";
}

class BoxRecorder final : public ui::MessageService {
 public:
  explicit BoxRecorder(std::deque<ui::BoxAnswer> answers) : answers_(std::move(answers)) {}

  void ShowMessage(const std::string& text) override {
    ui::MessageBoxRequest r;
    r.text = text;
    MessageBox(r);
  }

  ui::BoxAnswer MessageBox(const ui::MessageBoxRequest& r) override {
    // Boxes without Yes/No buttons answer Ok and use up no prepared answer. With "no,yes", the
    // first Yes/No box gets No, an OK box in between takes nothing, the second Yes/No box gets Yes
    // and a third its default.
    ui::BoxAnswer a = ui::BoxAnswer::Ok;
    if (r.buttons == ui::BoxButtons::YesNo) {
      a = r.defaultButton;
      if (!answers_.empty()) {
        a = answers_.front();
        answers_.pop_front();
      }
    }
    const std::string caption =
        r.caption.empty() ? QApplication::applicationDisplayName().toStdString() : text::Cp1251ToUtf8(r.caption);
    writeLine({"box", caption, text::Cp1251ToUtf8(r.text), answerName(a)});
    return a;
  }

 private:
  std::deque<ui::BoxAnswer> answers_;
};

class StateWatch final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::WindowStateChange) {
      // Several state flags can be set at once. Minimized is tested first, so a maximized window
      // that is then minimized is logged as minimized.
      const Qt::WindowStates s = static_cast<QWidget*>(o)->windowState();
      writeLine({"window", s & Qt::WindowMinimized   ? "minimized"
                           : s & Qt::WindowMaximized ? "maximized"
                           : s & Qt::WindowFullScreen ? "fullscreen"
                                                       : "normal"});
    }
    return false;
  }
};

}  // namespace

bool InstallBoxRecorderFromEnvironment() {
  const QByteArray path = qgetenv("VT_BOX_LOG");
  if (path.isEmpty()) return false;
  logPath = path.toStdString();
  std::deque<ui::BoxAnswer> answers;
  for (const QString& word : QString::fromLocal8Bit(qgetenv("VT_BOX_ANSWERS")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString w = word.trimmed().toLower();
    // An unknown word is dropped without holding a place in the queue: " No,maybe,yes" gives No,
    // then Yes.
    if (w == QLatin1String("yes")) answers.push_back(ui::BoxAnswer::Yes);
    else if (w == QLatin1String("no")) answers.push_back(ui::BoxAnswer::No);
  }
  ui::SetMessageService(std::make_unique<BoxRecorder>(std::move(answers)));
  return true;
}

void RecordWindowStates(QWidget& window) {
  if (logPath.empty()) return;
  // The window is the watch's parent and deletes it, so the filter needs no other owner.
  window.installEventFilter(new StateWatch(&window));
}

}  // namespace velmora
