#include <cstdio>

int main() {
  std::puts("rovana");
  return 0;
}
