#pragma once

// CRC-32 (the polynomial of zlib, PNG and gzip), to tell damaged kept runs
// from whole ones.

#include <cstddef>
#include <cstdint>

// The CRC-32 of `size` bytes at `data`; "123456789" gives 0xCBF43926.
std::uint32_t Crc32(const void* data, std::size_t size);
