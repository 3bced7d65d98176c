// The images stored with the program: packed DIB files from assets/, linked into the
// executable at build time.
#pragma once

struct EmbeddedAsset {
    const char* name;  // lower case, without extension
    const unsigned char* begin;
    const unsigned char* end;
};

extern const EmbeddedAsset hg_embedded_assets[];
extern const int hg_embedded_asset_count;
