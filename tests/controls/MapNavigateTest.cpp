// The coordinate navigator: its panel, its type, the boxes it reads and
// writes, the sign kept between 0 and -1 degree, and its pairing with the map
// control.

#include "map/controls/MapNavigate.h"
#include "map/controls/SpinEdit.h"
#include "map/controls/Urbano.h"

#include "ControlFixtures.h"
#include "WidgetApp.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

struct TCoord {
    int Degrees, Minutes, Seconds;
    friend bool operator==(const TCoord&, const TCoord&) = default;
};

TCoord Read(TMapNavigate& navigator)
{
    TCoord c{};
    navigator.GetCoord(c.Degrees, c.Minutes, c.Seconds);
    return c;
}

TEST(MapNavigate, NewPanel)
{
    TMapNavigate navigator;
    EXPECT_EQ(navigator.NavigatorTyp(), 1);
    EXPECT_EQ(navigator.property("NavigatorTyp").toInt(), 1);
    EXPECT_EQ(navigator.CaptionLabel->text(), " X=");
    EXPECT_TRUE(navigator.CaptionLabel->font().bold());
    EXPECT_EQ(navigator.DegreesEdit->MinValue(), -179);
    EXPECT_EQ(navigator.DegreesEdit->MaxValue(), 179);
    EXPECT_EQ(navigator.MinutesEdit->MaxValue(), 59);
    EXPECT_EQ(Read(navigator), (TCoord{0, 0, 0}));
    EXPECT_EQ(navigator.DegreesEdit->geometry().left(), 20);
    EXPECT_EQ(navigator.MinutesEdit->geometry().left(), 80);
    EXPECT_EQ(navigator.SecondsEdit->geometry().left(), 140);
    EXPECT_EQ(navigator.SecondsEdit->width(), 50);
    // Sized to its contents: the last label at 192 lies inside.
    EXPECT_GT(navigator.width(), 192);
    EXPECT_EQ(navigator.Map, nullptr);
}

TEST(MapNavigate, Types)
{
    const struct {
        int Set, Typ;
        const char* Caption;
        int DegreesMin, DegreesMax;
    } steps[] = {
        {2, 2, " Y=", -89, 89},   {3, 2, " Y=", -89, 89},    {0, 2, " Y=", -89, 89},
        {1, 1, " X=", -179, 179}, {-1, 1, " X=", -179, 179},
    };
    TMapNavigate navigator;
    for (const auto& s : steps) {
        navigator.setProperty("NavigatorTyp", s.Set);
        EXPECT_EQ(navigator.NavigatorTyp(), s.Typ) << s.Set;
        EXPECT_EQ(navigator.CaptionLabel->text(), s.Caption) << s.Set;
        EXPECT_EQ(navigator.DegreesEdit->MinValue(), s.DegreesMin) << s.Set;
        EXPECT_EQ(navigator.DegreesEdit->MaxValue(), s.DegreesMax) << s.Set;
        EXPECT_EQ(navigator.SecondsEdit->MinValue(), 0);
        EXPECT_EQ(navigator.SecondsEdit->MaxValue(), 59);
    }
}

TEST(MapNavigate, BoxesAndChanges)
{
    TMapNavigate navigator;
    int changes = 0;
    navigator.OnNavigateChange = [&](TMapNavigate* sender) {
        EXPECT_EQ(sender, &navigator);
        ++changes;
    };
    navigator.SetCoord(10, 20, 30);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Read(navigator), (TCoord{10, 20, 30}));
    // Values beyond the ranges are held to them.
    navigator.SetCoord(500, -3, 75);
    EXPECT_EQ(Read(navigator), (TCoord{179, 0, 59}));
    EXPECT_EQ(changes, 0);

    // Typing passes the change on.
    QLineEdit* minutes = navigator.MinutesEdit->findChild<QLineEdit*>();
    ASSERT_NE(minutes, nullptr);
    minutes->clear();
    QTest::keyClicks(minutes, "42");
    EXPECT_GE(changes, 1);
    EXPECT_EQ(Read(navigator).Minutes, 42);

    // A text that is no number reads as the minimum, which the box then shows.
    navigator.DegreesEdit->SetText("abc");
    const int before = changes;
    EXPECT_EQ(Read(navigator).Degrees, -179);
    EXPECT_EQ(navigator.DegreesEdit->text(), "-179");
    EXPECT_EQ(changes, before);
    // "-0" reads as 0 degrees and keeps its sign in the minutes and seconds.
    navigator.SetCoord(0, 30, 15);
    navigator.DegreesEdit->SetText("-0");
    EXPECT_EQ(Read(navigator), (TCoord{0, -30, -15}));
    navigator.DegreesEdit->SetText("-5");
    EXPECT_EQ(Read(navigator), (TCoord{-5, 30, 15}));
}

// A control with the two navigators attached, on the default page.
class NavigatorPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        Control = std::make_unique<TUrbano>();
        Control->resize(400, 300);
        X = new TMapNavigate;
        Y = new TMapNavigate;
        Control->set_XNavigator(X);
        Control->set_YNavigator(Y);
        Page = Control->Document->Pages->Current();
    }
    void TearDown() override
    {
        delete X;
        delete Y;
        Control.reset();
    }
    std::unique_ptr<TUrbano> Control;
    TMapNavigate* X = nullptr;
    TMapNavigate* Y = nullptr;
    TMapPage* Page = nullptr;
};

TEST_F(NavigatorPair, AttachingSetsTypes)
{
    EXPECT_EQ(X->NavigatorTyp(), 1);
    EXPECT_EQ(Y->NavigatorTyp(), 2);
    EXPECT_EQ(Y->CaptionLabel->text(), " Y=");
    EXPECT_EQ(X->Map, Control.get());
    EXPECT_EQ(Control->XNavigator(), X);
    EXPECT_EQ(Control->YNavigator(), Y);
}

TEST_F(NavigatorPair, WestOfZeroKeepsItsSign)
{
    int32_t x = 0, y = 0;
    Page->GeoToMap(0, -30, 0, 10, 0, 0, x, y);
    ASSERT_LT(x, 0);
    Page->SetOffset(x, y);
    X->ShowCoord();
    Y->ShowCoord();
    EXPECT_EQ(X->DegreesEdit->text(), "-0");
    const TCoord shown = Read(*X);
    EXPECT_EQ(shown.Degrees, 0);
    EXPECT_LE(shown.Minutes, -29);
    // Navigating from what the boxes show stays west, where the view was;
    // within the second of arc the boxes hold.
    X->OfsChange();
    EXPECT_LT(Page->OffsetX, 0);
    EXPECT_LE(std::abs(int64_t(Page->OffsetX) - x), Page->HalfCircumference / 180 / 3600 + 1);
    EXPECT_LE(std::abs(int64_t(Page->OffsetY) - y), Page->HalfCircumference / 180 / 3600 + 1);
}

TEST_F(NavigatorPair, ChangesMoveTheView)
{
    Y->SetCoord(10, 0, 0);
    X->SetCoord(20, 0, 0);
    EXPECT_EQ(Page->OffsetX, 0);
    QLineEdit* degrees = X->DegreesEdit->findChild<QLineEdit*>();
    degrees->selectAll();
    QTest::keyClicks(degrees, "21");
    int32_t x = 0, y = 0;
    Page->GeoToMap(21, 0, 0, 10, 0, 0, x, y);
    EXPECT_EQ(Page->OffsetX, x);
    EXPECT_EQ(Page->OffsetY, y);
}

TEST_F(NavigatorPair, WithoutTheOtherNothingMoves)
{
    Control->set_YNavigator(nullptr);
    X->DegreesEdit->SetValue(33);
    EXPECT_EQ(Page->OffsetX, 0);
    EXPECT_EQ(Page->OffsetY, 0);
}

TEST_F(NavigatorPair, PanShowsTheCoordinates)
{
    Control->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Control.get()));
    Page->SetScale(100);
    Press(*Control, Qt::RightButton, {200, 150});
    Move(*Control, Qt::RightButton, {100, 150});
    Release(*Control, Qt::RightButton, {100, 150});
    // 100 map units east of 0 are a fraction of a second: still 0.
    EXPECT_EQ(Page->OffsetX, 100);
    EXPECT_EQ(X->DegreesEdit->text(), "0");
    Page->SetOffset(0, 0);
    Page->SetScale(1);
    Press(*Control, Qt::RightButton, {200, 150});
    Move(*Control, Qt::RightButton, {100, 150});
    // 10000 units: 0 degrees, 0 minutes, about 18 seconds east.
    int sign = 0, d = 0, m = 0, s = 0;
    Page->MapToLongitude(Page->OffsetX, Page->OffsetY, sign, d, m, s);
    EXPECT_EQ(Read(*X), (TCoord{d, m, s}));
    EXPECT_GT(s, 0);
    Release(*Control, Qt::RightButton, {100, 150});
}

TEST_F(NavigatorPair, NoFiniteAngleLeavesTheBoxes)
{
    X->SetCoord(7, 8, 9);
    Page->LatitudeOffset = std::numeric_limits<float>::quiet_NaN();
    X->ShowCoord();
    EXPECT_EQ(Read(*X), (TCoord{7, 8, 9}));
    Page->LatitudeOffset = std::numeric_limits<float>::infinity();
    X->ShowCoord();
    EXPECT_EQ(Read(*X), (TCoord{7, 8, 9}));
}

TEST_F(NavigatorPair, DestroyedNavigatorLeavesItsSlot)
{
    delete X;
    X = nullptr;
    EXPECT_EQ(Control->XNavigator(), nullptr);
    EXPECT_EQ(Control->YNavigator(), Y);
    // Attached as Y, then typed as X: the slot holding it is cleared all the same.
    Y->set_Typ(1);
    delete Y;
    Y = nullptr;
    EXPECT_EQ(Control->YNavigator(), nullptr);
}

}  // namespace
