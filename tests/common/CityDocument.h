#pragma once
// A generated city network for the load, save and drawing benchmarks and for
// the tests that pin the bytes of its map file.

#include "map/MapDocument.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>

// The network of a city: buildings of 4 to 12 points, cable and overhead lines
// of 2 to 20 nodes running between substations, where their ends meet and link
// (four ends at a substation), and a caption on every element. 100k buildings
// and 50k lines make about 55 MB of map file; the ground is the same for any
// number, so more elements make a denser city.
// Extra object definitions of the buildings.
enum : int32_t { CityFloorsID = 3, CityAddressID = 4 };

struct TCityShape {
    int Buildings = 0, Lines = 0, Nodes = 0, Links = 0;
};

// Without captions, no element has one (for drawing without text).
inline std::unique_ptr<TMapDocument>
MakeCityDocument(int buildings, int lines, TCityShape* shape = nullptr, bool captions = true)
{
    auto doc = std::make_unique<TMapDocument>();
    doc->Values.SetValue(DocMapNameID, Cp1251(u8"Город"));
    doc->Values.SetValue(DocScaleID, "1000");
    TMapPage& page = *doc->Pages->Get(doc->Pages->Add());
    page.Values.SetValue(PageNameID, Cp1251(u8"Сеть"));

    // A fixed generator, so every run makes the same city.
    uint64_t seed = 0x2545F4914F6CDD1Dull;
    const auto next = [&](uint32_t bound) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t((seed >> 33) % bound);
    };
    constexpr int32_t Side = 400000;  // map units across the city

    const std::string house = Cp1251(u8"Дом ");
    const std::string street = Cp1251(u8"ул. Садовая, ");
    for (int l = 0; l < 2; ++l) {
        TMapObjects& layer = *page.GetLayer(page.AddLayer());
        layer.Values.SetValue(LayerNameID, Cp1251(l == 0 ? u8"Жилые дома" : u8"Промышленные"));
        layer.ObjectParams->Add(CityFloorsID, Cp1251(u8"Этажность"), ParamInteger, "1");
        layer.ObjectParams->Add(CityAddressID, Cp1251(u8"Адрес"), ParamText, "");
        for (int i = l; i < buildings; i += 2) {
            TMapObject& o = *layer.Get(layer.Add(ObjectPolygon));
            const int32_t cx = int32_t(next(Side)), cy = int32_t(next(Side));
            const int points = 4 + int(next(9));
            const int radius = 10 + int(next(20));
            for (int k = 0; k < points; ++k) {
                const double a = 2 * std::numbers::pi * k / points;
                o.AddPoint(cx + int(std::lround(radius * std::cos(a))),
                           cy + int(std::lround(radius * std::sin(a))));
            }
            o.SetColor(0x00A0A0A0 + int32_t(next(64)));
            o.Values.SetValue(ObjectKeyID, std::to_string(i));
            if (captions)
                o.Values.SetValue(ObjectCaptionID, house + std::to_string(i));
            o.Values.SetValue(CityFloorsID, std::to_string(1 + next(16)));
            o.Values.SetValue(CityAddressID, street + std::to_string(i));
        }
    }

    // Substations on a square grid; from each a line to the right and one
    // down (at the edges the other way round), so that four ends meet at each.
    const int columns = std::max(2, int(std::lround(std::sqrt(lines / 2.0))));
    const int rows = std::max(2, (lines / 2 + columns - 1) / columns);
    const int32_t step = Side / std::max(columns, rows);
    const std::string feeder = Cp1251(u8"Ф-");
    TMapComms* levels[2];
    for (int v = 0; v < 2; ++v) {
        levels[v] = page.Levels->Get(page.Levels->Add());
        levels[v]->Values.SetValue(LevelNameID, Cp1251(v == 0 ? u8"10 кВ" : u8"0,4 кВ"));
    }
    for (int j = 0; j < lines; ++j) {
        const int s = (j / 2) % (columns * rows);
        int c = s % columns, r = s / columns;
        const bool right = (j % 2 == 0) ? c + 1 < columns : r + 1 >= rows;
        int c2 = right ? c + 1 : c, r2 = right ? r : r + 1;
        if (c2 >= columns)
            c2 = c - 1;
        if (r2 >= rows)
            r2 = r - 1;
        TMapComm& line = *levels[j % 2]->Get(levels[j % 2]->Add(0));
        line.Color = 0x000000FF + (j % 8) * 0x1000;
        line.SetLineWidth(static_cast<uint8_t>(1 + j % 3));
        if (captions)
            line.Values.SetValue(CommCaptionID, feeder + std::to_string(j));
        const int nodes = 2 + int(next(19));
        const int64_t x0 = int64_t(c) * step, y0 = int64_t(r) * step;
        const int64_t x1 = int64_t(c2) * step, y1 = int64_t(r2) * step;
        for (int k = 0; k < nodes; ++k) {
            const bool inner = k > 0 && k < nodes - 1;
            // Inner nodes sway across the line, to one side for every second line.
            const int64_t sway =
                inner ? (j % 2 ? 1 : -1) * int64_t(step / 16 + next(std::max(1, step / 16))) : 0;
            const int64_t x = x0 + (x1 - x0) * k / (nodes - 1) + (x0 == x1 ? sway : 0);
            const int64_t y = y0 + (y1 - y0) * k / (nodes - 1) + (y0 == y1 ? sway : 0);
            line.AddNode(int32_t(x), int32_t(y));
        }
    }
    page.CurrentLayerIndex = 0;
    if (shape) {
        *shape = {buildings, lines, 0, 0};
        page.Levels->ForEachNode([&](const TMapCommNode& n) {
            ++shape->Nodes;
            shape->Links += n.LinkCount();
        });
    }
    return doc;
}
