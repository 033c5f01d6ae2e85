/*
 * Settles on one code page for a table by trying sources in turn and stopping at the first whose
 * name CodePage::Named accepts. ChooseTableCodePage reads the .cpg file and hands its text, with
 * the driver byte, to ChooseCodePage. A source that fails leaves its reason in Problem, which
 * travels on with whatever page a later source supplies.
 */
#include "table/TableCodePage.h"

#include "files/PlatformFile.h"

namespace {

// Language driver values of the header's byte 29 and their code pages.
struct DriverPage {
  uint8_t Driver;
  const char* Page;
};
constexpr DriverPage kDrivers[] = {
    {0x01, "CP437"},  {0x02, "CP850"},  {0x03, "CP1252"}, {0x04, "MACINTOSH"}, {0x08, "CP865"},
    {0x09, "CP437"},  {0x0A, "CP850"},  {0x0B, "CP437"},  {0x0D, "CP437"},  {0x0E, "CP850"},
    {0x0F, "CP437"},  {0x10, "CP850"},  {0x11, "CP437"},  {0x12, "CP850"},  {0x14, "CP850"},
    {0x15, "CP437"},  {0x16, "CP850"},  {0x17, "CP865"},  {0x18, "CP437"},  {0x19, "CP437"},
    {0x1A, "CP850"},  {0x1B, "CP437"},  {0x1C, "CP863"},  {0x1D, "CP850"},  {0x1F, "CP852"},
    {0x22, "CP852"},  {0x23, "CP852"},  {0x24, "CP860"},  {0x25, "CP850"},  {0x26, "CP866"},
    {0x37, "CP850"},  {0x40, "CP852"},  {0x57, "CP1252"}, {0x58, "CP1252"}, {0x59, "CP1252"},
    {0x64, "CP852"},  {0x65, "CP866"},  {0x66, "CP865"},  {0x67, "CP861"},  {0x6A, "CP737"},
    {0x6B, "CP857"},  {0x6C, "CP863"},  {0x7C, "CP874"},  {0x86, "CP737"},  {0x87, "CP852"},
    {0x88, "CP857"},  {0xC8, "CP1250"}, {0xC9, "CP1251"}, {0xCA, "CP1254"}, {0xCB, "CP1253"},
    {0xCC, "CP1257"},
};

// The high four bits pick the first digit and the low four the second, so 0x57 gives "57h".
std::string Hex(uint8_t B) {
  const char* digits = "0123456789ABCDEF";
  return std::string{digits[B >> 4], digits[B & 15], 'h'};
}

}  // namespace

std::string LanguageDriverPage(uint8_t Driver) {
  for (const auto& d : kDrivers)
    if (d.Driver == Driver) return d.Page;
  return {};
}

CodePageChoice ChooseCodePage(const std::string& Option, const std::optional<std::string>& CpgText,
                              const std::string& CpgName, uint8_t Driver) {
  CodePageChoice choice;
  std::string why;
  if (!Option.empty()) {
    if (auto page = CodePage::Named(Option, &why)) {
      choice.Page = *page;
      choice.From = "command line";
      return choice;
    }
    choice.Problem = why;
  }
  if (CpgText) {
    if (auto page = CodePage::Named(*CpgText, &why)) {
      choice.Page = *page;
      choice.From = CpgName;
      return choice;
    }
    // Replaces a reason left by Option, whereas the driver step below fills Problem only when it
    // is still empty, so a .cpg complaint survives it.
    choice.Problem = CpgName + ": " + why;
  }
  const std::string driverPage = LanguageDriverPage(Driver);
  if (!driverPage.empty()) {
    if (auto page = CodePage::Named(driverPage, &why)) {
      choice.Page = *page;
      choice.From = "language driver " + Hex(Driver);
      return choice;
    }
    if (choice.Problem.empty()) choice.Problem = "language driver " + Hex(Driver) + ": " + why;
  }
  // Page is still as CodePageChoice constructed it, since the steps above assign it only on
  // success.
  choice.From = "default";
  return choice;
}

// FileName is set even when nothing is found. An empty first line comes back as an empty string,
// not nullopt, so ChooseCodePage still tries it as a name.
std::optional<std::string> ReadCodePageFile(const std::string& Name, std::string& FileName) {
  FileName = ResolveExisting(Name + ".cpg");
  FileEnv& env = TheFileEnv();
  int handle = -1;
  if (!env.Exists(FileName) || env.Open(FileName, OpenKind::Existing, handle) != 0) return std::nullopt;
  // Only the first 128 bytes are looked at; a longer first line is cut there.
  char bytes[128];
  std::size_t done = 0;
  const int failed = env.Read(handle, 0, bytes, sizeof bytes, done);
  // Closed before the result is tested, so a failed read does not leak the handle.
  env.Close(handle);
  if (failed) return std::nullopt;
  std::string line(bytes, done);
  const std::size_t end = line.find_first_of("\r\n");
  if (end != std::string::npos) line.resize(end);
  return line;
}

CodePageChoice ChooseTableCodePage(const std::string& Option, const std::string& Name, uint8_t Driver) {
  std::string cpgName;
  // Kept as its own statement so that cpgName is filled before it is passed on.
  const auto cpg = ReadCodePageFile(Name, cpgName);
  return ChooseCodePage(Option, cpg, cpgName, Driver);
}
