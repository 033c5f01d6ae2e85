// The record form's rules for the field types beside C, N, D, L and M (I, Y,
// T, B, V) and for fields shown but never edited (binary data,
// autoincrement values): how they show, how they are edited. The types'
// own rules (value texts, what an entry may hold) are table/FieldTypes.h.
#pragma once
#include <cstdint>
#include <string>

#include "forms/FieldShow.h"

class dBaseFile;

// Field N's value text Value as the form and the grid show it.
ShownValue TypedShownValue(dBaseFile& Table, int16_t N, const std::string& Value);
// The columns the grid gives field N of such a type.
int TypedShownWidth(const dBaseFile& Table, int16_t N);
// Whether FieldEdit hands field N to TypedFieldEdit (it also takes every
// field of a read-only table, which it passes over).
bool IsTypedField(const dBaseFile& Table, int16_t N);
// Edits field N at column C, row Y: the value text to store when the user
// typed one (FieldTyped), else Value.
std::string TypedFieldEdit(dBaseFile& Table, int16_t N, const std::string& Value, int C, int Y);

// The shared text entry of the record form (forms/FieldEdit.cpp).
std::string FieldTextEntry(dBaseFile& Table, const std::string& Value, int C, int Y, int Width);
