// What a film recorder model rebuilt of one exposure: the red, green and blue
// planes as the rows arrived, row 0 at the top.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

struct FilmExposure {
    int width = 0, height = 0;  // as the page setup announced them
    std::array<std::vector<uint8_t>, 3> planes;  // width x height each, 0 = no light
    std::array<int, 3> rows_received{};          // rows that arrived in each pass

    void start(int w, int h) {
        width = w;
        height = h;
        for (auto& p : planes) p.assign(size_t(w) * size_t(h > 0 ? h : 0), 0);
        rows_received = {};
    }
    uint8_t at(int pass, int x, int row) const { return planes[size_t(pass)][size_t(row) * size_t(width) + size_t(x)]; }
};

}  // namespace emu
