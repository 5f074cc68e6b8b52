#include "outside/sde/SchematicColors.h"

#include "platform/Cp1251.h"

#include <array>
#include <utility>
#include <vector>

namespace {

struct TNamedColor {
    const char8_t* Name;
    uint32_t Color;
};

constexpr std::array<TNamedColor, 40> ColorNames = {{
    {u8"черный", 0x000000},
    {u8"коричневый", 0x003299},
    {u8"оливковый", 0x003233},
    {u8"темно_зеленый", 0x003300},
    {u8"темно_сизый", 0x663300},
    {u8"темно_синий", 0x800200},
    {u8"индиго", 0x993433},
    {u8"серый_80%", 0x333333},
    {u8"темно_красный", 0x000080},
    {u8"оранжевый", 0x0066FF},
    {u8"коричнево_зеленый", 0x007E80},
    {u8"зеленый", 0x008001},
    {u8"сине_зеленый", 0x808000},
    {u8"синий", 0xFF0400},
    {u8"сизый", 0x996666},
    {u8"серый_50%", 0x808080},
    {u8"красный", 0x0000FF},
    {u8"светло_оранжевый", 0x0095FF},
    {u8"травяной", 0x00CC9A},
    {u8"изумрудный", 0x649933},
    {u8"темно_бирюзовый", 0xCCCC33},
    {u8"темно_голубой", 0xFF6633},
    {u8"фиолетовый", 0x80007F},
    {u8"серый_40%", 0x989898},
    {u8"лиловый", 0xFF00FD},
    {u8"золотистый", 0x00CBFF},
    {u8"желтый", 0x00FBFF},
    {u8"ярко_зеленый", 0x00FF02},
    {u8"бирюзовый", 0xFFFF00},
    {u8"голубой", 0xFFCF00},
    {u8"вишневый", 0x673399},
    {u8"серый_25%", 0xC0C0C0},
    {u8"розовый", 0xCD99FF},
    {u8"светло_коричневый", 0x99CBFF},
    {u8"светло_желтый", 0x99FDFF},
    {u8"бледно_зеленый", 0xCCFFCC},
    {u8"светло_бирюзовый", 0xFFFFCC},
    {u8"бледно_голубой", 0xFFCC99},
    {u8"сиреневый", 0xFF99CC},
    {u8"белый", 0xFFFFFF},
}};

}  // namespace

bool SchematicColorByName(const std::string& name, uint32_t& color)
{
    // The names in code page 1251, made once; the first equal one counts.
    static const std::vector<std::pair<std::string, uint32_t>> names = [] {
        std::vector<std::pair<std::string, uint32_t>> list;
        for (const TNamedColor& c : ColorNames)
            list.emplace_back(Cp1251(c.Name), c.Color);
        return list;
    }();
    for (const auto& [n, value] : names)
        if (n == name) {
            color = value;
            return true;
        }
    return false;
}
