/*
 * Converts between the two-byte codes by arithmetic on row and cell, without tables. Both encoders
 * go through Split, which separates a code and checks its range; the decoders check their two
 * bytes themselves before they rebuild row and cell.
 */
#include "ada/frontend/jis.h"

namespace Jis {

namespace {

bool Split(Types::Char_Code jis, unsigned& row, unsigned& cell) {
  row = jis >> 8;
  cell = jis & 0xFF;
  return jis <= 0xFFFF && row >= 0x21 && row <= 0x7E && cell >= 0x21 && cell <= 0x7E;
}

} // namespace

bool JIS_To_Shift_JIS(Types::Char_Code jis, unsigned char& lead, unsigned char& trail) {
  unsigned row, cell;
  if (!Split(jis, row, cell))
    return false;
  // 16#2422# has row 16#24#: lead 16#12# + 16#70# = 16#82#, and trail 16#22# + 16#7E# = 16#A0#.
  lead = static_cast<unsigned char>(((row + 1) >> 1) + (row <= 0x5E ? 0x70 : 0xB0));
  // Odd rows take the lower trail bytes, from 16#40# up; from cell 16#60# on the offset is one
  // larger, which steps over 16#7F#.
  if (row & 1)
    trail = static_cast<unsigned char>(cell + (cell >= 0x60 ? 0x20 : 0x1F));
  else
    trail = static_cast<unsigned char>(cell + 0x7E);
  return true;
}

bool Shift_JIS_To_JIS(unsigned char lead, unsigned char trail, Types::Char_Code& jis) {
  bool lead_ok = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF);
  if (!lead_ok || trail < 0x40 || trail > 0xFC || trail == 0x7F)
    return false;
  unsigned row = (lead - (lead <= 0x9F ? 0x70u : 0xB0u)) << 1;
  unsigned cell;
  if (trail < 0x9F) {
    // A low trail byte marks the odd row, the first of the pair.
    row -= 1;
    cell = trail - (trail > 0x7F ? 0x20u : 0x1Fu);
  } else {
    cell = trail - 0x7Eu;
  }
  jis = row << 8 | cell;
  return true;
}

bool JIS_To_EUC(Types::Char_Code jis, unsigned char& first, unsigned char& second) {
  unsigned row, cell;
  if (!Split(jis, row, cell))
    return false;
  first = static_cast<unsigned char>(row | 0x80);
  second = static_cast<unsigned char>(cell | 0x80);
  return true;
}

bool EUC_To_JIS(unsigned char first, unsigned char second, Types::Char_Code& jis) {
  if (first < 0xA1 || first > 0xFE || second < 0xA1 || second > 0xFE)
    return false;
  jis = static_cast<Types::Char_Code>((first & 0x7F) << 8 | (second & 0x7F));
  return true;
}

} // namespace Jis
