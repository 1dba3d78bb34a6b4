// Physics of one simulated pixel: a scientist should recognise the I-V-L curve of an OLED.
#include <gtest/gtest.h>

#include <cmath>

#include "PixelModel.h"

namespace {

double turnOnVoltage(const PixelModel& pixel) {
    // First voltage (10 mV steps) at which the luminance reaches 1 cd/m².
    for (double v = 0.0; v < 10.0; v += 0.01)
        if (pixel.luminance(pixel.solve(v).junction) >= 1.0)
            return v;
    return NAN;
}

TEST(PixelModel, ForwardCurveIsDiodeLike) {
    const PixelModel pixel;
    EXPECT_NEAR(pixel.current(0.0), 0.0, 1e-12);
    EXPECT_LT(pixel.current(2.0), 1e-6);
    EXPECT_GT(pixel.current(3.0), 1e-5);
    EXPECT_LT(pixel.current(3.0), 5e-3);
    EXPECT_GT(pixel.current(5.0), 5e-3);
    EXPECT_LT(pixel.current(5.0), 0.1);
    // Strictly rising, and far from ohmic: the current grows by decades over the turn-on region.
    double previous = pixel.current(0.0);
    for (int i = 1; i <= 105; ++i) {
        const double now = pixel.current(i * 0.1);
        ASSERT_GT(now, previous) << "at " << i * 0.1 << " V";
        previous = now;
    }
    EXPECT_GT(pixel.current(3.0) / pixel.current(2.5), 20.0);
    // At high drive the series resistance takes over: nearly linear.
    const double slope1 = pixel.current(9.0) - pixel.current(8.0);
    const double slope2 = pixel.current(10.0) - pixel.current(9.0);
    EXPECT_NEAR(slope2 / slope1, 1.0, 0.15);
    const double vOn = turnOnVoltage(pixel);
    EXPECT_GE(vOn, 2.4);
    EXPECT_LE(vOn, 3.0);
}

TEST(PixelModel, ReverseBiasLeaksOnlyThroughTheShunt) {
    const PixelModel pixel;
    const double i = pixel.current(-5.0);
    EXPECT_LT(i, 0.0);
    EXPECT_NEAR(i, -5.0 / pixel.params().shunt_ohm, 1e-9);
    EXPECT_EQ(pixel.luminance(pixel.solve(-5.0).junction), 0.0);
}

TEST(PixelModel, InvertedDeviceConductsAtNegativeVoltage) {
    PixelParams p;
    p.inverted = true;
    const PixelModel inverted(p);
    const PixelModel normal;
    for (double v : {-10.5, -5.0, -3.0, -0.5, 0.0, 2.0, 4.0}) {
        EXPECT_DOUBLE_EQ(inverted.current(v), -normal.current(-v)) << v;
        EXPECT_DOUBLE_EQ(inverted.solve(v).junction, normal.solve(-v).junction) << v;
    }
    EXPECT_LT(inverted.current(-5.0), -5e-3);
    EXPECT_GT(inverted.luminance(inverted.solve(-5.0).junction), 100.0);
}

TEST(PixelModel, ConditionsChangeTheCurveAsNamed) {
    const PixelModel normal;
    struct Case {
        PixelCondition condition;
        double maxCurrentAt5V; // A
        double minCurrentAt1V; // A
        double maxLightRatio;  // luminance at 5 V against a normal pixel
    };
    const Case cases[] = {
        {PixelCondition::Dead, 1e-9, 0.0, 0.0},
        // Behind an ideal source the junction of a shorted pixel still glows; the SMU's current
        // limit is what darkens it (see the instrument tests).
        {PixelCondition::Shorted, 10.0, 0.2, 1.01},
        {PixelCondition::Weak, 1.0, 0.0, 0.3},
    };
    const double normalLight = normal.luminance(normal.solve(5.0).junction);
    for (const Case& c : cases) {
        PixelParams p;
        p.condition = c.condition;
        const PixelModel pixel(p);
        SCOPED_TRACE(pixelConditionText(c.condition).toStdString());
        EXPECT_LE(std::fabs(pixel.current(5.0)), c.maxCurrentAt5V);
        EXPECT_GE(pixel.current(1.0), c.minCurrentAt1V);
        EXPECT_LE(pixel.luminance(pixel.solve(5.0).junction), c.maxLightRatio * normalLight);
    }
}

TEST(PixelModel, LuminanceFollowsCurrentWithRealisticEfficiency) {
    const PixelModel pixel;
    // Below the roll-off the luminance is proportional to the current.
    const double perAmp1 = pixel.luminance(1e-5) / 1e-5;
    const double perAmp2 = pixel.luminance(1e-4) / 1e-4;
    EXPECT_NEAR(perAmp2 / perAmp1, 1.0, 0.01);
    // 1 mA on 1 cm²: 10 A/m² at about 25 cd/A.
    EXPECT_NEAR(pixel.luminance(1e-3), 250.0, 5.0);
    // The sensor reading gives back the luminance through the area, as the application computes.
    PixelParams small;
    small.area_cm2 = 0.04;
    const PixelModel smallPixel(small);
    const double lux = smallPixel.illuminance(1e-4);
    EXPECT_NEAR(lux * 0.0001 / (0.04 * 1e-4), smallPixel.luminance(1e-4), 1e-9);
    // Efficiency rolls off at high density.
    EXPECT_LT(pixel.luminance(0.1) / 0.1, 0.7 * perAmp1);
}

TEST(PixelModel, AgeingDimsTheLightAndRaisesTheVoltage) {
    PixelModel pixel;
    const double freshLight = pixel.luminance(1e-2);
    const double freshCurrent = pixel.current(4.0);
    EXPECT_EQ(pixel.ageingFactor(), 1.0);
    double last = freshLight;
    for (int hour = 0; hour < 10; ++hour) {
        pixel.age(50.0, 1e-2); // 10 mA on 1 cm²: the reference density
        const double now = pixel.luminance(1e-2);
        EXPECT_LT(now, last);
        last = now;
    }
    EXPECT_NEAR(pixel.stressHours(), 500.0, 1e-9);
    // After one time constant at the reference density: exp(-1) of the light is left.
    EXPECT_NEAR(pixel.ageingFactor(), std::exp(-1.0), 1e-12);
    EXPECT_GT(pixel.voltageShift(), 0.3);
    EXPECT_LT(pixel.current(4.0), 0.8 * freshCurrent);
    // A higher density ages faster; no current, no ageing.
    PixelModel hard, idle;
    hard.age(10.0, 4e-2);
    idle.age(10.0, 0.0);
    PixelModel soft;
    soft.age(10.0, 1e-2);
    EXPECT_LT(hard.ageingFactor(), soft.ageingFactor());
    EXPECT_EQ(idle.ageingFactor(), 1.0);
}

} // namespace
