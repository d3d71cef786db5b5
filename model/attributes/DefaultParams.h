#pragma once
// The attributes every owner creates itself (ids 0 to 0xFFFF), added to a schema
// whenever it is made or read, and the values set when an element is made.
#include "model/attributes/Params.h"

enum class ParamOwner { Document, Page, Layer, MapObject, CommLevel, CommLine, Mark };

// Adds each default definition the schema lacks (by id, in table order), with
// an empty value text; existing definitions are left as they are.
void AddDefaultParams(TParams& schema, ParamOwner owner);

// The value texts an element's constructor sets once its values exist
// ("New map", "Undefined", "New page", "New layer").
void SetConstructionValues(TObjectParam& values, ParamOwner owner);
