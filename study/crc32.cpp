/*
 * Computes a checksum byte by byte through a table of 256 remainders, built on the first call and
 * kept.
 */
#include "study/crc32.h"

#include <array>

namespace {

// The remainder of each byte value, bits taken lowest first (reflected form).
std::array<std::uint32_t, 256> RemainderTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t remainder = byte;
        // Byte 0x80 shifts down to 1 in seven steps; the eighth drops that bit and leaves
        // 0xEDB88320.
        for (int bit = 0; bit < 8; ++bit)
            remainder = (remainder & 1u) ? (remainder >> 1) ^ 0xEDB88320u : remainder >> 1;
        table[byte] = remainder;
    }
    return table;
}

} // namespace

std::uint32_t Crc32(const void* data, std::size_t size)
{
    static const std::array<std::uint32_t, 256> table = RemainderTable();
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t k = 0; k < size; ++k)
        crc = table[(crc ^ bytes[k]) & 0xFFu] ^ (crc >> 8);
    // With no bytes the two inversions cancel and the result is 0.
    return crc ^ 0xFFFFFFFFu;
}
