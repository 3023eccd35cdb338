// The bit writer and bit reader of the block codec, side by side. The
// stream is a plain big-endian bit string: the first bit written is the top
// bit of the first byte.
//
// The writer never stores beyond the capacity it is given. The reader is
// given the coded bytes and their count; every bit beyond them reads as 0,
// and it never touches memory outside them, so the hot loop needs no checks.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vz {

class BitWriter {
 public:
  BitWriter(std::uint8_t* out, std::size_t capacity) : out_(out), end_(out + capacity) {}

  // Appends the low N bits of val (N from 0 to 33), most significant first.
  void dputbits(std::int64_t val, int N) {
    acc_ = (acc_ << N) | (static_cast<std::uint64_t>(val) & ((std::uint64_t{1} << N) - 1));
    pending_ += N;
    // Keeps fewer than 32 bits pending, so the next 33-bit word still fits.
    while (pending_ >= 32) {
      pending_ -= 32;
      Store(static_cast<std::uint32_t>(acc_ >> pending_), 4);
    }
  }

  // Completes the last byte with zero bits and returns the bytes stored.
  std::size_t Finish() {
    const int bytes = (pending_ + 7) / 8;
    Store(static_cast<std::uint32_t>(acc_ << (bytes * 8 - pending_)), bytes);
    pending_ = 0;
    return static_cast<std::size_t>(next_ - out_);
  }

 private:
  // Stores the low `bytes` bytes of `word`, highest first.
  void Store(std::uint32_t word, int bytes) {
    if (bytes == 4 && end_ - next_ >= 4) {
      const std::uint32_t big =
          std::endian::native == std::endian::little ? __builtin_bswap32(word) : word;
      std::memcpy(next_, &big, 4);
      next_ += 4;
      return;
    }
    for (int i = bytes - 1; i >= 0 && next_ < end_; --i) {
      *next_++ = static_cast<std::uint8_t>(word >> (8 * i));
    }
  }

  std::uint8_t* out_;
  std::uint8_t* next_ = out_;
  std::uint8_t* end_;
  std::uint64_t acc_ = 0;  // the low `pending_` bits are not stored yet
  int pending_ = 0;
};

class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t bytes) : next_(data), end_(data + bytes) {}

  // The next N bits (1 to 56) as a two's-complement number, sign-extended.
  std::int64_t getbits(int N) {
    if (count_ < N) Refill();
    const std::int64_t value = static_cast<std::int64_t>(buffer_) >> (64 - N);
    Consume(N);
    return value;
  }

  // The next N bits (0 to 56) as an unsigned number.
  std::uint64_t GetUnsigned(int N) {
    if (N == 0) return 0;
    if (count_ < N) Refill();
    const std::uint64_t value = buffer_ >> (64 - N);
    Consume(N);
    return value;
  }

  // Counts zero bits up to the next one bit, which it consumes; stops after
  // `limit` + 1 zeros (limit below 56) and then consumes only those.
  int CountZerosThenOne(int limit) {
    if (count_ <= limit + 1) Refill();
    const int zeros = std::countl_zero(buffer_);
    if (zeros > limit) {
      Consume(limit + 1);
      return limit + 1;
    }
    Consume(zeros + 1);
    return zeros;
  }

 private:
  void Consume(int N) {
    buffer_ <<= N;
    count_ -= N;
  }

  // Tops the buffer up to at least 56 bits. Bits below the counted ones are
  // always the stream's own bits or zeros, so loading the same byte twice
  // ORs in the same bits.
  void Refill() {
    if (end_ - next_ >= 8) {
      std::uint64_t word;
      std::memcpy(&word, next_, 8);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
      buffer_ |= word >> count_;
      const int bytes = (63 - count_) >> 3;
      next_ += bytes;
      count_ += bytes * 8;
      return;
    }
    for (; count_ <= 56; count_ += 8) {
      if (next_ < end_) buffer_ |= std::uint64_t{*next_++} << (56 - count_);
    }
  }

  const std::uint8_t* next_;  // next byte to load
  const std::uint8_t* end_;
  std::uint64_t buffer_ = 0;  // the next count_ bits, left-aligned
  int count_ = 0;
};

}  // namespace vz
