#pragma once

// Frames of the kept-runs file. A frame is its payload's length (8 bytes,
// little-endian) and that length's CRC-32 (4 bytes), the payload, and the
// payload's CRC-32 (4 bytes). A process killed while writing leaves a frame
// cut short, which a reader tells apart from a damaged one: a whole header
// or payload with the wrong checksum.

#include <cstdint>
#include <string>

// The frame holding `payload`.
std::string Frame(const std::string& payload);

// `value` as `size` little-endian bytes appended to `bytes`, and read back.
void AppendLittleEndian(std::string& bytes, std::uint64_t value, int size);
std::uint64_t ReadLittleEndian(const std::string& bytes, std::size_t at, int size);

// A frame's bytes before and after its payload.
constexpr std::uint64_t kFrameHeader = 12;
constexpr std::uint64_t kFrameTrailer = 4;
constexpr std::uint64_t kNoFrame = ~std::uint64_t{0};

// The payload length of the frame whose header is at `at` in `bytes`, or
// kNoFrame when its header is cut short or its checksum does not hold.
std::uint64_t FrameLengthAt(const std::string& bytes, std::uint64_t at);

enum class TFrameState {
    Whole,   // a frame whose checksums hold
    End,     // no byte left
    Torn,    // the bytes left end inside a frame
    Damaged, // a checksum does not hold
};

// Reads the frames of an open file, from its current position to `size`.
class TFrameReader {
public:
    TFrameReader(int fd, std::uint64_t size, std::uint64_t offset);

    // The next frame's payload into `payload`. Throws std::system_error
    // when the file cannot be read.
    TFrameState Next(std::string& payload);

    // The end of the last whole frame read.
    std::uint64_t Offset() const { return offset_; }

private:
    // Reads `count` bytes into `bytes`; false when the file holds fewer.
    bool Read(std::uint64_t count, std::string& bytes);

    int fd_;
    std::uint64_t size_;
    std::uint64_t offset_;
};

// Reads exactly `count` bytes from `fd` (fewer only at the end of the file);
// -1 with errno on failure.
long long ReadFully(int fd, char* data, std::uint64_t count);
