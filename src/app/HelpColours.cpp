#include "app/HelpColours.h"

#include <cmath>

namespace {

// Text this far apart from its background reads well (the WCAG level for body text).
constexpr double ReadableContrast = 4.5;

double Luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

bool IsDark(const QColor& c) {
    return Luminance(c) < 0.18;
}

// The colour's hue, made lighter on a dark base and darker on a light one until it reads on the
// base and on its shades.
QColor Readable(const QColor& colour, const QColor& base, const QColor& box, const QColor& header) {
    const QColor towards = IsDark(base) ? QColor(Qt::white) : QColor(Qt::black);
    const auto reads = [&](const QColor& c) {
        return ContrastRatio(c, base) >= ReadableContrast &&
               ContrastRatio(c, box) >= ReadableContrast &&
               ContrastRatio(c, header) >= ReadableContrast;
    };
    QColor c = colour;
    for (int step = 1; step <= 20 && !reads(c); ++step) {
        const double t = step / 20.0;
        c = QColor::fromRgbF(colour.redF() + (towards.redF() - colour.redF()) * t,
                             colour.greenF() + (towards.greenF() - colour.greenF()) * t,
                             colour.blueF() + (towards.blueF() - colour.blueF()) * t);
    }
    return c;
}

QColor Mixed(const QColor& a, const QColor& b, double share) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * share,
                            a.greenF() + (b.greenF() - a.greenF()) * share,
                            a.blueF() + (b.blueF() - a.blueF()) * share);
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString HelpColourSheet(const QPalette& palette) {
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    // Shades of the base toward the text (for table headers also toward the headings' navy).
    const QColor navy(0x00, 0x00, 0x80);
    const QColor box = Mixed(base, text, 0.06);
    const QColor header = Mixed(Mixed(base, navy, 0.12), text, 0.04);
    const QColor heading = Readable(navy, base, box, header);
    const QColor note = Readable(QColor(0x60, 0x60, 0x60), base, box, header);
    const QColor message = Readable(QColor(0x80, 0x00, 0x00), base, box, header);
    const auto css = [](const QColor& c) { return c.name(); };
    return QStringLiteral("body { color: %1; }\n"
                          "h1, h2 { color: %2; }\n"
                          "p.group { color: %3; }\n"
                          ".msg { color: %4; }\n"
                          "pre.box { background-color: %5; }\n"
                          "th { background-color: %6; color: %1; }\n")
        .arg(css(text), css(heading), css(note), css(message), css(box), css(header));
}
