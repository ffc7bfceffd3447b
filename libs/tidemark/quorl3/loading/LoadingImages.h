#pragma once
// The loading screen's built-in PNG images: the splash and one notice per
// language that has its own (English, German, French, Portuguese).

#include <cstdint>

namespace zun::tidemark::loadingimages {

extern const uint8_t splash[];
extern const uint32_t splash_size;
extern const uint8_t notice_en[];
extern const uint32_t notice_en_size;
extern const uint8_t notice_de[];
extern const uint32_t notice_de_size;
extern const uint8_t notice_fr[];
extern const uint32_t notice_fr_size;
extern const uint8_t notice_pt[];
extern const uint32_t notice_pt_size;

} // namespace zun::tidemark::loadingimages
