#pragma once
// The script host's text work: the viewer's reader of a document's script
// part, the source text of one function, the language name the engine gets,
// and the trace lines of debug runs.
#include <cstdint>
#include <functional>
#include <string>

class TMapScriptData;
class TMapFunction;
class TMapFunctions;

namespace viewer {

// Results of LoadFromDocumentFile.
namespace load_result {
constexpr int Read = 0;        // read, or no script part found
constexpr int CannotOpen = 1;  // "Ошибка открытия файла"
constexpr int NotAMap = 2;     // "Неизвестный формат файла"
constexpr int BadVersion = 3;  // "Неподдерживаемая версия файла"
}  // namespace load_result

// Highest document version the viewer reads, the same as the control's
// loader, so both copies of the script data always come from one file.
constexpr int32_t kMaxDocumentVersion = 4;

// Fills data from the script part of the document at path (a part of an
// unknown version, or a file without one, leaves it as it was; a file cut
// before it empties it). Failures show their message through the message
// service and leave data unchanged.
int LoadFromDocumentFile(TMapScriptData& data, const std::string& path);

// The text given to the engine for one function (empty for a language that
// is neither 0 nor 1).
std::string SourceText(const TMapFunction& f, int32_t language);
// "JScript" for 0 and any other value, "VBScript" for 1.
std::string LanguageName(const TMapFunctions& functions);
std::string LanguageName(int32_t language);

// The text with a trace line after each line the rule names. Names are put in
// as they stand.
std::string InsertTraceLines(const std::string& text, const std::string& name, int32_t language);

// What a debug run adds for one function: the traced text when it compiles;
// else only the trace line that opens the body (it names the function); else
// the plain text. `compiles` answers whether a text is valid code.
struct TracedSource {
  std::string text;
  enum class Form { Full, Opening, Plain } form = Form::Full;
};
TracedSource TraceForDebug(const TMapFunction& f, int32_t language,
                           const std::function<bool(const std::string&)>& compiles);

}  // namespace viewer
