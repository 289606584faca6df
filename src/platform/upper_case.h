// Unicode's simple upper-case mapping of a UTF-16 code unit, for the Basic
// Multilingual Plane: the mapping by which NTFS and Windows compare names.
// The table is made by scripts/make-upper-case-table from Unicode's data.
#ifndef PICINDEX_PLATFORM_UPPER_CASE_H_
#define PICINDEX_PLATFORM_UPPER_CASE_H_

extern const unsigned char upper_case_block[256];
extern const unsigned short upper_case_difference[][256];

/// The unit `unit` upper-cased: 'a' is 'A', 'é' is 'É', 'ß' stays 'ß' (its
/// upper case is two letters), a surrogate stays itself. As in NTFS's table,
/// only where lower-casing undoes it: dotless 'ı', long 'ſ' and final 'ς'
/// stay themselves.
inline unsigned upper_case(unsigned unit) {
  return (unit + upper_case_difference[upper_case_block[unit >> 8]][unit & 0xFF]) & 0xFFFF;
}

#endif  // PICINDEX_PLATFORM_UPPER_CASE_H_
