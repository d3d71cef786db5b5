#pragma once
// A byte stream in memory: what a host of ours keeps the control's settings
// in between Save and Load. Reads go on from where the last one stopped.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ActiveX/control/TovVelmoraXEmbedding.h"
#include "ActiveX/control/TovVelmoraXInterfaces.h"
#include "platform/com/ComObject.h"

namespace tvrx {

class TovVelmoraXMemoryStream final : public com::ComObject<TovVelmoraXMemoryStream, IByteStream> {
 public:
  explicit TovVelmoraXMemoryStream(com::IUnknown* outer = nullptr, std::vector<uint8_t> bytes = {})
      : ComObject(outer), bytes_(std::move(bytes)) {}

  static com::ComPtr<IByteStream> make(std::vector<uint8_t> bytes = {}) {
    com::ComPtr<IByteStream> s;
    com::createObject<TovVelmoraXMemoryStream>(nullptr, IByteStream::kIID, s.putVoid(), std::move(bytes));
    return s;
  }

  com::HRESULT Read(void* buffer, uint32_t n, uint32_t* done) override {
    size_t left = bytes_.size() - std::min(at_, bytes_.size());
    size_t k = std::min<size_t>(n, left);
    if (k) std::memcpy(buffer, bytes_.data() + at_, k);
    at_ += k;
    if (done) *done = static_cast<uint32_t>(k);
    return k == n ? com::S_OK : com::S_FALSE;
  }
  com::HRESULT Write(const void* buffer, uint32_t n, uint32_t* done) override {
    const auto* b = static_cast<const uint8_t*>(buffer);
    bytes_.insert(bytes_.end(), b, b + n);
    if (done) *done = n;
    return com::S_OK;
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  size_t position() const { return at_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t at_ = 0;
};

// A storage in memory: named streams, as a host of ours keeps the control in
// its own document. A stream opened again reads from its start.
class TovVelmoraXMemoryStorage final : public com::ComObject<TovVelmoraXMemoryStorage, IStorage> {
 public:
  explicit TovVelmoraXMemoryStorage(com::IUnknown* outer = nullptr) : ComObject(outer) {}

  static com::ComPtr<IStorage> make() {
    com::ComPtr<IStorage> s;
    com::createObject<TovVelmoraXMemoryStorage>(nullptr, IStorage::kIID, s.putVoid());
    return s;
  }

  com::HRESULT CreateStream(const std::string& name, IByteStream** out) override {
    if (!out) return com::E_POINTER;
    com::ComPtr<IByteStream> s = TovVelmoraXMemoryStream::make();
    streams_[name] = s;
    *out = s.detach();
    return com::S_OK;
  }
  com::HRESULT OpenStream(const std::string& name, IByteStream** out) override {
    if (!out) return com::E_POINTER;
    *out = nullptr;
    auto it = streams_.find(name);
    if (it == streams_.end()) return STG_E_FILENOTFOUND;
    *out = TovVelmoraXMemoryStream::make(bytesOf(name)).detach();
    return com::S_OK;
  }

  std::vector<uint8_t> bytesOf(const std::string& name) const {
    auto it = streams_.find(name);
    return it == streams_.end() ? std::vector<uint8_t>{}
                                : static_cast<TovVelmoraXMemoryStream*>(it->second.get())->bytes();
  }

 private:
  std::map<std::string, com::ComPtr<IByteStream>> streams_;
};

}  // namespace tvrx
