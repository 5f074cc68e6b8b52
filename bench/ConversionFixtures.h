#pragma once
// The generated schematics and the one-switch element library that the
// conversion benchmarks convert.

#include "converter/ConversionSettings.h"
#include "map/MapDocument.h"
#include "platform/Cp1251.h"

#include <QByteArray>

#include <string>

// A schematic of about n elements in our JSON format.
inline QByteArray MakeSchematic(int n)
{
    std::string json = R"({"pages": [{"color": "0xFFFFFF", "elements": [)";
    const int perRow = 100;
    int made = 0;
    for (int i = 0; made < n; ++i) {
        const int row = i / perRow, col = i % perRow;
        const double y = 10 + row * 20.0;
        const double x = 10 + col * 12.0;
        // A switch at x (its terminals at x - 1 and x + 1 schematic units),
        // the cable from the previous switch's right terminal to its left one.
        if (made)
            json += ",";
        json += R"({"type": "выключатель", "x": )" + std::to_string(x) + R"(, "y": )" +
                std::to_string(y) + R"(, "params": [["положение", ")" +
                std::string(i % 7 == 0 ? "отключен" : "включен") + R"("]]})";
        ++made;
        if (col > 0) {
            json +=
                R"(,{"type": "кабельная_линия", "vertices": [[)" + std::to_string(x - 11) + "," +
                std::to_string(y) + "],[" + std::to_string(x - 6) + "," + std::to_string(y + 3) +
                "],[" + std::to_string(x - 1) + "," + std::to_string(y) +
                R"(]], "params": [["цвет", "авто"], ["класс_напряжения", "10кВ"], ["толщина_линии", "авто"]]})";
            ++made;
        }
        if (i % 4 == 0) {
            const std::string bx = std::to_string(x - 4), by = std::to_string(y + 5);
            const std::string bx2 = std::to_string(x + 4), by2 = std::to_string(y + 12);
            json += R"(,{"type": "многоугольник", "vertices": [[)" + bx + "," + by + "],[" + bx2 +
                    "," + by + "],[" + bx2 + "," + by2 + "],[" + bx + "," + by2 +
                    R"(]], "params": [["цвет", "серый_25%"]]})";
            json +=
                R"(,{"type": "метка", "vertices": [[)" + std::to_string(x - 2) + "," +
                std::to_string(y + 8) + R"(]], "params": [["текст", "ТП-)" + std::to_string(i) +
                R"("], ["угол_наклона", "0"], ["масштаб", "0"], ["цвет_заполнения", "белый"], ["цвет_текста", "черный"]]})";
            made += 2;
        }
    }
    json += "]}]}";
    return QByteArray::fromStdString(json);
}

// An element library of one switch: a mark line 16 x 16 with terminals at
// (0, 8) and (16, 8) from its box, two states.
inline void MakeLibrary(TMapDocument& doc, TConversionSettings& settings)
{
    const int onIndex = doc.Marks->Add();
    TMapMark& on = *doc.Marks->Get(onIndex);
    on.AddPrimitive(MarkRectangle, 0, 0, 16, 16, 0, 0, 0, 0, 0, 0, 1);
    const int offIndex = doc.Marks->Add();
    TMapMark& off = *doc.Marks->Get(offIndex);
    off.AddPrimitive(MarkRectangle, 0, 0, 16, 16, 0, 0, 0, 0, 0, 0xFFFFFF, 1);
    const int levelIndex = doc.ElementLibrary->Add();
    TMapComms& lib = *doc.ElementLibrary->Get(levelIndex);
    const int lineIndex = lib.Add(0);
    TMapComm& t = *lib.Get(lineIndex);
    t.SetMark(onIndex);
    t.AddNode(0, 0);
    t.AddNode(0, 8);
    t.AddNode(16, 8);
    t.GetNode(0)->Flags() &= ~NodeConducting;
    t.StoreState();
    t.GetNode(1)->Flags() &= ~NodeConducting;
    t.SetMark(offIndex);
    t.StoreState();
    t.ApplyState(0);
    settings.ElementLibrary = doc.ElementLibrary.get();
    const std::string type = Cp1251(u8"выключатель");
    settings.AddType(type, "", 0, 0);
    TOvrenaRec& row = *settings.Table.Items(settings.Table.IndexOf(type, "", 0, 0));
    row.LibraryIndex = levelIndex;
    row.ObjectIndex = lineIndex;
}
