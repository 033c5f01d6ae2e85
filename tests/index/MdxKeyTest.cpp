// MDX keys: the packed decimal of numbers (bytes as the format lays them
// out, from the tests' own encoder), the order forms that compare as the
// values do, and the date keys.
#include <gtest/gtest.h>

#include <random>

#include "index/MdxKey.h"
#include "support/MdxImage.h"

namespace {

std::string Hex(const std::string& B) {
  static const char* d = "0123456789ABCDEF";
  std::string h;
  for (unsigned char c : B) h += std::string{d[c >> 4], d[c & 15]} + " ";
  return h;
}

std::string Order(char Type, const std::string& Key) {
  std::string o(static_cast<std::size_t>(MdxOrderLength(Type, static_cast<int16_t>(Key.size()))), '\0');
  MdxOrderForm(Type, reinterpret_cast<const uint8_t*>(Key.data()), static_cast<int16_t>(Key.size()),
               reinterpret_cast<uint8_t*>(o.data()));
  return o;
}

TEST(MdxNumberKey, PackedDecimalOfTheValueText) {
  struct Case {
    const char* Text;
    const char* Bytes;  // the first bytes; the rest zero
  } cases[] = {
      {"20.50", "36 0D 20 50"},         {"  20.5", "36 0D 20 50"},   {"-20.50", "36 8D 20 50"},
      {"0.05", "33 05 50"},             {"0.5", "34 05 50"},         {"1", "35 05 10"},
      {"123", "37 0D 12 30"},           {"-123.456", "37 99 12 34 56"},
      {"0", "34 01"},                   {"   ", "34 01"},            {"-0.00", "34 01"},
      {"abc", "34 01"},                 {"1e3", "38 05 10"},          {"2.5e-3", "32 09 25"},
      {"12345678901234567890", "48 4D 12 34 56 78 90 12 34 56 78 90"},
      // Past 20 digits the value is rounded.
      {"123456789012345678905", "49 51 12 34 56 78 90 12 34 56 78 91"},
      {"99999999999999999999.9", "49 05 10"},
  };
  for (const Case& c : cases) {
    std::string expected(12, '\0');
    std::string bytes = c.Bytes;
    for (std::size_t i = 0; i * 3 < bytes.size(); ++i)
      expected[i] = static_cast<char>(std::stoi(bytes.substr(i * 3, 2), nullptr, 16));
    EXPECT_EQ(Hex(MdxNumberKey(c.Text)), Hex(expected)) << c.Text;
  }
  // The tests' own encoder agrees where both apply.
  for (const char* t : {"20.50", "-20.50", "0.05", "0", "123", "-0.001", "98765.4321"})
    EXPECT_EQ(Hex(MdxNumberKey(t)), Hex(MdxTestNumber(t))) << t;
}

TEST(MdxNumberKey, OrderFormsCompareAsTheValues) {
  const char* values[] = {"-99999999999999999999", "-1234.5", "-1000", "-999.99", "-1", "-0.5", "-0.05", "-0.0001",
                          "0", "0.0001", "0.05", "0.5", "0.51", "1", "1.5", "9.99", "10", "99", "100", "1e20"};
  std::string before;
  for (const char* v : values) {
    const std::string o = Order('N', MdxNumberKey(v));
    if (!before.empty()) {
      EXPECT_LT(before, o) << v;
    }
    before = o;
    // Made back into the key it came from.
    std::string back(12, '\0');
    MdxStoredForm('N', reinterpret_cast<const uint8_t*>(o.data()), 12, reinterpret_cast<uint8_t*>(back.data()));
    EXPECT_EQ(Hex(back), Hex(MdxNumberKey(v))) << v;
  }
  // A zero written another way, and a value with its digits not at the front, compare by value.
  std::string zero(12, '\0');
  zero[0] = 0x30;
  EXPECT_EQ(Order('N', zero), Order('N', MdxNumberKey("0")));
  std::string shifted = MdxNumberKey("5");  // 35 05 50
  shifted[0] = 0x36;
  shifted[2] = 0x05;  // 0.05 x 10^2
  EXPECT_EQ(Order('N', shifted), Order('N', MdxNumberKey("5")));
  EXPECT_EQ(MdxNumberText(reinterpret_cast<const uint8_t*>(MdxNumberKey("-20.50").data())), "-20.5");
  EXPECT_EQ(MdxNumberText(reinterpret_cast<const uint8_t*>(MdxNumberKey("0.05").data())), "0.05");
  EXPECT_EQ(MdxNumberText(reinterpret_cast<const uint8_t*>(MdxNumberKey("1200").data())), "1200");
  // Random values: the order forms sort as the numbers.
  std::mt19937 rng(3);
  for (int i = 0; i < 2000; ++i) {
    const long a = static_cast<long>(rng() % 2000001) - 1000000, b = static_cast<long>(rng() % 2000001) - 1000000;
    const std::string ta = std::to_string(a / 100.0), tb = std::to_string(b / 100.0);
    const int c = Order('N', MdxNumberKey(ta)).compare(Order('N', MdxNumberKey(tb)));
    EXPECT_EQ(c < 0, a < b) << ta << " " << tb;
    EXPECT_EQ(c == 0, a == b) << ta << " " << tb;
  }
}

TEST(MdxDateKey, DayNumberAsDoubleOrderedByValue) {
  EXPECT_EQ(Hex(MdxDateKey("20000101")), Hex(MdxTestDate(2451545)));
  EXPECT_EQ(Hex(MdxDateKey("19991231")), Hex(MdxTestDate(2451544)));
  EXPECT_EQ(Hex(MdxDateKey("        ")), Hex(MdxTestDate(0)));
  const char* dates[] = {"        ", "15821015", "19000101", "19991231", "20000101", "20270104"};
  std::string before;
  for (const char* d : dates) {
    const std::string o = Order('D', MdxDateKey(d));
    if (!before.empty()) {
      EXPECT_LT(before, o) << d;
    }
    before = o;
    std::string back(8, '\0');
    MdxStoredForm('D', reinterpret_cast<const uint8_t*>(o.data()), 8, reinterpret_cast<uint8_t*>(back.data()));
    EXPECT_EQ(back, MdxDateKey(d));
  }
  EXPECT_LT(Order('D', MdxTestDate(-5)), Order('D', MdxTestDate(-1)));
  EXPECT_LT(Order('D', MdxTestDate(-1)), Order('D', MdxTestDate(0)));
}

}  // namespace
