#pragma once
// The coordinate navigator: a panel with a caption and three spin boxes that
// show and edit one geographic coordinate of the map view, the longitude (X,
// NavigatorTyp 1) or the latitude (Y, NavigatorTyp 2), in degrees, minutes and
// seconds. Attached to a map control it follows the view while the map is
// dragged and moves the view when the user changes a box; without one it
// fires OnNavigateChange.

#include <QFrame>
#include <QPointer>

#include <functional>

class QLabel;
class TSpinEdit;
class TUrbano;

class TMapNavigate : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int NavigatorTyp READ NavigatorTyp WRITE set_Typ)

public:
    explicit TMapNavigate(QWidget* parent = nullptr);
    // Leaves the slot of its map control that holds it.
    ~TMapNavigate() override;

    QLabel* CaptionLabel = nullptr;
    TSpinEdit* DegreesEdit = nullptr;
    TSpinEdit* MinutesEdit = nullptr;
    TSpinEdit* SecondsEdit = nullptr;
    // The map control the navigator is attached to (not owned); none when the
    // control is gone.
    QPointer<TUrbano> Map;
    std::function<void(TMapNavigate* sender)> OnNavigateChange;

    int NavigatorTyp() const { return FTyp; }
    // 1 longitude, 2 latitude; other values change nothing.
    void set_Typ(int typ);
    // Shows the view origin of the map control's current page. A minus sign
    // stands before 0 degrees when the coordinate lies between 0 and -1 degree.
    void ShowCoord();
    // The three boxes. For "-0" degrees the minutes and seconds come back
    // negative, so the coordinate keeps its sign when it is joined again.
    void GetCoord(int& degrees, int& minutes, int& seconds);
    // Writes the three boxes without passing the change on.
    void SetCoord(int degrees, int minutes, int seconds);
    bool get_Visible() const { return isVisible(); }
    void set_Visible(bool visible) { setVisible(visible); }
    // A box changed.
    void OfsChange();

private:
    int FTyp = 1;
    bool ReactToChange = true;
};
