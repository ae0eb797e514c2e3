// Draws the pictures the pages embed and writes them as PNG files: STAR0 ... STAR5 (a rating as five stars, N of them
// filled), LOGO (a leaf on a plate beside the word "Mandolo") and icon-N (the leaf on its plate, N x N pixels, the
// program's icon in the sizes a desktop asks for). They are drawn at twice the size the pages show
// them, so that they stay sharp on dense screens and on paper.
//   draw_pictures OUTDIR
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct TColor {
    double R, G, B;
};

// A straight-alpha RGBA canvas; shapes are laid over it with their coverage as alpha.
class TCanvas {
public:
    TCanvas(int W, int H) : FW(W), FH(H), FPix(static_cast<size_t>(W) * H * 4, 0) {}

    // Covers every pixel by the share of its 8 x 8 sample points for which Inside holds.
    void Fill(const std::function<bool(double, double)> &Inside, TColor C, double Opacity = 1) {
        constexpr int N = 8;
        for (int Y = 0; Y < FH; ++Y)
            for (int X = 0; X < FW; ++X) {
                int Hits = 0;
                for (int J = 0; J < N; ++J)
                    for (int I = 0; I < N; ++I)
                        Hits += Inside(X + (I + 0.5) / N, Y + (J + 0.5) / N);
                if (Hits) Blend(X, Y, C, Opacity * Hits / (N * N));
            }
    }

    bool WritePng(const std::string &FileName) const {
        std::vector<unsigned char> Raw;
        Raw.reserve(FPix.size() + FH);
        for (int Y = 0; Y < FH; ++Y) {
            Raw.push_back(0); // no filter
            Raw.insert(Raw.end(), FPix.begin() + static_cast<ptrdiff_t>(Y) * FW * 4,
                       FPix.begin() + static_cast<ptrdiff_t>(Y + 1) * FW * 4);
        }
        uLongf Size = compressBound(static_cast<uLong>(Raw.size()));
        std::vector<unsigned char> Packed(Size);
        if (compress2(Packed.data(), &Size, Raw.data(), static_cast<uLong>(Raw.size()), 9) != Z_OK) return false;
        Packed.resize(Size);
        std::vector<unsigned char> Png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        const unsigned char Header[13] = {Byte(FW, 24),
                                          Byte(FW, 16),
                                          Byte(FW, 8),
                                          Byte(FW, 0),
                                          Byte(FH, 24),
                                          Byte(FH, 16),
                                          Byte(FH, 8),
                                          Byte(FH, 0),
                                          8,
                                          6,
                                          0,
                                          0,
                                          0};
        Chunk(Png, "IHDR", Header, sizeof Header);
        Chunk(Png, "IDAT", Packed.data(), Packed.size());
        Chunk(Png, "IEND", nullptr, 0);
        FILE *F = std::fopen(FileName.c_str(), "wb");
        if (!F) return false;
        const bool Ok = std::fwrite(Png.data(), 1, Png.size(), F) == Png.size();
        return std::fclose(F) == 0 && Ok;
    }

private:
    static unsigned char Byte(uint32_t V, int Shift) { return static_cast<unsigned char>(V >> Shift); }

    static void Chunk(std::vector<unsigned char> &Png, const char *Type, const unsigned char *Data, size_t Len) {
        for (int S = 24; S >= 0; S -= 8)
            Png.push_back(Byte(static_cast<uint32_t>(Len), S));
        const size_t Start = Png.size();
        Png.insert(Png.end(), Type, Type + 4);
        if (Len) Png.insert(Png.end(), Data, Data + Len);
        const uint32_t Crc = static_cast<uint32_t>(crc32(0, Png.data() + Start, static_cast<uInt>(Png.size() - Start)));
        for (int S = 24; S >= 0; S -= 8)
            Png.push_back(Byte(Crc, S));
    }

    void Blend(int X, int Y, TColor C, double A) {
        unsigned char *P = &FPix[(static_cast<size_t>(Y) * FW + X) * 4];
        const double DstA = P[3] / 255.0;
        const double OutA = A + DstA * (1 - A);
        auto Mix = [&](unsigned char Dst, double Src) {
            return static_cast<unsigned char>(std::lround((Src * 255 * A + Dst * DstA * (1 - A)) / OutA));
        };
        P[0] = Mix(P[0], C.R), P[1] = Mix(P[1], C.G), P[2] = Mix(P[2], C.B);
        P[3] = static_cast<unsigned char>(std::lround(OutA * 255));
    }

    int FW, FH;
    std::vector<unsigned char> FPix;
};

struct TPoint {
    double X, Y;
};

bool InPolygon(const std::vector<TPoint> &P, double X, double Y) {
    bool In = false;
    for (size_t I = 0, J = P.size() - 1; I < P.size(); J = I++)
        if ((P[I].Y > Y) != (P[J].Y > Y) && X < (P[J].X - P[I].X) * (Y - P[I].Y) / (P[J].Y - P[I].Y) + P[I].X) In = !In;
    return In;
}

// Distance from (X, Y) to the segment A-B.
double SegmentDistance(TPoint A, TPoint B, double X, double Y) {
    const double Dx = B.X - A.X, Dy = B.Y - A.Y;
    const double Len2 = Dx * Dx + Dy * Dy;
    const double T = Len2 > 0 ? std::clamp(((X - A.X) * Dx + (Y - A.Y) * Dy) / Len2, 0.0, 1.0) : 0;
    return std::hypot(X - A.X - T * Dx, Y - A.Y - T * Dy);
}

// A five-pointed star with its centre at (Cx, Cy), outer radius R, the points slightly rounded by the outline.
std::vector<TPoint> Star(double Cx, double Cy, double R) {
    std::vector<TPoint> P;
    for (int K = 0; K < 10; ++K) {
        const double Angle = -M_PI / 2 + K * M_PI / 5;
        const double Radius = K % 2 ? R * 0.45 : R;
        P.push_back({Cx + Radius * std::cos(Angle), Cy + Radius * std::sin(Angle)});
    }
    return P;
}

constexpr TColor kGold{0.93, 0.64, 0.09};
constexpr TColor kGoldEdge{0.78, 0.50, 0.04};
constexpr TColor kEmpty{0.84, 0.85, 0.86};
constexpr TColor kSlate{0.18, 0.24, 0.27};
constexpr TColor kGreen{0.23, 0.49, 0.27};
constexpr TColor kLeaf{0.97, 0.98, 0.95};

bool DrawStars(const std::string &Dir, int Filled) {
    constexpr int Size = 36; // each star in a 36 x 36 cell; shown at 18 x 18
    TCanvas C(5 * Size, Size);
    for (int K = 0; K < 5; ++K) {
        const auto Outline = Star(K * Size + Size / 2.0, Size / 2.0 + 1.5, Size * 0.47);
        const auto Inner = Star(K * Size + Size / 2.0, Size / 2.0 + 1.5, Size * 0.47 - 2.2);
        if (K < Filled) {
            C.Fill([&](double X, double Y) { return InPolygon(Outline, X, Y); }, kGoldEdge);
            C.Fill([&](double X, double Y) { return InPolygon(Inner, X, Y); }, kGold);
        } else {
            C.Fill([&](double X, double Y) { return InPolygon(Outline, X, Y); }, kEmpty);
        }
    }
    return C.WritePng(Dir + "/STAR" + std::to_string(Filled) + ".png");
}

// The word is drawn with round strokes: circles, arches and stems in units of the x-height (0 at its top, 1 on the
// base line, negative above), each letter from its own left edge.
struct TStroke {
    enum { Line, Ring, Arch } Kind;
    TPoint A, B; // a line's ends; a ring's or arch's centre in A and radius in B.X
};

struct TGlyph {
    double Advance;
    std::vector<TStroke> Strokes;
};

std::vector<TGlyph> Word() {
    const double Asc = -0.62;
    auto L = [](double X0, double Y0, double X1, double Y1) { return TStroke{TStroke::Line, {X0, Y0}, {X1, Y1}}; };
    auto O = [](double Cx, double Cy, double R) { return TStroke{TStroke::Ring, {Cx, Cy}, {R, 0}}; };
    auto N = [](double Cx, double Cy, double R) { return TStroke{TStroke::Arch, {Cx, Cy}, {R, 0}}; };
    const TGlyph M{1.55,
                   {L(0.08, 1, 0.08, Asc), L(0.08, Asc, 0.7, 0.55), L(0.7, 0.55, 1.32, Asc), L(1.32, Asc, 1.32, 1)}};
    const TGlyph A{1.12, {O(0.48, 0.5, 0.42), L(0.9, 0.08, 0.9, 1)}};
    const TGlyph Nn{1.12, {L(0.08, 0.08, 0.08, 1), N(0.48, 0.5, 0.4), L(0.88, 0.5, 0.88, 1)}};
    const TGlyph D{1.12, {O(0.48, 0.5, 0.42), L(0.9, Asc, 0.9, 1)}};
    const TGlyph Oo{1.04, {O(0.48, 0.5, 0.42)}};
    const TGlyph Ll{0.42, {L(0.12, Asc, 0.12, 1)}};
    return {M, A, Nn, D, Oo, Ll, Oo};
}

bool InStroke(const TStroke &S, double X, double Y, double Half) {
    switch (S.Kind) {
    case TStroke::Line:
        return SegmentDistance(S.A, S.B, X, Y) <= Half;
    case TStroke::Ring:
        return std::fabs(std::hypot(X - S.A.X, Y - S.A.Y) - S.B.X) <= Half;
    case TStroke::Arch:
        return Y <= S.A.Y && std::fabs(std::hypot(X - S.A.X, Y - S.A.Y) - S.B.X) <= Half;
    }
    return false;
}

// The mark: a leaf on a plate, drawn in a square of 80 x 80 units of Scale pixels each.
void DrawMark(TCanvas &C, double Scale) {
    const auto At = [Scale](auto Inside) { return [=](double X, double Y) { return Inside(X / Scale, Y / Scale); }; };
    // The plate, and on it a leaf: the overlap of two discs, with its vein left open.
    const TPoint Plate{40, 40};
    C.Fill(At([&](double X, double Y) { return std::hypot(X - Plate.X, Y - Plate.Y) <= 36; }), kGreen);
    C.Fill(At([&](double X, double Y) { return std::hypot(X - Plate.X, Y - Plate.Y) <= 31.5; }), {0.30, 0.58, 0.34});
    auto InLeaf = [&](double X, double Y) {
        const double U = (X - Plate.X + Y - Plate.Y) / std::sqrt(2.0),
                     V = (X - Plate.X - (Y - Plate.Y)) / std::sqrt(2.0);
        return std::hypot(U, V - 15) <= 21 && std::hypot(U, V + 15) <= 21;
    };
    C.Fill(At(InLeaf), kLeaf);
    C.Fill(At([&](double X, double Y) {
               return InLeaf(X, Y) && SegmentDistance({26, 54}, {53, 27}, X, Y) <= 1.1;
           }),
           {0.30, 0.58, 0.34});
    C.Fill(At([&](double X, double Y) { return SegmentDistance({18, 62}, {28, 52}, X, Y) <= 2; }), kLeaf);
}

// The program's icon at Size x Size pixels: the mark alone.
bool DrawIcon(const std::string &Dir, int Size) {
    TCanvas C(Size, Size);
    DrawMark(C, Size / 80.0);
    return C.WritePng(Dir + "/icon-" + std::to_string(Size) + ".png");
}

bool DrawLogo(const std::string &Dir) {
    constexpr int W = 324, H = 80; // shown at 162 x 40
    TCanvas C(W, H);
    DrawMark(C, 1);
    // The word, x-height 30 pixels, base line at 58.
    constexpr double Scale = 30, Left = 92, Base = 58, Half = 0.105;
    double Pen = Left;
    for (const TGlyph &G : Word()) {
        const double Origin = Pen;
        C.Fill(
            [&](double X, double Y) {
                const double Ux = (X - Origin) / Scale, Uy = (Y - (Base - Scale)) / Scale;
                for (const TStroke &S : G.Strokes)
                    if (InStroke(S, Ux, Uy, Half)) return true;
                return false;
            },
            kSlate);
        Pen += G.Advance * Scale;
    }
    return C.WritePng(Dir + "/LOGO.png");
}

} // namespace

int main(int Argc, char **Argv) {
    if (Argc != 2) {
        std::fprintf(stderr, "usage: draw_pictures OUTDIR\n");
        return 2;
    }
    bool Ok = DrawLogo(Argv[1]);
    for (int Size : {16, 24, 32, 48, 64, 128, 192, 256, 512})
        Ok = DrawIcon(Argv[1], Size) && Ok;
    for (int K = 0; K <= 5; ++K)
        Ok = DrawStars(Argv[1], K) && Ok;
    if (!Ok) std::fprintf(stderr, "draw_pictures: cannot write into %s\n", Argv[1]);
    return Ok ? 0 : 1;
}
