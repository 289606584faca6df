// Writes the case table's upper case of every UTF-16 unit, in order, as
// 65 536 little-endian units: the form of an NTFS volume's $UpCase, so that
// the table's test can hold the program's own function to a volume's table.
#include <cstdio>

#include "platform/upper_case.h"

int main() {
  static unsigned char units[2 * 0x10000];
  for (unsigned unit = 0; unit < 0x10000; ++unit) {
    const unsigned upper = upper_case(unit);
    units[2 * unit] = static_cast<unsigned char>(upper & 0xFF);
    units[2 * unit + 1] = static_cast<unsigned char>(upper >> 8);
  }
  return std::fwrite(units, 1, sizeof units, stdout) == sizeof units && std::fflush(stdout) == 0
             ? 0 : 1;
}
