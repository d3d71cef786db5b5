#pragma once
// The main window's blob store as the automation objects reach it. The main
// window names its store at its initialisation and takes it back before
// destroying it; objects that outlive it then find no store.
//
// Scripts see the store and its blobs as numbers (the _initialize_ values):
// a store number is never reused, a blob number is the blob's serial, so no
// number from a script ever becomes a pointer.
#include <cstdint>

#include "viewer/blobs/store/BlobStore.h"

namespace velmora {

void SetViewerBlobStore(TBlobStore* store);
TBlobStore* ViewerBlobStore();
// The number of the store in force, 0 when there is none.
int32_t ViewerBlobStoreNumber();
// The store a number names, null when it is no longer in force.
TBlobStore* ResolveBlobStore(int32_t number);

}  // namespace velmora
