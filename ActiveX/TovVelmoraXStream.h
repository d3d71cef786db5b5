#pragma once
// A byte stream in memory: what a host of ours keeps the control's settings
// in between Save and Load. Reads go on from where the last one stopped.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ActiveX/TovVelmoraXInterfaces.h"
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

}  // namespace tvrx
