// The index check the tests use is the program's own (index/NdxCheck.h).
#pragma once
#include "index/NdxCheck.h"
