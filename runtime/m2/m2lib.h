/* The operations of other Modula-2 library modules (Storage, DynamicStrings, Selective,
   StringConvert, Indexing, RTio, SFIO) that the modules of this tree call. Those modules
   belong to the Modula-2 run time and are not part of this tree; README.md gives the
   signatures chosen for them. */
#ifndef KOB_RUNTIME_M2_M2LIB_H
#define KOB_RUNTIME_M2_M2LIB_H

#include "runtime/m2/m2rts.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Storage: memory of the program's heap. DEALLOCATE sets *address to null. */
void m2pim_Storage_ALLOCATE(void** address, m2_cardinal size);
void m2pim_Storage_DEALLOCATE(void** address, m2_cardinal size);

/* DynamicStrings: reference-counted strings, opaque here. */
typedef struct m2_dynamic_string* m2_string;
m2_string m2pim_DynamicStrings_InitString(const char* text, m2_cardinal high);
m2_string m2pim_DynamicStrings_ConCat(m2_string a, m2_string b);
m2_string m2pim_DynamicStrings_ConCatChar(m2_string a, char ch);
m2_cardinal m2pim_DynamicStrings_Length(m2_string s);
char m2pim_DynamicStrings_char(m2_string s, m2_integer index);
m2_integer m2pim_DynamicStrings_Index(m2_string s, char ch, m2_cardinal offset);
m2_integer m2pim_DynamicStrings_RIndex(m2_string s, char ch, m2_cardinal offset);
m2_string m2pim_DynamicStrings_Slice(m2_string s, m2_integer low, m2_integer high);
m2_boolean m2pim_DynamicStrings_Equal(m2_string a, m2_string b);
m2_string m2pim_DynamicStrings_KillString(m2_string s);
char* m2pim_DynamicStrings_string(m2_string s);

/* Selective: time values of seconds and microseconds. */
typedef struct m2_timeval* m2_timeval;
m2_timeval m2pim_Selective_InitTime(m2_cardinal sec, m2_cardinal usec);
m2_integer m2pim_Selective_GetTimeOfDay(m2_timeval tv);
void m2pim_Selective_GetTime(m2_timeval tv, m2_cardinal* sec, m2_cardinal* usec);
void m2pim_Selective_SetTime(m2_timeval tv, m2_cardinal sec, m2_cardinal usec);

/* StringConvert: an unsigned number as text in a base, padded on the left to a width. */
m2_string m2pim_StringConvert_LongCardinalToString(uint64_t value, m2_cardinal width, char padding,
                                                   m2_cardinal base, m2_boolean lower);

/* Indexing: dynamic arrays of addresses with a lower bound. */
typedef struct m2_index* m2_index;
m2_index m2pim_Indexing_InitIndex(m2_cardinal low);
void m2pim_Indexing_IncludeIndiceIntoIndex(m2_index index, void* element);
m2_index m2pim_Indexing_KillIndex(m2_index index);

/* RTio, SFIO: the file behind an ISO channel, and a file's name. */
typedef void* m2_channel;
typedef m2_cardinal m2_file;
m2_file m2iso_RTio_GetFile(m2_channel channel);
m2_string m2pim_SFIO_GetFileName(m2_file file);

#ifdef __cplusplus
}
#endif

#endif
