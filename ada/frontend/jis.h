// The Shift-JIS and EUC forms of JIS X 0208 codes. A JIS code is two bytes of 16#21# ..
// 16#7E# (row and cell); its EUC form sets the high bit of both; its Shift-JIS form packs
// two rows into one lead byte (16#81# .. 16#9F#, 16#E0# .. 16#EF#) with a trail byte of
// 16#40# .. 16#FC# other than 16#7F#. Each conversion answers false for a pair outside its
// form and leaves the result alone then.
#pragma once

#include "ada/frontend/types.h"

namespace Jis {

bool JIS_To_Shift_JIS(Types::Char_Code jis, unsigned char& lead, unsigned char& trail);
bool Shift_JIS_To_JIS(unsigned char lead, unsigned char trail, Types::Char_Code& jis);
bool JIS_To_EUC(Types::Char_Code jis, unsigned char& first, unsigned char& second);
bool EUC_To_JIS(unsigned char first, unsigned char second, Types::Char_Code& jis);

} // namespace Jis
