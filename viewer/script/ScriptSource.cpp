#include "viewer/script/ScriptSource.h"

#include <optional>

#include "model/file/Document.h"
#include "model/script/ScriptData.h"
#include "platform/base/LittleEndian.h"
#include "platform/io/File.h"
#include "platform/text/Cp1251.h"
#include "platform/ui/MessageService.h"

namespace viewer {

namespace {

bool readU32(io::File& f, uint32_t& v) {
  uint8_t b[4];
  if (f.Read(b, 4) != 4) return false;
  v = LoadLE32(b);
  return true;
}

void say(const char* utf8) { ui::ShowMessage(text::Utf8ToCp1251(utf8)); }

struct Line {
  std::string_view whole;    // with its line end
  std::string_view content;  // without it
};

// Lines end at LF (an optional CR before it belongs to the end); text after
// the last line end is a last line of its own.
std::vector<Line> splitLines(const std::string& text) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string::npos ? text.size() : nl + 1;
    size_t contentEnd = nl == std::string::npos ? text.size() : nl;
    if (contentEnd > start && text[contentEnd - 1] == '\r') --contentEnd;
    std::string_view all(text);
    lines.push_back({all.substr(start, end - start), all.substr(start, contentEnd - start)});
    start = end;
  }
  return lines;
}

bool traceAfterJs(std::string_view line) {
  if (line.empty()) return false;
  char c = line.back();
  if (c == ';' || c == '{' || c == '}') return true;
  return line.size() >= 2 && line.substr(line.size() - 2) == "*/";
}

std::string jsTrace(const std::string& name, size_t number) {
  return "debug.TraceLine(\"" + name + "\"," + std::to_string(number) + ");\r\n";
}

std::string vbTrace(const std::string& name, size_t number) {
  return "debug.TraceLine \"" + name + "\"," + std::to_string(number) + ":\r\n";
}

}  // namespace

int LoadFromDocumentFile(TMapScriptData& data, const std::string& path) {
  std::optional<io::File> file = io::File::OpenRead(path);
  if (!file) {
    say("Ошибка открытия файла");
    return load_result::CannotOpen;
  }
  uint32_t magic = 0, version = 0;
  if (!readU32(*file, magic) || magic != kDocumentMagic) {
    say("Неизвестный формат файла");
    return load_result::NotAMap;
  }
  readU32(*file, version);
  int32_t v = static_cast<int32_t>(version);
  if (v < 3 || v > kMaxDocumentVersion) {
    say("Неподдерживаемая версия файла");
    return load_result::BadVersion;
  }
  // The third header word is not read; the sections begin after it.
  const ScriptPartPlace place = FindScriptPart(*file, 12);
  if (place.kind == ScriptPartPlace::Found) {
    data.ReadChunk(*file, static_cast<int64_t>(place.offset));
  } else if (place.kind == ScriptPartPlace::Cut) {
    // As the control's loader does: a damaged file keeps no script of the
    // document before it.
    data.Clear();
  }
  return load_result::Read;
}

std::string SourceText(const TMapFunction& f, int32_t language) {
  switch (language) {
    case 0: return "function " + f.name + "(" + f.parameters + ")\r\n{\r\n" + f.body + "\r\n}\r\n";
    case 1: return "Function " + f.name + "(" + f.parameters + ")\r\n \r\n" + f.body + "\r\nEnd Function\r\n";
    default: return {};
  }
}

std::string LanguageName(int32_t language) { return language == 1 ? "VBScript" : "JScript"; }
std::string LanguageName(const TMapFunctions& functions) { return LanguageName(functions.language); }

std::string InsertTraceLines(const std::string& text, const std::string& name, int32_t language) {
  if (language != 0 && language != 1) return text;
  std::vector<Line> lines = splitLines(text);
  std::string out;
  out.reserve(text.size() + lines.size() * (name.size() + 24));
  for (size_t k = 0; k < lines.size(); ++k) {
    const size_t i = k + 1;
    const bool last = i == lines.size();
    out.append(lines[k].whole);
    if (language == 0) {
      if (i >= 2 && !last && traceAfterJs(lines[k].content)) out += jsTrace(name, i - 1);
    } else if (i == 1 || (!last && !lines[k].content.empty() && lines[k].content.back() == ':')) {
      out += vbTrace(name, i - 1);
    }
  }
  return out;
}

TracedSource TraceForDebug(const TMapFunction& f, int32_t language,
                           const std::function<bool(const std::string&)>& compiles) {
  std::string plain = SourceText(f, language);
  TracedSource r;
  r.text = InsertTraceLines(plain, f.name, language);
  if (language != 0 || !compiles || compiles(r.text)) return r;
  // A trace line after a "}" followed by "else", or inside an object literal,
  // breaks valid code: keep the one that opens the body, which still names
  // the function for errors.
  std::vector<Line> lines = splitLines(plain);
  if (lines.size() > 2) {
    std::string opening;
    opening.append(lines[0].whole);
    opening.append(lines[1].whole);
    opening += jsTrace(f.name, 1);
    for (size_t k = 2; k < lines.size(); ++k) opening.append(lines[k].whole);
    if (compiles(opening)) {
      r.text = std::move(opening);
      r.form = TracedSource::Form::Opening;
      return r;
    }
  }
  r.text = std::move(plain);
  r.form = TracedSource::Form::Plain;
  return r;
}

}  // namespace viewer
