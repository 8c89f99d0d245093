/*
 * Builds checksummed frames in memory and reads them back, from a string or from a file
 * descriptor. The length carries its own checksum, which is verified before the length is used to
 * size or skip a payload. Next takes frames one after another through Read and ReadFully, relying
 * on the descriptor already standing at the offset the reader was given.
 */
#include "study/kept_frames.h"

#include "study/crc32.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int kLengthSize = 8;
constexpr int kCrcSize = 4;

std::uint32_t Crc32(const std::string& bytes) { return ::Crc32(bytes.data(), bytes.size()); }

} // namespace

void AppendLittleEndian(std::string& bytes, std::uint64_t value, int size)
{
    // Lowest byte first: 0x0102 in two bytes is appended as 02, 01.
    for (int k = 0; k < size; ++k)
        bytes += static_cast<char>((value >> (8 * k)) & 0xFFu);
}

std::uint64_t ReadLittleEndian(const std::string& bytes, std::size_t at, int size)
{
    std::uint64_t value = 0;
    // Goes from the highest byte down; the unsigned cast keeps a byte of 0x80 or more from
    // sign-extending over the bits above it.
    for (int k = size; k-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    return value;
}

std::string Frame(const std::string& payload)
{
    std::string length;
    AppendLittleEndian(length, payload.size(), kLengthSize);
    std::string frame = length;
    AppendLittleEndian(frame, Crc32(length), kCrcSize);
    frame += payload;
    AppendLittleEndian(frame, Crc32(payload), kCrcSize);
    return frame;
}

std::uint64_t FrameLengthAt(const std::string& bytes, std::uint64_t at)
{
    if (at + kLengthSize + kCrcSize > bytes.size())
        return kNoFrame;
    if (ReadLittleEndian(bytes, at + kLengthSize, kCrcSize) != ::Crc32(bytes.data() + at, kLengthSize))
        return kNoFrame;
    return ReadLittleEndian(bytes, at, kLengthSize);
}

long long ReadFully(int fd, char* data, std::uint64_t count)
{
    std::uint64_t done = 0;
    // One read may return fewer bytes than asked, so it repeats until the count is met or the file
    // ends.
    while (done < count) {
        const ssize_t got = read(fd, data + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::uint64_t>(got);
    }
    return static_cast<long long>(done);
}

TFrameReader::TFrameReader(int fd, std::uint64_t size, std::uint64_t offset) : fd_(fd), size_(size), offset_(offset) {}

bool TFrameReader::Read(std::uint64_t count, std::string& bytes)
{
    bytes.resize(count);
    const long long got = ReadFully(fd_, bytes.data(), count);
    if (got < 0)
        throw std::system_error(errno, std::generic_category());
    return static_cast<std::uint64_t>(got) == count;
}

TFrameState TFrameReader::Next(std::string& payload)
{
    const std::uint64_t left = size_ - offset_;
    if (left == 0)
        return TFrameState::End;
    std::string header;
    if (left < kLengthSize + kCrcSize || !Read(kLengthSize + kCrcSize, header))
        return TFrameState::Torn;
    const std::uint64_t length = ReadLittleEndian(header, 0, kLengthSize);
    if (ReadLittleEndian(header, kLengthSize, kCrcSize) != Crc32(header.data(), kLengthSize))
        return TFrameState::Damaged;
    // The length is checked before it sizes anything read.
    const std::uint64_t body = left - (kLengthSize + kCrcSize);
    // The first test keeps the subtraction from wrapping: with 20 bytes left, body is 8 and the
    // payload may take at most 4.
    if (body < kCrcSize || length > body - kCrcSize || !Read(length, payload))
        return TFrameState::Torn;
    std::string crc;
    if (!Read(kCrcSize, crc))
        return TFrameState::Torn;
    if (ReadLittleEndian(crc, 0, kCrcSize) != Crc32(payload))
        return TFrameState::Damaged;
    // Only a whole frame moves the offset, so after Torn or Damaged it still marks the end of the
    // last whole one, though the file position may be further on.
    offset_ += kLengthSize + kCrcSize + length + kCrcSize;
    return TFrameState::Whole;
}
