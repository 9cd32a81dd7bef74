// The rules of DOS's directory search, for the backends that stand in for DOS.
#pragma once
#include <cstdint>

// An 8.3 name or mask in the 11-character FCB form: base padded to 8, extension to 3,
// '*' filling the rest of its field with '?'. "." and ".." keep their dots in the base.
void ToFcbName(const char* name, char (&fcb)[11]);

// The DOS 8.3 wildcard rule: '?' in the mask matches any character or the padding;
// letters compare without regard to case.
bool MatchesMask(const char* mask, const char* name);
// The same with the mask already in FCB form.
bool MatchesFcbMask(const char (&mask)[11], const char* name);

// The DOS attribute rule: an entry is found only when each of its hidden, system and
// directory bits is in the requested attribute; read-only and archive never restrict.
bool AttributeAllowed(uint8_t requested, uint8_t entry);
