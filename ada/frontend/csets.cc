#include "ada/frontend/csets.h"

#include "ada/frontend/opt.h"
#include "ada/rtl/exceptions.h"

#include <cstring>

namespace Csets {

namespace {

#include "ada/frontend/csets_tables.inc"

const unsigned char* Selected_Table(unsigned char (&scratch)[256]) {
  switch (Opt::Identifier_Character_Set) {
  case '1':
  case 'w':
    return Fold_Latin_1;
  case '2':
    return Fold_Latin_2;
  case '3':
    return Fold_Latin_3;
  case '4':
    return Fold_Latin_4;
  case '5':
    return Fold_Cyrillic;
  case '9':
    return Fold_Latin_9;
  case 'p':
    return Fold_IBM_PC;
  case '8':
    return Fold_IBM_PC_850;
  case 'f':
  case 'n':
    // The lower half of every set, and an upper half of all or none.
    std::memcpy(scratch, Fold_Latin_1, 128);
    for (int i = 128; i < 256; ++i)
      scratch[i] = Opt::Identifier_Character_Set == 'f' ? static_cast<unsigned char>(i) : ' ';
    return scratch;
  default:
    Standard::Raise_Program_Error("csets", 1162);
  }
}

} // namespace

void Initialize() {
  unsigned char scratch[256];
  const unsigned char* table = Selected_Table(scratch);
  std::memcpy(Fold_Upper, table, 256);
  std::memcpy(Fold_Lower, table, 256);
  for (int i = 0; i < 256; ++i) {
    unsigned char c = Fold_Upper[i];
    if (c != i) {
      Fold_Lower[c] = static_cast<unsigned char>(i);
      Fold_Lower[i] = static_cast<unsigned char>(i);
    }
  }
  Fold_Lower[0x20] = ' ';
  for (int i = 0; i < 256; ++i)
    Identifier_Char[i] = Fold_Upper[i] != ' ';
  if (Opt::Identifier_Character_Set == 'w' && Opt::Wide_Char_Method == Opt::Wcem_Hex)
    Identifier_Char[0x1B] = true;
}

} // namespace Csets
