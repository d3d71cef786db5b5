#include "viewer/blobs/ViewerStore.h"

namespace velmora {
namespace {

// The GUI thread sets and reads these; connection threads never do.
TBlobStore* g_store = nullptr;
int32_t g_number = 0;
int32_t g_nextNumber = 1;

}  // namespace

void SetViewerBlobStore(TBlobStore* store) {
  g_store = store;
  g_number = store ? g_nextNumber++ : 0;
}

TBlobStore* ViewerBlobStore() { return g_store; }
int32_t ViewerBlobStoreNumber() { return g_number; }

TBlobStore* ResolveBlobStore(int32_t number) { return number != 0 && number == g_number ? g_store : nullptr; }

}  // namespace velmora
