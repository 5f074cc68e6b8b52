#pragma once
// Small documents and mouse helpers of the map control's tests.

#include "map/MapComm.h"
#include "map/MapDocument.h"
#include "map/MapObject.h"
#include "map/MapObjects.h"
#include "map/MapPage.h"
#include "platform/Cp1251.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <utility>

// A polygon through the points on the layer; returns it.
inline TMapObject& AddPolygon(TMapObjects& layer, std::initializer_list<std::pair<int, int>> points)
{
    TMapObject& object = *layer.Get(layer.Add(ObjectPolygon));
    for (auto [x, y] : points)
        object.AddPoint(x, y);
    return object;
}

inline TMapObject& AddSquare(TMapObjects& layer, int x, int y, int side)
{
    return AddPolygon(layer, {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
}

// A polyline through the points on the level; returns it.
inline TMapComm& AddLine(TMapComms& level, std::initializer_list<std::pair<int, int>> points)
{
    TMapComm& line = *level.Get(level.Add(0));
    for (auto [x, y] : points)
        line.AddNode(x, y);
    return line;
}

// A mark of one filled rectangle of w x h mark units; returns its index.
inline int AddBoxMark(TMapDocument& doc, int w, int h, TColorRef fill)
{
    const int index = doc.Marks->Add();
    doc.Marks->Get(index)->AddPrimitive(MarkRectangle, 0, 0, w, h, 0, 0, 0, 0, 0x000000,
                                        static_cast<int32_t>(fill), 1);
    return index;
}

// Mouse events as the platform delivers them, with the buttons held after
// the event.
inline void SendMouse(QWidget& widget, QEvent::Type type, Qt::MouseButton button,
                      Qt::MouseButtons held, QPoint at, Qt::KeyboardModifiers keys = {})
{
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, held, keys);
    QApplication::sendEvent(&widget, &event);
}

inline void Press(QWidget& w, Qt::MouseButton b, QPoint at, Qt::KeyboardModifiers keys = {})
{
    SendMouse(w, QEvent::MouseButtonPress, b, b, at, keys);
}
inline void Release(QWidget& w, Qt::MouseButton b, QPoint at)
{
    SendMouse(w, QEvent::MouseButtonRelease, b, Qt::NoButton, at);
}
inline void Move(QWidget& w, Qt::MouseButtons held, QPoint at)
{
    SendMouse(w, QEvent::MouseMove, Qt::NoButton, held, at);
}

// Where the pictures of the windows go: the test program's working folder.
inline QString PicturePath(const char* name)
{
    return QDir::current().absoluteFilePath(QString::fromUtf8(name));
}

inline QString U(const char8_t* utf8)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(utf8));
}
