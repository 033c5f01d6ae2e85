// How a memo field holds its block number as text (dBase III, dBase IV,
// FoxPro 2.x), shared by the memo fields, the types and the pack.
#pragma once
#include <cstdint>
#include <string>

// The first block named by a memo field: a whole number between blanks; 0
// (no memo) for blanks, anything else, negative or too large numbers.
int32_t MemoBlockNumber(const std::string& FieldText);
// Block right-aligned in 10 characters, as a memo field holds it.
std::string MemoBlockText(int32_t Block);
// Block right-aligned in a memo field of Length characters; empty when its
// digits do not fit.
std::string MemoFieldText(int32_t Block, std::size_t Length);
