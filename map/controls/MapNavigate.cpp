/*
 * Keeps three spin boxes and the view origin of a map control's current page in step. ShowCoord
 * carries the page offset into the boxes, and a changed box goes through OfsChange to the map's
 * Navigate or, with no map attached, to the callback. ReactToChange guards both directions: it is
 * false while the program itself touches the boxes, so that a refresh is not taken for a user's
 * edit.
 */
#include "map/controls/MapNavigate.h"

#include "map/MapDocument.h"
#include "map/MapPage.h"
#include "map/controls/SpinEdit.h"
#include "map/controls/Urbano.h"

#include <QLabel>

#include <cmath>

namespace {

QLabel* BoldLabel(const QString& text, QWidget* parent, int left, int top, int pointSize = 0)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    // Zero keeps the point size the label already has.
    if (pointSize > 0)
        font.setPointSize(pointSize);
    label->setFont(font);
    label->adjustSize();
    label->move(left, top);
    return label;
}

}  // namespace

TMapNavigate::TMapNavigate(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setWindowTitle(" ");
    CaptionLabel = BoldLabel(" X=", this, 0, 5);
    const auto spin = [this](int left, int minimum, int maximum) {
        auto* edit = new TSpinEdit(this);
        edit->SetRange(minimum, maximum);
        edit->move(left, 0);
        // OnChange is attached only after the range is set, so setting up a box cannot reach
        // OfsChange.
        edit->resize(50, edit->sizeHint().height());
        edit->OnChange = [this] { OfsChange(); };
        return edit;
    };
    // Whole degrees stop at 179 because minutes and seconds come on top: the largest entry is 179°
    // 59' 59''.
    DegreesEdit = spin(20, -179, 179);
    BoldLabel(QString::fromUtf8("°"), this, 72, 0, 10);
    MinutesEdit = spin(80, 0, 59);
    BoldLabel("'", this, 132, 0);
    SecondsEdit = spin(140, 0, 59);
    BoldLabel("'' ", this, 192, 0);
    // Sized to its contents.
    setFixedSize(childrenRect().united(QRect(0, 0, 1, 1)).bottomRight().x() + 1 + frameWidth(),
                 childrenRect().bottom() + 1 + frameWidth());
}

TMapNavigate::~TMapNavigate()
{
    if (TUrbano* map = Map) {
        if (map->XNavigator() == this)
            map->set_XNavigator(nullptr);
        if (map->YNavigator() == this)
            map->set_YNavigator(nullptr);
    }
}

void TMapNavigate::set_Typ(int typ)
{
    if (typ == 1) {
        CaptionLabel->setText(" X=");
        DegreesEdit->SetRange(-179, 179);
    } else if (typ == 2) {
        CaptionLabel->setText(" Y=");
        DegreesEdit->SetRange(-89, 89);
    } else {
        // An unknown type leaves before FTyp is written, so caption, range and type stay
        // consistent.
        return;
    }
    FTyp = typ;
    CaptionLabel->adjustSize();
}

void TMapNavigate::ShowCoord()
{
    TUrbano* map = Map;
    if (!map || !map->Document || map->Document->Pages->Count() == 0)
        return;
    const TMapPage* page = map->Document->Pages->Current();
    if (!page)
        return;
    int32_t x = 0, y = 0;
    page->GetOffset(x, y);
    // A geography that yields no finite angle has nothing to show.
    float latitude = 0, longitude = 0;
    page->MapToGeo(x, y, latitude, longitude, 1.0f, 1.0f);
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return;
    int sign = 1, degrees = 0, minutes = 0, seconds = 0;
    if (FTyp == 1)
        page->MapToLongitude(x, y, sign, degrees, minutes, seconds);
    else if (FTyp == 2)
        page->MapToLatitude(y, sign, degrees, minutes, seconds);
    else
        return;
    ReactToChange = false;
    // The sign arrives apart from the degrees because an integer cannot hold -0: sign -1 with 0
    // degrees is written as the text "-0", which GetCoord later recognises.
    if (sign == -1)
        DegreesEdit->SetText("-" + QString::number(degrees));
    else
        DegreesEdit->SetValue(degrees);
    MinutesEdit->SetValue(minutes);
    SecondsEdit->SetValue(seconds);
    ReactToChange = true;
}

void TMapNavigate::GetCoord(int& degrees, int& minutes, int& seconds)
{
    // Reading a box that holds no number writes its minimum into it; that is
    // no change of the user's.
    const bool react = ReactToChange;
    ReactToChange = false;
    degrees = DegreesEdit->Value();
    minutes = MinutesEdit->Value();
    seconds = SecondsEdit->Value();
    // "-0", 30, 15 comes back as 0, -30, -15, while "-5", 30, 15 stays -5, 30, 15, since there the
    // degrees carry the sign.
    if (DegreesEdit->NegativeZero()) {
        minutes = -minutes;
        seconds = -seconds;
    }
    // Restores the earlier state instead of true, so a call made while the guard is down leaves it
    // down.
    ReactToChange = react;
}

void TMapNavigate::SetCoord(int degrees, int minutes, int seconds)
{
    ReactToChange = false;
    DegreesEdit->SetValue(degrees);
    MinutesEdit->SetValue(minutes);
    SecondsEdit->SetValue(seconds);
    ReactToChange = true;
}

void TMapNavigate::OfsChange()
{
    if (!ReactToChange)
        return;
    if (TUrbano* map = Map)
        map->Navigate();
    else if (OnNavigateChange)
        OnNavigateChange(this);
}
