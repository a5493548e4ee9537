/// @file
/// Runs of bits that need not start on a byte boundary, and three small byte
/// helpers. None of them keeps state; any thread may call them.
///
/// Bits are numbered from the most significant bit of the first byte: bit 0 is
/// the value 128 of byte 0, bit 8 the value 128 of byte 1. Sizes are in bytes.
#pragma once

#include "os_cosbase.h"

/// Sets (or clears) a_u64Count bits from a_u64FirstBit on; 0, or 1 when the
/// run does not lie inside the buffer.
EOSSTS OsMemSetBits(void* a_pvBuffer, uint64_t a_u64Bytes, uint64_t a_u64FirstBit, uint64_t a_u64Count, bool a_bValue);

/// Copies a_u64Count bits; 0, or 1 (nothing changed) when either run does not
/// lie inside its buffer. The two runs must not overlap.
EOSSTS OsMemCpyBits(void* a_pvDest, uint64_t a_u64DestBytes, uint64_t a_u64DestFirstBit, const void* a_pvSource,
                    uint64_t a_u64SourceBytes, uint64_t a_u64SourceFirstBit, uint64_t a_u64Count);

/// Writes a run of bits to the log at level 1 (a count of 0: up to the end of
/// the buffer), with index rulers above it when asked; 0, or 1 for a bad run.
EOSSTS OsMemShowBits(const void* a_pvBuffer, uint64_t a_u64Bytes, uint64_t a_u64FirstBit, uint64_t a_u64Count,
                     bool a_bRulers);

/// The lines OsMemShowBits logs, each handed to a_pfnline in order.
typedef void (*OsMemBitLineProc)(const char* a_szLine, void* a_pvContext);
/// Formats a run of bits as text of 0 and 1 into the log (bit display).
EOSSTS OsMemFormatBits(const void* a_pvBuffer, uint64_t a_u64Bytes, uint64_t a_u64FirstBit, uint64_t a_u64Count,
                       bool a_bRulers, OsMemBitLineProc a_pfnline, void* a_pvContext);

/// Exchanges the two bytes of each pair (a_pvDest may be a_pvSource). A last
/// odd byte is copied as it is. Returns the number of bytes written.
int32_t OsMemSwapBytes(void* a_pvDest, const void* a_pvSource, int32_t a_lBytes);

/// Adds each byte to the running sum (in and out) and returns the sum folded
/// to 16 bits; the same running sum over several calls checksums data in pieces.
uint16_t OsMemChecksum(const void* a_pvData, uint32_t a_u32Bytes, uint32_t* a_pu32Sum);

/// Scrambles a text that ends with two zero bytes (one text, or a list of
/// texts each ending with a zero byte) in place, so that it holds no zero byte
/// before its end. The buffer needs two bytes more than the text with its zeros.
void OsMemScramble(char* a_szText);
/// Gives a scrambled text back, with its two closing zero bytes.
void OsMemUnscramble(char* a_szText);
