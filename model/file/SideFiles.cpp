#include "model/file/SideFiles.h"

#include "model/comms/CommLevels.h"
#include "model/file/Document.h"
#include "model/file/Tags.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "platform/base/LittleEndian.h"

void ReadMapMarksFile(TMapDocument& document, io::File& file) { document.ObjectLibrary().ReadChunk(file, 0); }

void ReadCommMarksFile(TMapDocument& document, io::File& file) {
  const std::vector<uint8_t>& b = file.Bytes();
  if (b.size() < 4 || LoadLE32(b.data()) != tags::MarksV1) return;
  int64_t next = document.MarkLibrary().ReadChunk(file, 0);
  // A marks reader that failed gives 0: the levels reader then meets the
  // marks tag at offset 0 and leaves the library empty.
  file.SetReadLimit(UINT64_MAX);
  document.CommLibrary().ReadChunk(file, next);
}
