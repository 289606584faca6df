// The upper case of a UTF-16 code unit by the table that an NTFS volume
// holds ($UpCase), by which it compares and sorts a folder's names. The table
// is made by scripts/make-upper-case-table from that of a new volume; it is
// fixed when a volume is formatted and does not follow newer Unicode.
#ifndef PICINDEX_PLATFORM_UPPER_CASE_H_
#define PICINDEX_PLATFORM_UPPER_CASE_H_

extern const unsigned char upper_case_block[256];
extern const unsigned short upper_case_difference[][256];

/// The unit `unit` upper-cased: 'a' is 'A', 'é' is 'É', 'ß' stays 'ß' (its
/// upper case is two letters), a surrogate stays itself. Only where
/// lower-casing undoes it: dotless 'ı', long 'ſ' and final 'ς' stay
/// themselves. Letters whose capitals came in later Unicode (Georgian 'ა',
/// Cherokee 'ꭰ') stay themselves too.
inline unsigned upper_case(unsigned unit) {
  return (unit + upper_case_difference[upper_case_block[unit >> 8]][unit & 0xFF]) & 0xFFFF;
}

#endif  // PICINDEX_PLATFORM_UPPER_CASE_H_
