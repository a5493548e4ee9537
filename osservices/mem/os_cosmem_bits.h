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
/// @param a_pvBuffer the buffer; null gives 1.
/// @param a_u64Bytes its size in bytes; 0 gives 1.
/// @param a_u64FirstBit the run's first bit.
/// @param a_u64Count the run's length in bits; 0 gives 1.
/// @param a_bValue true sets the bits, false clears them.
/// @return 0 done; 1 a bad argument or a run outside the buffer (a warning line; nothing changed).
EOSSTS OsMemSetBits(void* a_pvBuffer, uint64_t a_u64Bytes, uint64_t a_u64FirstBit, uint64_t a_u64Count, bool a_bValue);

/// Copies a_u64Count bits; 0, or 1 (nothing changed) when either run does not
/// lie inside its buffer. The two runs must not overlap.
/// @param a_pvDest the destination buffer; null gives 1.
/// @param a_u64DestBytes its size in bytes; 0 gives 1.
/// @param a_u64DestFirstBit the first bit written.
/// @param a_pvSource the source buffer; null gives 1.
/// @param a_u64SourceBytes its size in bytes; 0 gives 1.
/// @param a_u64SourceFirstBit the first bit read.
/// @param a_u64Count the run's length in bits; 0 gives 1.
/// @return 0 copied; 1 a bad argument or a run outside its buffer (a warning line).
EOSSTS OsMemCpyBits(void* a_pvDest, uint64_t a_u64DestBytes, uint64_t a_u64DestFirstBit, const void* a_pvSource,
                    uint64_t a_u64SourceBytes, uint64_t a_u64SourceFirstBit, uint64_t a_u64Count);

/// Writes a run of bits to the log at level 1 (a count of 0: up to the end of
/// the buffer), with index rulers above it when asked; 0, or 1 for a bad run.
/// @param a_pvBuffer the buffer; null gives 1.
/// @param a_u64Bytes its size in bytes; 0 gives 1.
/// @param a_u64FirstBit the run's first bit, inside the buffer.
/// @param a_u64Count the run's length in bits; 0 runs to the buffer's end.
/// @param a_bRulers true adds the index rulers and a line of '~' above the bits.
/// @return 0 written (without a logger, nowhere); 1 a bad argument or run (a warning line).
EOSSTS OsMemShowBits(const void* a_pvBuffer, uint64_t a_u64Bytes, uint64_t a_u64FirstBit, uint64_t a_u64Count,
                     bool a_bRulers);

/// The lines OsMemShowBits logs, each handed to a_pfnline in order.
typedef void (*OsMemBitLineProc)(const char* a_szLine, void* a_pvContext);
/// Formats a run of bits as text of 0 and 1, a blank after every 8, each line prefixed "dspbits>>> " and cut at
/// 1,023 characters; the lines go to a_pfnline instead of the log.
/// @param a_pvBuffer the buffer; null gives 1.
/// @param a_u64Bytes its size in bytes; 0 gives 1.
/// @param a_u64FirstBit the run's first bit, inside the buffer.
/// @param a_u64Count the run's length in bits; 0 runs to the buffer's end.
/// @param a_bRulers true: ruler lines (hundreds, tens, ones of each index, as the run needs) and a line of '~'
/// before the bits.
/// @param a_pfnline receives each line (its text lives for the call only); null gives 1.
/// @param a_pvContext handed to a_pfnline.
/// @return 0 formatted; 1 a bad argument or run (a warning line).
EOSSTS OsMemFormatBits(const void* a_pvBuffer, uint64_t a_u64Bytes, uint64_t a_u64FirstBit, uint64_t a_u64Count,
                       bool a_bRulers, OsMemBitLineProc a_pfnline, void* a_pvContext);

/// Exchanges the two bytes of each pair (a_pvDest may be a_pvSource). A last
/// odd byte is copied as it is. Returns the number of bytes written.
/// @param a_pvDest the destination, a_lBytes long; null gives 0.
/// @param a_pvSource the source; null gives 0.
/// @param a_lBytes how many bytes; 0 or less gives 0.
/// @return a_lBytes, or 0 for a bad argument.
int32_t OsMemSwapBytes(void* a_pvDest, const void* a_pvSource, int32_t a_lBytes);

/// Adds each byte to the running sum (in and out) and returns the sum folded
/// to 16 bits; the same running sum over several calls checksums data in pieces.
/// @param a_pvData the bytes; null adds nothing.
/// @param a_u32Bytes how many bytes.
/// @param a_pu32Sum the running sum, read and written; start it at 0. Null gives 0.
/// @return the sum folded to 16 bits.
uint16_t OsMemChecksum(const void* a_pvData, uint32_t a_u32Bytes, uint32_t* a_pu32Sum);

/// Scrambles a text that ends with two zero bytes (one text, or a list of
/// texts each ending with a zero byte) in place, so that it holds no zero byte
/// before its end. The buffer needs two bytes more than the text with its zeros.
/// A text that holds every byte value stays as it is (a warning line).
/// @param a_szText the text, changed in place; null does nothing.
void OsMemScramble(char* a_szText);
/// Gives a scrambled text back, with its two closing zero bytes.
/// @param a_szText the scrambled text, changed in place; null or empty does nothing.
void OsMemUnscramble(char* a_szText);
