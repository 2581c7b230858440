/* BinDict: a dictionary of addresses in an unbalanced binary search tree ordered by the
   user's comparison procedure. */
#ifndef KOB_RUNTIME_M2_BINDICT_H
#define KOB_RUNTIME_M2_BINDICT_H

#include "runtime/m2/m2rts.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct bindict_dictionary* m2_dictionary;
typedef struct bindict_node* m2_dictionary_node;
/* -1, 0 or +1: key1 before, equal to or after key2. */
typedef m2_integer (*m2_compare_proc)(void* key1, void* key2);
typedef void (*m2_delete_proc)(void* item);
typedef void (*m2_node_proc)(m2_dictionary_node node);

m2_dictionary m2pim_BinDict_Init(m2_compare_proc compare, m2_delete_proc delete_key,
                                 m2_delete_proc delete_value);
void m2pim_BinDict_Insert(m2_dictionary d, void* key, void* value);
void* m2pim_BinDict_Get(m2_dictionary d, void* key);
void m2pim_BinDict_PostOrder(m2_dictionary d, m2_node_proc visit);
void* m2pim_BinDict_Key(m2_dictionary_node node);
void* m2pim_BinDict_Value(m2_dictionary_node node);
void m2pim_BinDict_Kill(m2_dictionary* d);

void m2pim_M2_BinDict_init(int argc, char** argv, char** envp);
void m2pim_M2_BinDict_fini(int argc, char** argv, char** envp);
void m2pim_M2_BinDict_dep(void);

#ifdef __cplusplus
}
#endif

#endif
