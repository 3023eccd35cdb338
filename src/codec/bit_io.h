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
  BitReader(const std::uint8_t* data, std::size_t bytes) : data_(data), bytes_(bytes) {}

  // The next N bits (1 to 57) as a two's-complement number, sign-extended.
  std::int64_t getbits(int N) {
    const std::int64_t value = static_cast<std::int64_t>(Window()) >> (64 - N);
    bitPos_ += static_cast<std::uint64_t>(N);
    return value;
  }

  // The next N bits (0 to 57) as an unsigned number.
  std::uint64_t GetUnsigned(int N) {
    if (N == 0) return 0;
    const std::uint64_t value = Window() >> (64 - N);
    bitPos_ += static_cast<std::uint64_t>(N);
    return value;
  }

  // Counts zero bits up to the next one bit, which it consumes; stops after
  // `limit` + 1 zeros (at most 56) and then consumes only those.
  int CountZerosThenOne(int limit) {
    const int zeros = std::countl_zero(Window());
    if (zeros > limit) {
      bitPos_ += static_cast<std::uint64_t>(limit + 1);
      return limit + 1;
    }
    bitPos_ += static_cast<std::uint64_t>(zeros + 1);
    return zeros;
  }

 private:
  // The next 64 bits, left-aligned; at least 57 of them are real stream bits
  // (or zeros beyond the data).
  std::uint64_t Window() const {
    const std::uint64_t byte = bitPos_ >> 3;
    std::uint64_t word = 0;
    if (byte + 8 <= bytes_) {
      std::memcpy(&word, data_ + byte, 8);
      word = ToBigEndian(word);
    } else {
      for (std::uint64_t i = 0; i < 8 && byte + i < bytes_; ++i) {
        word |= std::uint64_t{data_[byte + i]} << (56 - 8 * i);
      }
    }
    return word << (bitPos_ & 7);
  }

  static std::uint64_t ToBigEndian(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(word);
    return word;
  }

  const std::uint8_t* data_;
  std::uint64_t bytes_;
  std::uint64_t bitPos_ = 0;
};

}  // namespace vz
