// Stand-in until the index engine lands: every index open fails.
#include "index/NdxIndex.h"
#include "table/dBaseFile.h"

bool Ndx_Open(NdxIndex&, const std::string&) { return false; }
void Ndx_Close(NdxIndex&) {}
bool Ndx_Get(NdxIndex&, int32_t) { return false; }
bool Ndx_Put(NdxIndex&, int32_t) { return false; }
std::string Ndx_KeyPrepare(NdxIndex&, const std::string& KeyText) { return KeyText; }
int32_t Ndx_Find(NdxIndex&, const std::string&) { return 0; }
int32_t Ndx_Skip(NdxIndex& X, int32_t) { X.AtBoundary = true; return 0; }
bool Ndx_GotoRecord(NdxIndex&, int32_t) { return false; }
void Ndx_KeyUpdate(NdxIndex&, const std::string&, int32_t, int32_t) {}
bool Ndx_Create(NdxIndex&, const std::string&, const std::string&, int16_t, char) { return false; }
std::string dBaseFile::KeyEvaluate(const std::string&, char& KeyType) { KeyType = 'C'; return {}; }
void dBaseFile::IndexOn(const std::string&, const std::string&) {}
