// One open NDX index file together with a position in it: the path from the
// root page to the current leaf entry.
#pragma once
#include <cstdint>
#include <string>

#include "table/BufferedFile.h"

constexpr int NdxPageSize = 512;
constexpr int NdxMaxLevels = 26;  // path levels 0..25

struct PathLevel {
  int32_t Page = 0;
  int32_t Position = 0;  // 1-based entry on this page
  int32_t Count = 0;     // branch: keys + 1; leaf: keys
  bool Branch = false;
};

struct NdxIndex {
  std::string NdxFileName;
  uint8_t Header[NdxPageSize] = {};
  BufferedFile NdxFile;
  PathLevel Path[NdxMaxLevels];
  int16_t Depth = 0;
  uint8_t PageBuffer[768] = {};
  uint8_t* CurrentEntry = nullptr;
  std::string CurrentKey;
  int32_t CurrentRecord = 0;
  std::string KeyExpression;
  bool AtBoundary = false;
};

bool Ndx_Open(NdxIndex& X, const std::string& FileName);
void Ndx_Close(NdxIndex& X);
bool Ndx_Get(NdxIndex& X, int32_t Page);
bool Ndx_Put(NdxIndex& X, int32_t Page);
std::string Ndx_KeyPrepare(NdxIndex& X, const std::string& KeyText);
int32_t Ndx_Find(NdxIndex& X, const std::string& KeyText);
int32_t Ndx_Skip(NdxIndex& X, int32_t Code);
bool Ndx_GotoRecord(NdxIndex& X, int32_t Record);
void Ndx_KeyUpdate(NdxIndex& X, const std::string& KeyText, int32_t Record, int32_t Given);
bool Ndx_Create(NdxIndex& X, const std::string& FileName, const std::string& Expression,
                int16_t KeyLength, char KeyType);
