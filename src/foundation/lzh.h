// The -lh5- coder: LZ77 over an 8 KB window with block-wise canonical Huffman codes, the body format of .rx files.
// The stream has no header and no end mark: the decoder is told how many bytes to produce.
#pragma once

#include <cstddef>
#include <cstdint>

// How the encoder picks its matches. Fast: the longest match, unless the next position starts a longer one (about
// 30 MB/s a core). Best: the fewest bits under each block's own codes, blocks split where their statistics change
// (2-3 % smaller on text, four to eight times the work). Both are spread over the processor's cores for large inputs.
enum class TLzhParse { Fast, Best };

// Codes Size bytes of Source into Dest. False (no message) as soon as the output would need more than Limit bytes,
// or when there is no memory to work in: the caller then stores the bytes as they are. PackedSize is the length of
// the stream on success. The stream depends only on the input and Parse.
bool LzhEncode(const void *Source, size_t Size, void *Dest, size_t Limit, size_t &PackedSize,
               TLzhParse Parse = TLzhParse::Best);
// Decodes PackedSize bytes of Source until exactly Size bytes are in Dest. False with LastError "bad decompression
// input data" for invalid code tables and for a stream that ends before Size bytes came out (found as soon as a code
// would take bits past the end), "unpack buffer overflow" for a match that runs past Size. Any input is safe: nothing
// is read or written outside the two buffers.
bool LzhDecode(const void *Source, size_t PackedSize, void *Dest, size_t Size);
// The most bytes PackedSize bytes of stream can decode to: each block header takes at least 52 bits and gives at most
// 65,536 symbols of at most 256 bytes. A larger size asked of LzhDecode can only fail.
uint64_t LzhMaxDecodedSize(uint64_t PackedSize);
