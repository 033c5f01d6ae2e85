// Key expressions: field names of the table (and quoted texts) joined by
// "+", joined as they stand, or any expression of the language (expr/).
// KeyEvaluate (the table's virtual slot 2) computes the key of the current
// record; KeyShape gives the key length and type letter of a new index.
#pragma once
#include <cstdint>
#include <string>

class dBaseFile;

// The key length and type letter of a new index on Expression. Field names
// joined by "+": the summed field lengths, 'C' for several fields, else the
// field's letter. Another expression: 'N' (8) for a number, 'D' (8) for a
// date, 'L' (1) for a logical value, 'C' for a text as wide as it is (when
// its width depends on the record, as the first record gives it, or a blank
// record in an empty table). 0 when the expression is none (Why then says
// why, in one line naming the column), or when a text key would be empty or
// longer than NdxMaxKeyLength bytes (Why empty).
int16_t KeyShape(dBaseFile& Table, const std::string& Expression, char& KeyType);
int16_t KeyShape(dBaseFile& Table, const std::string& Expression, char& KeyType, std::string& Why);
// The same with a text key of up to MaxLength bytes (a tag's format has its
// own limit, which its builder holds to).
int16_t KeyShape(dBaseFile& Table, const std::string& Expression, char& KeyType, std::string& Why, int32_t MaxLength);
// The longest text key any tag file format holds (a CDX's 240).
constexpr int32_t TagMaxKeyLength = 240;
// The same for an NTX index, whose keys are text: a number's key is the text
// of its field's width and decimals (Decimals), a date's its 8 characters.
int16_t NtxKeyShape(dBaseFile& Table, const std::string& Expression, char& KeyType, int16_t& Decimals,
                    std::string& Why);
// The same for a non-compact IDX index: a number's or a date's key is 8
// bytes (an ordered double), a logical one's 1, a text's its length, at
// most IdxMaxKeyLength.
int16_t IdxKeyShape(dBaseFile& Table, const std::string& Expression, char& KeyType, std::string& Why);
// The same for a FoxPro compact index, where a plain Integer field keys as
// its 4 bytes.
int16_t CdxKeyShape(dBaseFile& Table, const std::string& Expression, char& KeyType, std::string& Why);
// Whether an index on Expression can be kept by this table: a join of its
// fields and quoted texts, or an expression of the language over its
// fields; Why says why not.
bool KeyExpressionFits(dBaseFile& Table, const std::string& Expression, std::string& Why);
