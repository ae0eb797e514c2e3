/*
 * Makes a picture fit a longest side and a number of bytes. FitPicture recognises the format by
 * its first bytes and reads the size from the header; a JPEG, PNG or GIF within both limits is
 * returned untouched, and a larger GIF is refused. Anything else is decoded into TPixels, turned
 * upright, scaled down and encoded again, as PNG when a pixel is transparent and otherwise as
 * JPEG, with quality and then size lowered until the bytes fit. The caller's bytes are replaced
 * only on success; on failure Why holds the reason, in Dutch.
 */
#include "pictures/picture_fit.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include "kitchen/import_run.h"

namespace {

enum class TFormat { Unknown, Jpeg, Png, Gif, WebP };

TFormat FormatOf(std::string_view B) {
    if (B.starts_with("\xFF\xD8\xFF")) return TFormat::Jpeg;
    if (B.starts_with("\x89PNG\r\n\x1A\n")) return TFormat::Png;
    if (B.starts_with("GIF87a") || B.starts_with("GIF89a")) return TFormat::Gif;
    // RIFF is a container for other formats too, so the name at byte 8 decides. The length test
    // comes first because substr throws when it starts past the end.
    if (B.size() >= 12 && B.starts_with("RIFF") && B.substr(8, 4) == "WEBP") return TFormat::WebP;
    return TFormat::Unknown;
}

// Pixels, 3 (RGB) or 4 (RGBA) bytes each, row after row.
struct TPixels {
    // Data holds W × H × Channels bytes without padding between rows; the encoders and the pixel
    // functions below compute their offsets from that.
    int W = 0, H = 0, Channels = 3;
    std::vector<uint8_t> Data;
};

std::u16string Figure(uint64_t N) {
    const std::string S = std::to_string(N);
    // Decimal digits are ASCII, so each char can be widened to a UTF-16 unit as it stands.
    return std::u16string(S.begin(), S.end());
}

// --- Sizes read from the headers, before anything is decoded --------------------------------------------------------

uint32_t Big16(const uint8_t *P) {
    // High byte first, as PNG and JPEG store numbers: 0x04 0x38 gives 0x0438, 1080. The caller has
    // checked that two bytes are there.
    return uint32_t(P[0]) << 8 | P[1];
}

bool PngSize(std::string_view B, int &W, int &H) {
    // After the 8 signature bytes come the chunk length (4), the name IHDR at 12, the width at 16
    // and the height at 20, so 24 bytes are needed.
    if (B.size() < 24 || B.substr(12, 4) != "IHDR") return false;
    const auto *P = reinterpret_cast<const uint8_t *>(B.data()) + 16;
    const uint32_t PW = Big16(P) << 16 | Big16(P + 2), PH = Big16(P + 4) << 16 | Big16(P + 6);
    // The upper bound keeps both values well within int before the cast.
    if (PW == 0 || PH == 0 || PW > 1u << 24 || PH > 1u << 24) return false;
    W = static_cast<int>(PW), H = static_cast<int>(PH);
    return true;
}

// The size in a JPEG's frame header (the first SOF marker).
bool JpegSize(std::string_view B, int &W, int &H) {
    const auto *P = reinterpret_cast<const uint8_t *>(B.data());
    // Starts past the two bytes of the start marker. The bound keeps At + 8, the last byte of the
    // width, inside the data.
    for (size_t At = 2; At + 9 < B.size();) {
        if (P[At] != 0xFF) return false;
        const uint8_t M = P[At + 1];
        // Any number of 0xFF fill bytes may stand before a marker; a step of one leaves the last
        // of them as the marker's prefix.
        if (M == 0xFF) {
            ++At;
            continue;
        }
        // These markers carry no length field, so the two bytes after them must not be read as
        // one.
        if (M == 0xD8 || (M >= 0xD0 && M <= 0xD7) || M == 0x01) {
            At += 2;
            continue;
        }
        // C4, C8 and CC lie in the range of the frame markers but are no frame headers. In a frame
        // header the marker, length and precision take 5 bytes, then come the height and the
        // width, in that order.
        if (M >= 0xC0 && M <= 0xCF && M != 0xC4 && M != 0xC8 && M != 0xCC) {
            H = static_cast<int>(Big16(P + At + 5)), W = static_cast<int>(Big16(P + At + 7));
            return W > 0 && H > 0;
        }
        // The end of the picture or the start of its compressed data before a frame header: there
        // is no size to be found.
        if (M == 0xD9 || M == 0xDA) return false;
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // puts the next marker at 20. Even a length of 0 moves on by 2, so the loop ends on
        // damaged data.
        At += 2 + Big16(P + At + 2);
    }
    return false;
}

bool GifSize(std::string_view B, int &W, int &H) {
    if (B.size() < 10) return false;
    const auto *P = reinterpret_cast<const uint8_t *>(B.data());
    // GIF stores its numbers low byte first: 0x40 0x01 gives 320.
    W = P[6] | P[7] << 8, H = P[8] | P[9] << 8;
    return W > 0 && H > 0;
}

// --- JPEG -----------------------------------------------------------------------------------------------------------

struct TJpegError {
    // Must stay the first member: libjpeg knows only the address of Mgr, and OnJpegError casts
    // that back to the whole struct.
    jpeg_error_mgr Mgr;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this handler does not return. The message is written into the caller's
// TJpegError before the jump, while the libjpeg object it is made from is still whole.
void OnJpegError(j_common_ptr C) {
    auto *E = reinterpret_cast<TJpegError *>(C->err);
    (*C->err->format_message)(C, E->Message);
    std::longjmp(E->Jump, 1);
}

// Replaces libjpeg's default, which writes to standard error. Damage that libjpeg merely warns
// about passes silently and the picture is still decoded; real errors go through OnJpegError.
void NoJpegMessage(j_common_ptr) {}

// The orientation a camera noted in the Exif block (1 to 8; 1 upright), 1 when there is none.
int ExifOrientation(const jpeg_saved_marker_ptr Markers) {
    for (jpeg_saved_marker_ptr M = Markers; M; M = M->next) {
        // 14 bytes are the Exif name (6) and the TIFF header (8), the least that can be read
        // below. Other APP1 blocks, such as XMP, are passed over.
        if (M->marker != JPEG_APP0 + 1 || M->data_length < 14 || std::memcmp(M->data, "Exif\0\0", 6) != 0) continue;
        // Offsets inside the block count from the TIFF header, so T and N leave the Exif name out.
        const uint8_t *T = M->data + 6;
        const size_t N = M->data_length - 6;
        const bool Intel = T[0] == 'I' && T[1] == 'I';
        if (!Intel && !(T[0] == 'M' && T[1] == 'M')) return 1;
        // Reading past the block gives 0 here and in U32, so a wrong offset in a damaged block
        // ends in orientation 1 and not in a read outside the data.
        const auto U16 = [&](size_t At) -> uint32_t {
            return At + 2 > N ? 0 : Intel ? (T[At] | T[At + 1] << 8) : Big16(T + At);
        };
        const auto U32 = [&](size_t At) -> uint32_t {
            return At + 4 > N ? 0
                   : Intel    ? (uint32_t(T[At]) | uint32_t(T[At + 1]) << 8 | uint32_t(T[At + 2]) << 16 |
                              uint32_t(T[At + 3]) << 24)
                           : (uint32_t(T[At]) << 24 | uint32_t(T[At + 1]) << 16 | uint32_t(T[At + 2]) << 8 | T[At + 3]);
        };
        const size_t Ifd = U32(4);
        if (Ifd + 2 > N) return 1;
        const uint32_t Count = U16(Ifd);
        // An entry takes 12 bytes after the 2 of the count, and one that does not fit whole in the
        // block ends the search. With the directory at 8, the entries start at 10, 22, 34.
        for (uint32_t K = 0; K < Count && Ifd + 2 + 12 * (K + 1) <= N; ++K) {
            const size_t Entry = Ifd + 2 + 12 * K;
            if (U16(Entry) == 0x0112) {
                // The value is a 16-bit number, stored in the first two bytes of the entry's value
                // field at offset 8.
                const uint32_t O = U16(Entry + 8);
                return O >= 1 && O <= 8 ? static_cast<int>(O) : 1;
            }
        }
        return 1;
    }
    return 1;
}

// Decodes a JPEG, already scaled down in its own transform towards MaxSide (a fraction of eighths), as RGB. No object
// with a destructor lives in this function: libjpeg's errors return to the setjmp by longjmp.
bool DecodeJpeg(std::string_view Bytes, int MaxSide, TPixels &Out, int &Orientation, std::u16string &Why) {
    jpeg_decompress_struct C;
    TJpegError E;
    C.err = jpeg_std_error(&E.Mgr);
    E.Mgr.error_exit = OnJpegError;
    E.Mgr.output_message = NoJpegMessage;
    // Every libjpeg error after this point comes back here with a nonzero value, so this block is
    // the one place where such failures are cleaned up and worded.
    if (setjmp(E.Jump)) {
        // Running into the memory limit is told apart from damaged data, so that the reason given
        // is the right one.
        const bool TooLarge = E.Mgr.msg_code == JERR_NO_BACKING_STORE || E.Mgr.msg_code == JERR_OUT_OF_MEMORY;
        jpeg_destroy_decompress(&C);
        if (TooLarge) {
            Why = u"JPEG te groot om te lezen (meer dan " + Figure(kPictureMaxDecodeMemory >> 20) + u" MB geheugen)";
            return false;
        }
        Why = u"JPEG kan niet gelezen worden (";
        for (const char *P = E.Message; *P; ++P)
            Why += static_cast<char16_t>(static_cast<unsigned char>(*P));
        Why += u")";
        return false;
    }
    jpeg_create_decompress(&C);
    jpeg_mem_src(&C, reinterpret_cast<const unsigned char *>(Bytes.data()), static_cast<unsigned long>(Bytes.size()));
    // Has to come before jpeg_read_header, which drops markers it was not told to keep;
    // ExifOrientation would then find an empty list. 0xFFFF keeps a block of any length whole.
    jpeg_save_markers(&C, JPEG_APP0 + 1, 0xFFFF);
    // What libjpeg may hold beside the output: past it a picture is refused, not read in pieces from a disk.
    C.mem->max_memory_to_use = kPictureMaxDecodeMemory;
    jpeg_read_header(&C, TRUE);
    // The size the header claims decides before anything of that size is allocated: a few hundred bytes may claim
    // twenty thousand pixels square.
    const uint64_t Source = uint64_t(C.image_width) * C.image_height;
    // A JPEG in several scans needs the coefficients of the whole picture in memory whatever the
    // output scale, so the limit for decoded pixels applies to its source. One with a single scan
    // is read row by row and may be larger.
    if (Source > (jpeg_has_multiple_scans(&C) ? kPictureMaxPixels : kPictureMaxSourcePixels)) {
        jpeg_destroy_decompress(&C);
        Why = u"te veel pixels (" + Figure(C.image_width) + u" × " + Figure(C.image_height) + u")";
        return false;
    }
    Orientation = ExifOrientation(C.marker_list);
    const unsigned Long = std::max(C.image_width, C.image_height);
    // Rounded down to whole eighths: 4000 pixels towards 1600 gives 12800 / 4000 = 3, so the
    // picture is decoded 1500 long. Below one eighth the clamp holds it at 1: 20000 becomes 2500
    // and ShrinkToSide does the rest. Above 8 it is held too, so nothing is enlarged.
    C.scale_num = std::clamp<unsigned>(8u * static_cast<unsigned>(MaxSide) / std::max(Long, 1u), 1u, 8u);
    C.scale_denom = 8;
    // libjpeg turns YCCK into CMYK but neither of them into RGB, so that last step is done by hand
    // below.
    const bool Cmyk = C.jpeg_color_space == JCS_CMYK || C.jpeg_color_space == JCS_YCCK;
    C.out_color_space = Cmyk ? JCS_CMYK : JCS_RGB;
    // Works out the output size from the scale just set, so that it can be checked before the
    // pixels are allocated.
    jpeg_calc_output_dimensions(&C);
    if (uint64_t(C.output_width) * C.output_height > kPictureMaxPixels) {
        jpeg_destroy_decompress(&C);
        Why = u"te veel pixels (" + Figure(C.image_width) + u" × " + Figure(C.image_height) + u")";
        return false;
    }
    jpeg_start_decompress(&C);
    Out.W = static_cast<int>(C.output_width), Out.H = static_cast<int>(C.output_height), Out.Channels = 3;
    Out.Data.resize(size_t(Out.W) * Out.H * 3);
    // CMYK comes in a row of libjpeg's own (freed with it), and is made RGB; Adobe's is stored inverted.
    JSAMPARRAY Cmyk4 =
        Cmyk ? (*C.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&C), JPOOL_IMAGE, C.output_width * 4, 1) : nullptr;
    while (C.output_scanline < C.output_height) {
        // Taken before the read, because jpeg_read_scanlines moves output_scanline on. Without
        // CMYK the row is decoded straight into Out.
        uint8_t *To = Out.Data.data() + size_t(C.output_scanline) * Out.W * 3;
        JSAMPROW R = Cmyk ? Cmyk4[0] : To;
        jpeg_read_scanlines(&C, &R, 1);
        if (!Cmyk) continue;
        const bool Inverted = C.saw_Adobe_marker;
        for (int X = 0; X < Out.W; ++X) {
            const uint8_t *P = Cmyk4[0] + X * 4;
            // Each colour is the light its ink lets through times that of black. Stored inverted,
            // 200 with black 128 gives 200 * 128 / 255 = 100; stored plainly, 55 with black 127
            // gives the same.
            const int K = Inverted ? P[3] : 255 - P[3];
            for (int Ch = 0; Ch < 3; ++Ch)
                To[X * 3 + Ch] = static_cast<uint8_t>((Inverted ? P[Ch] : 255 - P[Ch]) * K / 255);
        }
    }
    jpeg_finish_decompress(&C);
    jpeg_destroy_decompress(&C);
    return true;
}

// Expects three channels, as the row offsets show; FitPicture calls DropAlpha first.
bool EncodeJpeg(const TPixels &P, int Quality, std::string &Out) {
    jpeg_compress_struct C;
    TJpegError E;
    unsigned char *Buffer = nullptr;
    unsigned long Size = 0;
    C.err = jpeg_std_error(&E.Mgr);
    E.Mgr.error_exit = OnJpegError;
    E.Mgr.output_message = NoJpegMessage;
    if (setjmp(E.Jump)) {
        jpeg_destroy_compress(&C);
        std::free(Buffer);
        return false;
    }
    jpeg_create_compress(&C);
    jpeg_mem_dest(&C, &Buffer, &Size);
    C.image_width = static_cast<JDIMENSION>(P.W), C.image_height = static_cast<JDIMENSION>(P.H);
    C.input_components = 3;
    C.in_color_space = JCS_RGB;
    jpeg_set_defaults(&C);
    jpeg_set_quality(&C, Quality, TRUE);
    // Huffman tables made for this picture instead of the standard ones: a smaller file of the
    // same quality for some more work.
    C.optimize_coding = TRUE;
    jpeg_start_compress(&C, TRUE);
    while (C.next_scanline < C.image_height) {
        JSAMPROW R = const_cast<uint8_t *>(P.Data.data()) + size_t(C.next_scanline) * P.W * 3;
        jpeg_write_scanlines(&C, &R, 1);
    }
    jpeg_finish_compress(&C);
    jpeg_destroy_compress(&C);
    // Buffer and Size are final only after jpeg_finish_compress. libjpeg allocates the buffer with
    // malloc and leaves it to the caller to free.
    Out.assign(reinterpret_cast<const char *>(Buffer), Size);
    std::free(Buffer);
    return true;
}

// --- PNG and WebP ---------------------------------------------------------------------------------------------------

bool DecodePng(std::string_view Bytes, TPixels &Out, std::u16string &Why) {
    png_image Image{};
    Image.version = PNG_IMAGE_VERSION;
    // Reads just the header, so the size can be refused before memory for the pixels is taken.
    if (!png_image_begin_read_from_memory(&Image, Bytes.data(), Bytes.size())) {
        Why = u"PNG kan niet gelezen worden";
        return false;
    }
    if (uint64_t(Image.width) * Image.height > kPictureMaxPixels) {
        png_image_free(&Image);
        Why = u"te veel pixels (" + Figure(Image.width) + u" × " + Figure(Image.height) + u")";
        return false;
    }
    const bool Alpha = Image.format & PNG_FORMAT_FLAG_ALPHA;
    // Asking for one of these formats makes libpng convert palette, grey and 16-bit pictures to 8
    // bits a channel, so TPixels knows only RGB and RGBA.
    Image.format = Alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    Out.W = static_cast<int>(Image.width), Out.H = static_cast<int>(Image.height), Out.Channels = Alpha ? 4 : 3;
    Out.Data.resize(PNG_IMAGE_SIZE(Image));
    if (!png_image_finish_read(&Image, nullptr, Out.Data.data(), 0, nullptr)) {
        png_image_free(&Image);
        Why = u"PNG kan niet gelezen worden";
        return false;
    }
    return true;
}

bool EncodePng(const TPixels &P, std::string &Out) {
    png_image Image{};
    Image.version = PNG_IMAGE_VERSION;
    Image.width = static_cast<png_uint_32>(P.W), Image.height = static_cast<png_uint_32>(P.H);
    Image.format = P.Channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t Size = 0;
    // The first call, without a buffer, only determines the size needed; the second writes, and
    // Size then holds what was really written.
    if (!png_image_write_to_memory(&Image, nullptr, &Size, 0, P.Data.data(), 0, nullptr)) return false;
    Out.resize(Size);
    if (!png_image_write_to_memory(&Image, Out.data(), &Size, 0, P.Data.data(), 0, nullptr)) return false;
    Out.resize(Size);
    return true;
}

bool DecodeWebP(std::string_view Bytes, TPixels &Out, std::u16string &Why) {
    WebPBitstreamFeatures F;
    const auto *Data = reinterpret_cast<const uint8_t *>(Bytes.data());
    // Reads only the header, which gives the size for the limit below and tells whether there is
    // an alpha channel.
    if (WebPGetFeatures(Data, Bytes.size(), &F) != VP8_STATUS_OK || F.width <= 0 || F.height <= 0) {
        Why = u"WebP kan niet gelezen worden";
        return false;
    }
    if (uint64_t(F.width) * uint64_t(F.height) > kPictureMaxPixels) {
        Why = u"te veel pixels (" + Figure(uint64_t(F.width)) + u" × " + Figure(uint64_t(F.height)) + u")";
        return false;
    }
    Out.W = F.width, Out.H = F.height, Out.Channels = F.has_alpha ? 4 : 3;
    Out.Data.resize(size_t(Out.W) * Out.H * Out.Channels);
    const int Stride = Out.W * Out.Channels;
    const uint8_t *Done = F.has_alpha ? WebPDecodeRGBAInto(Data, Bytes.size(), Out.Data.data(), Out.Data.size(), Stride)
                                      : WebPDecodeRGBInto(Data, Bytes.size(), Out.Data.data(), Out.Data.size(), Stride);
    if (!Done) {
        Why = u"WebP kan niet gelezen worden";
        return false;
    }
    return true;
}

// --- Pixels ---------------------------------------------------------------------------------------------------------

// Turned as Exif orientation O says (2 to 8: mirrored and turned by quarters).
void Orient(TPixels &P, int O) {
    if (O <= 1 || O > 8) return;
    // Orientations 5 to 8 include a quarter turn, so width and height change places.
    const bool Swap = O >= 5;
    TPixels R;
    R.W = Swap ? P.H : P.W, R.H = Swap ? P.W : P.H, R.Channels = P.Channels;
    R.Data.resize(P.Data.size());
    const int C = P.Channels;
    for (int Y = 0; Y < P.H; ++Y)
        for (int X = 0; X < P.W; ++X) {
            int DX = X, DY = Y;
            // DX, DY is where the source pixel X, Y goes. For a picture of 4 × 2, the top left
            // pixel goes to (1, 0) with orientation 6, the top right of a 2 × 4 result (a turn
            // clockwise), and to (0, 3) with 8, the bottom left (a turn the other way).
            switch (O) {
            case 2:
                DX = P.W - 1 - X;
                break;
            case 3:
                DX = P.W - 1 - X, DY = P.H - 1 - Y;
                break;
            case 4:
                DY = P.H - 1 - Y;
                break;
            case 5:
                DX = Y, DY = X;
                break;
            case 6:
                DX = P.H - 1 - Y, DY = X;
                break;
            case 7:
                DX = P.H - 1 - Y, DY = P.W - 1 - X;
                break;
            case 8:
                DX = Y, DY = P.W - 1 - X;
                break;
            }
            std::memcpy(&R.Data[(size_t(DY) * R.W + DX) * C], &P.Data[(size_t(Y) * P.W + X) * C], size_t(C));
        }
    P = std::move(R);
}

// The weights by which source pixels make each of Dst pixels out of Src: the share of each source pixel that the
// destination pixel covers.
struct TSpan {
    // Weights[K] belongs to source pixel First + K; together the weights come to 1, apart from
    // rounding.
    int First = 0;
    std::vector<float> Weights;
};

std::vector<TSpan> Spans(int Src, int Dst) {
    std::vector<TSpan> Out(static_cast<size_t>(Dst));
    const double Scale = double(Src) / Dst;
    for (int I = 0; I < Dst; ++I) {
        // The new pixel covers the source from A to B. With Src 5 and Dst 2 the scale is 2.5:
        // pixel 0 takes pixels 0, 1 and 2 with 0.4, 0.4 and 0.2, pixel 1 takes 2, 3 and 4 with
        // 0.2, 0.4 and 0.4.
        const double A = I * Scale, B = (I + 1) * Scale;
        TSpan &S = Out[static_cast<size_t>(I)];
        S.First = static_cast<int>(A);
        // The test against Src guards the last pixel, where rounding may put B just past the end.
        for (int J = S.First; J < Src && J < B; ++J)
            S.Weights.push_back(static_cast<float>((std::min<double>(J + 1, B) - std::max<double>(J, A)) / Scale));
    }
    return Out;
}

// Scaled down to W × H by area: each new pixel the mean of what it covers. Row by row, so that beside the two
// pictures only a row of each is held.
void Shrink(TPixels &P, int W, int H) {
    // W and H must be at least 1, since Spans divides by them. ShrinkToSide sees to that with max,
    // FitPicture by shrinking only sides above 16.
    if (W >= P.W && H >= P.H) return;
    const int C = P.Channels;
    const std::vector<TSpan> Across = Spans(P.W, W), Down = Spans(P.H, H);
    TPixels R;
    R.W = W, R.H = H, R.Channels = C;
    R.Data.resize(size_t(W) * H * C);
    // Row holds one source row already narrowed to W; Sum adds such rows up by their weights in
    // Down. A source row shared by two new rows is narrowed twice, once for each.
    std::vector<float> Row(size_t(W) * C), Sum(size_t(W) * C);
    for (int Y = 0; Y < H; ++Y) {
        const TSpan &S = Down[static_cast<size_t>(Y)];
        std::fill(Sum.begin(), Sum.end(), 0.0f);
        for (size_t K = 0; K < S.Weights.size(); ++K) {
            const uint8_t *From = &P.Data[size_t(S.First + static_cast<int>(K)) * P.W * C];
            for (int X = 0; X < W; ++X) {
                const TSpan &A = Across[static_cast<size_t>(X)];
                for (int Ch = 0; Ch < C; ++Ch) {
                    float V = 0;
                    for (size_t J = 0; J < A.Weights.size(); ++J)
                        V += A.Weights[J] * From[(A.First + static_cast<int>(J)) * C + Ch];
                    Row[size_t(X) * C + Ch] = V;
                }
            }
            for (size_t I = 0; I < Sum.size(); ++I)
                Sum[I] += S.Weights[K] * Row[I];
        }
        // Rounded, not cut, so that an even area keeps its value when the weights add up to
        // slightly less than 1; clamped because a value past 255 would wrap in a byte.
        for (size_t I = 0; I < Sum.size(); ++I)
            R.Data[size_t(Y) * W * C + I] = static_cast<uint8_t>(std::clamp(std::lround(Sum[I]), 0l, 255l));
    }
    P = std::move(R);
}

// One factor for both sides keeps the proportions: 4000 × 3000 with MaxSide 1600 gives 1600 ×
// 1200. The minimum of 1 keeps a very thin picture from losing a side altogether.
void ShrinkToSide(TPixels &P, int MaxSide) {
    const int Long = std::max(P.W, P.H);
    if (Long <= MaxSide) return;
    const double F = double(MaxSide) / Long;
    Shrink(P, std::max(1, static_cast<int>(P.W * F)), std::max(1, static_cast<int>(P.H * F)));
}

// An alpha channel that is 255 throughout counts as opaque, so such a picture can still become a
// JPEG.
bool Transparent(const TPixels &P) {
    if (P.Channels != 4) return false;
    for (size_t I = 3; I < P.Data.size(); I += 4)
        if (P.Data[I] != 255) return true;
    return false;
}

// Packs the pixels in place from the front, where the target never overtakes the source. Pixel 1
// moves from bytes 4 to 6 onto 3 to 5, an overlap that needs memmove. Nothing is blended, so the
// colours are right only for opaque pictures.
void DropAlpha(TPixels &P) {
    if (P.Channels != 4) return;
    const size_t N = size_t(P.W) * P.H;
    for (size_t I = 0; I < N; ++I)
        std::memmove(&P.Data[I * 3], &P.Data[I * 4], 3);
    P.Data.resize(N * 3);
    P.Channels = 3;
}

} // namespace

bool FitPicture(std::string &Bytes, std::u16string &Type, std::u16string &Why, int32_t MaxSide, size_t MaxBytes) {
    const TFormat Format = FormatOf(Bytes);
    int W = 0, H = 0;
    // For WebP no size is read here: W and H stay 0, which is why the test for a picture that fits
    // has to leave WebP out. DecodeWebP checks the size itself.
    const bool Sized = Format == TFormat::Jpeg  ? JpegSize(Bytes, W, H)
                       : Format == TFormat::Png ? PngSize(Bytes, W, H)
                       : Format == TFormat::Gif ? GifSize(Bytes, W, H)
                                                : Format == TFormat::WebP;
    if (Format == TFormat::Unknown) {
        Why = u"geen JPEG, PNG, WebP of GIF";
        return false;
    }
    if (!Sized) {
        Why = u"afbeelding kan niet gelezen worden";
        return false;
    }
    // A JPEG, PNG or GIF that fits keeps every byte (a JPEG its Exif too).
    if (Format != TFormat::WebP && std::max(W, H) <= MaxSide && Bytes.size() <= MaxBytes) {
        Type = Format == TFormat::Jpeg ? u"jpg" : Format == TFormat::Png ? u"png" : u"gif";
        return true;
    }
    if (Format == TFormat::Gif) {
        // A drawing or an animation, never a photo to scale.
        Why = u"GIF te groot (" + Figure(uint64_t(W)) + u" × " + Figure(uint64_t(H)) + u" pixels)";
        return false;
    }
    TPixels P;
    // Only DecodeJpeg sets this; for PNG and WebP it stays 1 and Orient does nothing.
    int Orientation = 1;
    const bool Read = Format == TFormat::Jpeg  ? DecodeJpeg(Bytes, MaxSide, P, Orientation, Why)
                      : Format == TFormat::Png ? DecodePng(Bytes, P, Why)
                                               : DecodeWebP(Bytes, P, Why);
    if (!Read) return false;
    // The new file carries no Exif block, so the turn must go into the pixels or a photo would lie
    // on its side.
    Orient(P, Orientation);
    ShrinkToSide(P, MaxSide);
    const bool Png = Transparent(P);
    if (!Png) DropAlpha(P);
    // Within the bytes: less quality first, then fewer pixels.
    std::string Out;
    int Quality = 85;
    // A JPEG is tried at quality 85, 75 and 65, then stays at 65 while each round takes both sides
    // to three quarters, 1600 to 1200 to 900. A PNG has no quality to lower and shrinks from the
    // first round. It ends after 16 rounds, or once a side is 16 or less.
    for (int Round = 0; Round < 16; ++Round) {
        if (!(Png ? EncodePng(P, Out) : EncodeJpeg(P, Quality, Out))) {
            Why = u"afbeelding kan niet geschreven worden";
            return false;
        }
        if (Out.size() <= MaxBytes) {
            Bytes = std::move(Out);
            Type = Png ? u"png" : u"jpg";
            return true;
        }
        if (!Png && Quality > 65)
            Quality -= 10;
        else if (P.W > 16 && P.H > 16)
            Shrink(P, P.W * 3 / 4, P.H * 3 / 4);
        else
            break;
    }
    Why = u"afbeelding kan niet klein genoeg gemaakt worden";
    return false;
}

bool FitDishPicture(std::string &Bytes, std::u16string &Type, std::u16string &Why) {
    return FitPicture(Bytes, Type, Why, kPictureMaxSide, kPictureMaxBytes);
}
