// A whole map document file.
#include "model/comms/CommLevels.h"
#include "model/file/Document.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "model/pages/Pages.h"
#include "platform/ui/MessageService.h"
#include "tools/fuzz/FuzzCommon.h"

namespace {
class Quiet final : public ui::MessageService {
 public:
  void ShowMessage(const std::string&) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A static initialiser runs on the first input only, so one silent service stays installed for
  // the whole process and a message raised by bad input costs nothing.
  static bool quiet = (ui::SetMessageService(std::make_unique<Quiet>()), true);
  (void)quiet;
  io::File f = FuzzFile(data, size);
  TMapDocument doc;
  if (doc.Load(f) != 0) return 0;
  for (int p = 0; p < doc.Pages().GetCount(); ++p) {
    TMapPage* page = doc.Pages().GetItem(p);
    page->CommLevels()->BuildModel();
    int32_t x, y, w, h;
    // Only the content's corner is passed on to the draw; the fixed 64 by 64 stands in for w and
    // h, so a huge extent in the input does not enlarge the drawing request.
    page->GetContentBounds(x, y, w, h);
    gdi::DC dc = gdi::DC::Null();
    page->DrawContent(dc, x, y, 64, 64);
  }
  return 0;
}
