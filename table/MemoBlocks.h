// Small pieces of the DBT format shared by the memo fields and the pack.
#pragma once
#include <cstdint>
#include <string>

#include "files/BufferedFile.h"

class BlockWriter;

// The first block named by a memo field: a whole number between blanks; 0
// (no memo) for blanks, anything else, negative or too large numbers.
int32_t MemoBlockNumber(const std::string& FieldText);
// Block right-aligned in 10 characters, as a memo field holds it.
std::string MemoBlockText(int32_t Block);
// Block right-aligned in a memo field of Length characters; empty when its
// digits do not fit.
std::string MemoFieldText(int32_t Block, std::size_t Length);
// The first block after the file's last (partly) used block, at least 1.
int32_t MemoEndBlock(BufferedFile& Memo);
// Whether Blocks more blocks at the end of the memo file would pass the
// largest block number a memo field may name here (2,147,483,647: about
// 1 TiB of memo file); then says so (the out-of-range error) and true.
bool MemoFileFull(BufferedFile& Memo, int64_t Blocks);
void ReportMemoFileFull(const BufferedFile& Memo);
// Block 0: the next free block, then 508 bytes of 00h.
void WriteMemoHeader(BufferedFile& Memo, int32_t NextFreeBlock);
// Copies the memo that starts at block First of From to the end of Target,
// from block NextBlock on (which it advances). The memo ends where the reader
// stops: at its first 1Ah, at a 00h or at the end of the file; its copy ends
// in 1Ah 1Ah, with 00h after. False when a write failed, or when the copy
// would pass the largest block number (reported).
bool CopyMemoBlocks(BufferedFile& From, int32_t First, BlockWriter& Target, int32_t& NextBlock);
