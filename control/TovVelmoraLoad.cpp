// Loading by file name or "http:" address. A download runs the event loop while
// it waits, so anything may happen meanwhile, the control's own destruction
// included; the progress field keeps a second download from starting.
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "control/DownloadCache.h"
#include "control/TovVelmora.h"
#include "model/file/Document.h"
#include "model/pages/Pages.h"
#include "platform/base/Saturate.h"
#include "platform/net/HttpGet.h"
#include "platform/ui/MessageService.h"

namespace {

void DownloadFailed() { ui::ShowMessage("Error loading map!"); }

}  // namespace

void TTovVelmora::set_FileName(const std::string& name) {
  fileName_ = name;
  if (name.empty()) {
    NewDocument();
    Repaint();
    return;
  }
  QPointer<TTovVelmora> self(this);
  if (download::IsHttpName(name)) {
    // An address is never a local path, also while another download runs;
    // that one goes on and loads its own copy.
    if (progress_ != kIdle) {
      DownloadFailed();
      return;
    }
    const bool loaded = Download(name);
    if (!self || !loaded) return;
  }
  // The loader reports its failures in a message box, which runs the event
  // loop: anything may have deleted the control meanwhile.
  document_->LoadFromFile(fileName_);
  if (!self) return;
  PlaceViews();
  Repaint();
}

bool TTovVelmora::Download(const std::string& name) {
  const std::string part = download::CacheFilePart(name);
  // A name without a usable file part would make the folder itself, or a path
  // outside it, the cache file.
  if (!download::IsSafeFilePart(part)) {
    DownloadFailed();
    return false;
  }
  const std::optional<std::string> folder = download::CacheFolder();
  if (!folder) {
    DownloadFailed();
    return false;
  }
  const std::string cacheFile = *folder + "/" + part;
  if (HTTPCaching) {
    if (std::FILE* f = std::fopen(cacheFile.c_str(), "rb")) {
      std::fclose(f);
      fileName_ = cacheFile;
      return true;
    }
  }

  progress_ = 0;
  net::GetRequest request;
  request.url = download::RequestUrl(name);
  request.file = cacheFile;
  request.proxy = net::Proxy{Proxy, ProxyPort, ProxyUser, ProxyPassword};
  request.timeoutMs = 5000;
  request.maxBytes = MaxDownloadSize;
  // A login page or any other answer that is no map document is not kept.
  request.accept = download::LooksLikeDocument;
  QPointer<TTovVelmora> self(this);
  request.progress = [self](int64_t received, int64_t total) {
    if (self) self->HTTPPacketRecvd(received, total);
  };
  // The cached copy stays until a whole new one replaces it.
  Repaint();
  const net::GetResult result = net::HttpGetToFile(request);
  if (!self) return false;
  progress_ = kIdle;
  Repaint();
  if (!result.ok) {
    DownloadFailed();
    return false;
  }
  fileName_ = cacheFile;
  return true;
}

void TTovVelmora::HTTPPacketRecvd(int64_t received, int64_t total) {
  if (total == 0) return;
  progress_ = int(std::clamp<int64_t>(std::max<int64_t>(received, 0) * 100 / total, 0, 99));
  Repaint();
}

void TTovVelmora::PlaceViews() {
  TMapPages& pages = document_->Pages();
  for (int i = 0; i < pages.GetCount(); ++i) {
    TMapPage* page = pages.GetItem(i);
    int32_t x = 0, y = 0, w = 0, h = 0;
    page->GetContentBounds(x, y, w, h);
    // The centre of the content lands at the window's top-left corner.
    page->SetOffset(Saturate32(int64_t(x) + w / 2), Saturate32(int64_t(y) + h / 2));
  }
}
