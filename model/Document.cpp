/*
 * Builds both libraries with the document and destroys them where their types are complete.
 */
#include "model/Document.h"

#include "model/MapObjects.h"
#include "model/Marks.h"

TMapDocument::TMapDocument()
    : objectLibrary_(std::make_unique<TMapObjects>(nullptr, nullptr)), markLibrary_(std::make_unique<TMapMarks>()) {}

TMapDocument::~TMapDocument() = default;
