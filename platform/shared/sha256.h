// SHA-256 (FIPS 180-4): the checksum that tells a file's bytes from any others, for
// the history of conversions. Fed in pieces of any size.
#pragma once
#include <cstddef>
#include <cstdint>

struct Sha256 {
  uint32_t State[8];
  uint64_t Length = 0;  // bytes fed so far
  uint8_t Block[64];
  size_t Used = 0;      // bytes of Block filled

  Sha256();
  void Add(const void* bytes, size_t n);
  void Finish(uint8_t (&digest)[32]);  // the object is spent afterwards
};

void Sha256Of(const void* bytes, size_t n, uint8_t (&digest)[32]);
