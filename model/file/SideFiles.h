#pragma once
// The two side files a host may load into a document besides the document
// file itself.
#include "platform/io/File.h"

class TMapDocument;

// A map-marks file: one layer section, read into the document's object library.
void ReadMapMarksFile(TMapDocument& document, io::File& file);

// A communication-marks file: a version-1 marks section followed by a
// communication-levels section, read into the mark and level libraries. A file
// that starts with any other tag (the version-2 marks tag included) loads nothing.
void ReadCommMarksFile(TMapDocument& document, io::File& file);
