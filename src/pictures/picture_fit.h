// Pictures from outside made to fit a dish: a photo from another program or a web page may be a camera's 4,000
// pixels and 8 MB, while a book should stay small enough to mail and to read quickly. libjpeg, libpng and libwebp
// (maintained Debian libraries) do the reading and writing; they stay out of the core, which is handed this function
// (SetPictureFit) by each program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The most pixels a picture may be decoded to (a JPEG is decoded at an eighth of its size or more, so that a camera's
// largest photo passes): more is no photo but an attempt to fill the memory.
inline constexpr uint64_t kPictureMaxPixels = 50'000'000;
// The most pixels a JPEG's header may claim: a camera's largest photo, decoded at an eighth. A progressive JPEG is
// held whole (its coefficients, 2 to 6 bytes a pixel) while it is decoded, so it may claim no more than
// kPictureMaxPixels; and whatever libjpeg holds of a picture stays under kPictureMaxDecodeMemory.
inline constexpr uint64_t kPictureMaxSourcePixels = 120'000'000;
inline constexpr long kPictureMaxDecodeMemory = 160L << 20;

// Makes Bytes (a JPEG, PNG, WebP or GIF) fit: at most MaxSide pixels on the long side and MaxBytes. A JPEG or PNG (or
// GIF) that fits is kept byte for byte; another is scaled down (by area, so that no detail sparkles), turned upright as
// the camera noted it, and written as JPEG (quality 85, less when needed to fit) or, when it has transparency, as PNG.
// Type receives "jpg", "png" or "gif". False with Why (Dutch, for the person) when the bytes are no picture that can
// be read, or cannot be made to fit.
bool FitPicture(std::string &Bytes, std::u16string &Type, std::u16string &Why, int32_t MaxSide, size_t MaxBytes);
// FitPicture within the limits of a dish (kPictureMaxSide, kPictureMaxBytes), as SetPictureFit takes it.
bool FitDishPicture(std::string &Bytes, std::u16string &Type, std::u16string &Why);
