// Exports of other recipe programs, written here as those programs write them: zip archives, gzip, and the JSON of
// one recipe. For the tests and the benchmarks.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace recipe_archives {

inline std::string Gzip(std::string_view S) {
    z_stream Z{};
    deflateInit2(&Z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string Out(deflateBound(&Z, static_cast<uLong>(S.size())) + 32, '\0');
    Z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(S.data()));
    Z.avail_in = static_cast<uInt>(S.size());
    Z.next_out = reinterpret_cast<Bytef *>(Out.data());
    Z.avail_out = static_cast<uInt>(Out.size());
    deflate(&Z, Z_FINISH);
    Out.resize(Z.total_out);
    deflateEnd(&Z);
    return Out;
}

// A zip of the entries (name, data), as written by the programs: deflated, names in UTF-8 and flagged so.
inline std::string Zip(const std::vector<std::pair<std::string, std::string>> &Entries) {
    std::string Out;
    archive *A = archive_write_new();
    archive_write_set_format_zip(A);
    archive_write_set_options(A, "hdrcharset=UTF-8");
    archive_write_open(
        A, &Out, nullptr,
        [](archive *, void *Data, const void *Buffer, size_t Size) -> la_ssize_t {
            static_cast<std::string *>(Data)->append(static_cast<const char *>(Buffer), Size);
            return static_cast<la_ssize_t>(Size);
        },
        nullptr);
    for (const auto &[Name, Data] : Entries) {
        archive_entry *E = archive_entry_new();
        archive_entry_set_pathname_utf8(E, Name.c_str());
        archive_entry_set_filetype(E, AE_IFREG);
        archive_entry_set_perm(E, 0644);
        archive_entry_set_size(E, static_cast<la_int64_t>(Data.size()));
        archive_write_header(A, E);
        archive_write_data(A, Data.data(), Data.size());
        archive_entry_free(E);
    }
    archive_write_close(A);
    archive_write_free(A);
    return Out;
}

// Paprika's JSON of one recipe.
inline std::string PaprikaJson(const std::string &Uid, const std::string &Name, const std::string &Ingredients,
                               const std::string &Directions, const std::string &PhotoBase64 = {}) {
    nlohmann::json J = {{"uid", Uid},
                        {"name", Name},
                        {"servings", "4 personen"},
                        {"ingredients", Ingredients},
                        {"directions", Directions},
                        {"categories", {"Hoofdgerecht"}},
                        {"source_url", ""},
                        {"photo_data", PhotoBase64}};
    return J.dump();
}

// A picture of a few bytes that is a PNG by its signature.
inline std::string TinyPng() {
    return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(56, 'x');
}

} // namespace recipe_archives
