#include "pictures/picture_fit.h"

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webp/encode.h>

#include "foundation/text.h"

namespace {

using TColour = std::function<void(int X, int Y, uint8_t *Rgba)>;

std::vector<uint8_t> Pixels(int W, int H, int Channels, const TColour &Colour) {
    std::vector<uint8_t> P(size_t(W) * H * Channels);
    uint8_t Rgba[4];
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            Rgba[3] = 255;
            Colour(X, Y, Rgba);
            std::memcpy(&P[(size_t(Y) * W + X) * Channels], Rgba, size_t(Channels));
        }
    return P;
}

enum TJpegKind { jkBaseline, jkProgressive, jkProgressiveFull };

// A JPEG as a camera writes it; Orientation, when not 0, in an Exif block. Progressive: in scans of rising detail (a
// full one: colour at full resolution, as 4:4:4).
std::string Jpeg(int W, int H, const TColour &Colour, int Quality = 90, int Orientation = 0,
                 TJpegKind Kind = jkBaseline) {
    const std::vector<uint8_t> P = Pixels(W, H, 3, Colour);
    jpeg_compress_struct C;
    jpeg_error_mgr E;
    C.err = jpeg_std_error(&E);
    jpeg_create_compress(&C);
    unsigned char *Buffer = nullptr;
    unsigned long Size = 0;
    jpeg_mem_dest(&C, &Buffer, &Size);
    C.image_width = W, C.image_height = H, C.input_components = 3, C.in_color_space = JCS_RGB;
    jpeg_set_defaults(&C);
    jpeg_set_quality(&C, Quality, TRUE);
    if (Kind == jkProgressiveFull)
        for (int K = 0; K < 3; ++K)
            C.comp_info[K].h_samp_factor = C.comp_info[K].v_samp_factor = 1;
    if (Kind != jkBaseline) jpeg_simple_progression(&C);
    jpeg_start_compress(&C, TRUE);
    if (Orientation) {
        // "Exif\0\0", a little-endian TIFF header, one IFD of one entry: 0x0112 SHORT 1 Orientation.
        const unsigned char Exif[] = {'E', 'x',  'i',  'f', 0,
                                      0,   'I',  'I',  42,  0,
                                      8,   0,    0,    0,   1,
                                      0,   0x12, 0x01, 3,   0,
                                      1,   0,    0,    0,   static_cast<unsigned char>(Orientation),
                                      0,   0,    0,    0,   0,
                                      0,   0};
        jpeg_write_marker(&C, JPEG_APP0 + 1, Exif, sizeof Exif);
    }
    while (C.next_scanline < C.image_height) {
        JSAMPROW R = const_cast<uint8_t *>(&P[size_t(C.next_scanline) * W * 3]);
        jpeg_write_scanlines(&C, &R, 1);
    }
    jpeg_finish_compress(&C);
    jpeg_destroy_compress(&C);
    std::string Out(reinterpret_cast<char *>(Buffer), Size);
    std::free(Buffer);
    return Out;
}

std::string Png(int W, int H, bool Alpha, const TColour &Colour) {
    const std::vector<uint8_t> P = Pixels(W, H, Alpha ? 4 : 3, Colour);
    png_image I{};
    I.version = PNG_IMAGE_VERSION, I.width = W, I.height = H, I.format = Alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t Size = 0;
    png_image_write_to_memory(&I, nullptr, &Size, 0, P.data(), 0, nullptr);
    std::string Out(Size, '\0');
    png_image_write_to_memory(&I, Out.data(), &Size, 0, P.data(), 0, nullptr);
    return Out;
}

std::string WebP(int W, int H, const TColour &Colour) {
    const std::vector<uint8_t> P = Pixels(W, H, 3, Colour);
    uint8_t *Out = nullptr;
    const size_t Size = WebPEncodeRGB(P.data(), W, H, W * 3, 80, &Out);
    std::string S(reinterpret_cast<char *>(Out), Size);
    WebPFree(Out);
    return S;
}

// What a JPEG or PNG holds: its size and its pixels as RGB.
struct TRead {
    int W = 0, H = 0;
    std::vector<uint8_t> Rgb;
    const uint8_t *At(int X, int Y) const { return &Rgb[(size_t(Y) * W + X) * 3]; }
};

TRead Read(const std::string &Bytes, const std::u16string &Type) {
    TRead R;
    if (Type == u"png") {
        png_image I{};
        I.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&I, Bytes.data(), Bytes.size());
        I.format = PNG_FORMAT_RGB;
        R.W = I.width, R.H = I.height;
        R.Rgb.resize(PNG_IMAGE_SIZE(I));
        png_image_finish_read(&I, nullptr, R.Rgb.data(), 0, nullptr);
        return R;
    }
    jpeg_decompress_struct C;
    jpeg_error_mgr E;
    C.err = jpeg_std_error(&E);
    jpeg_create_decompress(&C);
    jpeg_mem_src(&C, reinterpret_cast<const unsigned char *>(Bytes.data()), Bytes.size());
    jpeg_read_header(&C, TRUE);
    C.out_color_space = JCS_RGB;
    jpeg_start_decompress(&C);
    R.W = C.output_width, R.H = C.output_height;
    R.Rgb.resize(size_t(R.W) * R.H * 3);
    while (C.output_scanline < C.output_height) {
        JSAMPROW Row = &R.Rgb[size_t(C.output_scanline) * R.W * 3];
        jpeg_read_scanlines(&C, &Row, 1);
    }
    jpeg_finish_decompress(&C);
    jpeg_destroy_decompress(&C);
    return R;
}

void Grey(int X, int Y, uint8_t *P) {
    P[0] = P[1] = P[2] = static_cast<uint8_t>((X + Y) % 256);
}

struct FitCase {
    const char *name;
    std::function<std::string()> make;
    const char *type; // what comes out; nullptr: refused
    bool kept;        // byte for byte
    int minSide;      // the long side at least (when changed)
};

void PrintTo(const FitCase &C, std::ostream *Out) {
    *Out << C.name;
}

std::vector<FitCase> FitCases() {
    const auto Noise = [](int, int, uint8_t *P) {
        static std::mt19937 Random(7);
        P[0] = Random() & 255, P[1] = Random() & 255, P[2] = Random() & 255;
    };
    const auto Clear = [](int X, int, uint8_t *P) { P[0] = 200, P[1] = 40, P[2] = 40, P[3] = X % 2 ? 255 : 0; };
    std::string Gif = "GIF89a";
    Gif += std::string("\x20\x00\x10\x00", 4) + std::string(40, '\0');
    std::string BigGif = "GIF89a";
    BigGif += std::string("\x00\x10\x00\x10", 4) + std::string(40, '\0');
    return {
        {"SmallJpegKept", [] { return Jpeg(800, 600, Grey); }, "jpg", true, 0},
        {"SmallPngKept", [Clear] { return Png(300, 200, true, Clear); }, "png", true, 0},
        {"SmallGifKept", [Gif] { return Gif; }, "gif", true, 0},
        {"LargeJpegScaled", [] { return Jpeg(4000, 3000, Grey); }, "jpg", false, 1200},
        {"VeryLargeJpegScaled", [] { return Jpeg(14000, 500, Grey); }, "jpg", false, 1600},
        {"HeavyJpegMadeLighter", [Noise] { return Jpeg(1500, 1500, Noise, 100); }, "jpg", false, 1000},
        {"TransparentPngStaysPng", [Clear] { return Png(2400, 1200, true, Clear); }, "png", false, 1600},
        {"OpaquePngBecomesJpeg", [] { return Png(2400, 1200, true, Grey); }, "jpg", false, 1600},
        {"WebPBecomesJpeg", [] { return WebP(500, 400, Grey); }, "jpg", false, 500},
        {"LargeGifRefused", [BigGif] { return BigGif; }, nullptr, false, 0},
        {"NoPicture", [] { return std::string("<html>"); }, nullptr, false, 0},
        {"BrokenJpeg", [] { return Jpeg(2000, 2000, Grey).substr(0, 40); }, nullptr, false, 0},
        {"PngOfTooManyPixels",
         [] {
             std::string P = Png(4, 4, false, Grey);
             P.replace(16, 8, std::string("\x00\x01\x00\x00\x00\x01\x00\x00", 8)); // 65536 × 65536
             return P;
         },
         nullptr, false, 0},
    };
}

class PictureFit : public testing::TestWithParam<FitCase> {};

TEST_P(PictureFit, APictureFitsADishOrIsRefusedWithAReason) {
    const FitCase &C = GetParam();
    const std::string Before = C.make();
    std::string Bytes = Before;
    std::u16string Type, Why;
    const bool Fit = FitDishPicture(Bytes, Type, Why);
    if (!C.type) {
        EXPECT_FALSE(Fit);
        EXPECT_FALSE(Why.empty());
        return;
    }
    ASSERT_TRUE(Fit) << TextToUtf8(Why);
    EXPECT_EQ(TextToUtf8(Type), C.type);
    EXPECT_LE(Bytes.size(), 1u << 20);
    if (C.kept) {
        EXPECT_EQ(Bytes, Before);
        return;
    }
    const TRead R = Read(Bytes, Type);
    EXPECT_LE(std::max(R.W, R.H), 1600);
    EXPECT_GE(std::max(R.W, R.H), C.minSide);
}

INSTANTIATE_TEST_SUITE_P(, PictureFit, testing::ValuesIn(FitCases()),
                         [](const auto &Info) { return std::string(Info.param.name); });

// A photo taken with the camera on its side is turned upright; scaled by area, a fine pattern becomes its mean.
TEST(PictureFitPixels, UprightAndEvenlyScaled) {
    // Left half red, right half blue; the camera notes "turn a quarter clockwise" (6).
    const auto Halves = [](int X, int, uint8_t *P) {
        const bool Left = X < 40;
        P[0] = Left ? 220 : 20, P[1] = 20, P[2] = Left ? 20 : 220;
    };
    std::string Bytes = Jpeg(80, 40, Halves, 95, 6);
    std::u16string Type, Why;
    ASSERT_TRUE(FitPicture(Bytes, Type, Why, 60, 1 << 20)) << TextToUtf8(Why);
    const TRead R = Read(Bytes, Type);
    ASSERT_EQ(R.W, 30);
    ASSERT_EQ(R.H, 60);
    EXPECT_GT(R.At(15, 5)[0], 150);  // what was left is on top
    EXPECT_GT(R.At(15, 55)[2], 150); // and what was right below

    // One-pixel stripes of black and white, four to a new pixel: grey all over, no stripes left.
    const auto Stripes = [](int X, int, uint8_t *P) { P[0] = P[1] = P[2] = X % 2 ? 255 : 0; };
    Bytes = Png(4001, 10, false, Stripes);
    ASSERT_TRUE(FitPicture(Bytes, Type, Why, 1000, 1 << 20));
    const TRead S = Read(Bytes, Type);
    for (int X = 1; X < S.W - 1; X += 97)
        EXPECT_NEAR(S.At(X, 1)[0], 128, 12) << X;
}

// A picture of a few hundred bytes whose header claims W × H: what a page or an export may hand the import.
std::string ClaimedJpeg(int W, int H, TJpegKind Kind) {
    std::string J = Jpeg(16, 16, Grey, 90, 0, Kind);
    for (size_t At = 2; At + 9 < J.size(); ++At)
        if (uint8_t(J[At]) == 0xFF && (uint8_t(J[At + 1]) == 0xC0 || uint8_t(J[At + 1]) == 0xC2)) {
            J[At + 5] = char(H >> 8), J[At + 6] = char(H & 255), J[At + 7] = char(W >> 8), J[At + 8] = char(W & 255);
            break;
        }
    return J;
}

struct BombCase {
    const char *name;
    int w, h;
    TJpegKind kind;
    bool fits;
};

// Whatever a picture's header claims, it is read in little memory or refused: a progressive JPEG is held whole while
// it is decoded, so its claimed size counts, not the size it is scaled to. Each picture is tried in a process of its
// own, whose peak memory tells.
TEST(PictureFitBombs, AClaimedSizeNeverTakesTheMemory) {
    const BombCase Cases[] = {
        {"Progressive20000", 20000, 20000, jkProgressive, false},
        {"Progressive40000", 40000, 40000, jkProgressive, false},
        {"ProgressiveFullColour7000", 7000, 7000, jkProgressiveFull, false},
        {"Progressive5000", 5000, 5000, jkProgressive, true},
        {"Baseline10000", 10000, 10000, jkBaseline, true},
        {"Baseline30000", 30000, 30000, jkBaseline, false},
    };
    for (const BombCase &C : Cases) {
        SCOPED_TRACE(C.name);
        int Pipe[2];
        ASSERT_EQ(pipe(Pipe), 0);
        const pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            std::string Bytes = ClaimedJpeg(C.w, C.h, C.kind);
            std::u16string Type, Why;
            const bool Fit = FitDishPicture(Bytes, Type, Why);
            rusage Use{};
            getrusage(RUSAGE_SELF, &Use);
            const long Report[2] = {Fit ? 1 : 0, Use.ru_maxrss};
            [[maybe_unused]] const ssize_t N = write(Pipe[1], Report, sizeof Report);
            _exit(0);
        }
        close(Pipe[1]);
        long Report[2] = {-1, -1};
        const ssize_t Got = read(Pipe[0], Report, sizeof Report);
        close(Pipe[0]);
        int Status = 0;
        waitpid(Child, &Status, 0);
        ASSERT_EQ(Got, static_cast<ssize_t>(sizeof Report));
        EXPECT_EQ(Report[0], C.fits ? 1 : 0);
        EXPECT_LT(Report[1], 256 << 10) << "peak KB";
    }
}

} // namespace
