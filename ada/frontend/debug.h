// Unit Debug: the debugging flags of the Ada tools, 183 Booleans in three groups of 61 (plain,
// dotted, underscore), each group the digits 1 to 9, then A to Z, then a to z; all False at
// start. A tool's -d switch sets them; any unit may test one to print traces or change a
// detail of its behaviour ("-dd" traces the growth of every table).
//
// Names: a lower-case letter x is Debug_Flag_X, an upper-case X is Debug_Flag_XX, a digit
// is Debug_Flag_1; the dotted group adds "Dot_" (Debug_Flag_Dot_G for ".g", Debug_Flag_Dot_DD
// for ".D"), the underscore group "Underscore_" (Debug_Flag_Underscore_AA for "_A").
#pragma once

// FLAG(name suffix, character) for the 61 characters of one group, in group order.
#define KOB_DEBUG_FLAG_CHARACTERS(FLAG)                                                            \
  FLAG(1, '1')                                                                                     \
  FLAG(2, '2')                                                                                     \
  FLAG(3, '3') FLAG(4, '4') FLAG(5, '5') FLAG(6, '6') FLAG(7, '7') FLAG(8, '8') FLAG(9, '9')       \
      FLAG(AA, 'A') FLAG(BB, 'B') FLAG(CC, 'C') FLAG(DD, 'D') FLAG(EE, 'E') FLAG(FF, 'F')          \
          FLAG(GG, 'G') FLAG(HH, 'H') FLAG(II, 'I') FLAG(JJ, 'J') FLAG(KK, 'K') FLAG(LL, 'L')      \
              FLAG(MM, 'M') FLAG(NN, 'N') FLAG(OO, 'O') FLAG(PP, 'P') FLAG(QQ, 'Q') FLAG(RR, 'R')  \
                  FLAG(SS, 'S') FLAG(TT, 'T') FLAG(UU, 'U') FLAG(VV, 'V') FLAG(WW, 'W')            \
                      FLAG(XX, 'X') FLAG(YY, 'Y') FLAG(ZZ, 'Z') FLAG(A, 'a') FLAG(B, 'b')          \
                          FLAG(C, 'c') FLAG(D, 'd') FLAG(E, 'e') FLAG(F, 'f') FLAG(G, 'g')         \
                              FLAG(H, 'h') FLAG(I, 'i') FLAG(J, 'j') FLAG(K, 'k') FLAG(L, 'l')     \
                                  FLAG(M, 'm') FLAG(N, 'n') FLAG(O, 'o') FLAG(P, 'p') FLAG(Q, 'q') \
                                      FLAG(R, 'r') FLAG(S, 's') FLAG(T, 't') FLAG(U, 'u')          \
                                          FLAG(V, 'v') FLAG(W, 'w') FLAG(X, 'x') FLAG(Y, 'y')      \
                                              FLAG(Z, 'z')

namespace Debug {

#define KOB_DEBUG_PLAIN(name, c) inline bool Debug_Flag_##name = false;
#define KOB_DEBUG_DOT(name, c) inline bool Debug_Flag_Dot_##name = false;
#define KOB_DEBUG_UNDERSCORE(name, c) inline bool Debug_Flag_Underscore_##name = false;
KOB_DEBUG_FLAG_CHARACTERS(KOB_DEBUG_PLAIN)
KOB_DEBUG_FLAG_CHARACTERS(KOB_DEBUG_DOT)
KOB_DEBUG_FLAG_CHARACTERS(KOB_DEBUG_UNDERSCORE)
#undef KOB_DEBUG_PLAIN
#undef KOB_DEBUG_DOT
#undef KOB_DEBUG_UNDERSCORE

// C is '1' .. '9', 'A' .. 'Z' or 'a' .. 'z' (the callers check); anything else fails an
// internal check.
void Set_Flag(char c, bool value = true);
void Set_Dot_Flag(char c, bool value = true);
void Set_Underscore_Flag(char c, bool value = true);

} // namespace Debug
