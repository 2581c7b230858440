/* The operations of M2WIDESET as compiled Modula-2 code calls them: every set argument is
   the address of its bytes followed by its HIGH. */
#ifndef KOB_RUNTIME_M2_M2WIDESET_H
#define KOB_RUNTIME_M2_M2WIDESET_H

#include "runtime/m2/m2rts.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Here bit i of a set is bit i % 8 of byte i / 8, and highbit is the last member, not a count:
   highbit 9 means ten members in two bytes with HIGH 1. widesets_test.cc expects the bits above
   highbit in dest to keep their old values. */
void m2pim_M2WIDESET_Or(void* dest, m2_cardinal dhigh, const void* left, m2_cardinal lhigh,
                        const void* right, m2_cardinal rhigh, m2_cardinal highbit);
void m2pim_M2WIDESET_And(void* dest, m2_cardinal dhigh, const void* left, m2_cardinal lhigh,
                         const void* right, m2_cardinal rhigh, m2_cardinal highbit);
/* Complements members alone: with highbit 3, a source byte 0x05 puts 0x0A in the low four bits of
   dest. */
void m2pim_M2WIDESET_Not(void* dest, m2_cardinal dhigh, const void* src, m2_cardinal shigh,
                         m2_cardinal highbit);
/* Members of left that are not in right: 0x0C and 0x0A give 0x04. */
void m2pim_M2WIDESET_LogicalDifference(void* dest, m2_cardinal dhigh, const void* left,
                                       m2_cardinal lhigh, const void* right, m2_cardinal rhigh,
                                       m2_cardinal highbit);
void m2pim_M2WIDESET_SymmetricDifference(void* dest, m2_cardinal dhigh, const void* left,
                                         m2_cardinal lhigh, const void* right, m2_cardinal rhigh,
                                         m2_cardinal highbit);
/* There is no highbit here, so the byte count is the limit: with HIGH 1, the test accepts bit 15
   and expects bit 16 to halt. */
void m2pim_M2WIDESET_Incl(void* set, m2_cardinal high, m2_cardinal bit);
void m2pim_M2WIDESET_Excl(void* set, m2_cardinal high, m2_cardinal bit);
m2_boolean m2pim_M2WIDESET_In(const void* set, m2_cardinal high, m2_cardinal bit);
/* Differences above highbit do not count; sets of unequal HIGH are expected to halt. */
m2_boolean m2pim_M2WIDESET_Equal(const void* left, m2_cardinal lhigh, const void* right,
                                 m2_cardinal rhigh, m2_cardinal highbit);
void m2pim_M2WIDESET_Clear(void* set, m2_cardinal high, m2_cardinal highbit);
/* A positive count moves members towards higher bits. The test reduces its size modulo highbit +
   1, so with ten members 12 moves by 2 and 10 by 0. */
void m2pim_M2WIDESET_Shift(void* dest, m2_cardinal dhigh, const void* src, m2_cardinal shigh,
                           m2_cardinal highbit, m2_integer count);
/* Works in place and fills the vacated members with carry. */
void m2pim_M2WIDESET_ArithShift(void* set, m2_cardinal high, m2_cardinal highbit, m2_integer count,
                                m2_boolean carry);
void m2pim_M2WIDESET_Rotate(void* dest, m2_cardinal dhigh, const void* src, m2_cardinal shigh,
                            m2_cardinal highbit, m2_integer count);
m2_boolean m2pim_M2WIDESET_ProperSubset(const void* left, m2_cardinal lhigh, const void* right,
                                        m2_cardinal rhigh, m2_cardinal highbit);
m2_boolean m2pim_M2WIDESET_ProperSuperset(const void* left, m2_cardinal lhigh, const void* right,
                                          m2_cardinal rhigh, m2_cardinal highbit);
m2_boolean m2pim_M2WIDESET_Less(const void* left, m2_cardinal lhigh, const void* right,
                                m2_cardinal rhigh, m2_cardinal highbit);
m2_boolean m2pim_M2WIDESET_Gre(const void* left, m2_cardinal lhigh, const void* right,
                               m2_cardinal rhigh, m2_cardinal highbit);
m2_boolean m2pim_M2WIDESET_LessEqu(const void* left, m2_cardinal lhigh, const void* right,
                                   m2_cardinal rhigh, m2_cardinal highbit);
m2_boolean m2pim_M2WIDESET_GreEqu(const void* left, m2_cardinal lhigh, const void* right,
                                  m2_cardinal rhigh, m2_cardinal highbit);
void m2pim_M2_M2WIDESET_init(int argc, char** argv, char** envp);
void m2pim_M2_M2WIDESET_fini(int argc, char** argv, char** envp);
void m2pim_M2_M2WIDESET_dep(void);

#ifdef __cplusplus
}
#endif

#endif
