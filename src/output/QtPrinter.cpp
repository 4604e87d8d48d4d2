#include "output/QtPrinter.h"

#include <QFontMetrics>
#include <QPageRanges>
#include <QPrinter>

#include "app/QtText.h"
#include "output/OutputError.h"
#include "platform/Cp932.h"

TQtPrinter::~TQtPrinter() {
    if (Painter.isActive())
        Painter.end();
}

void TQtPrinter::BeginDoc() {
    if (!Painter.begin(&Printer))
        throw EOutputError(Sjis("印刷を開始できません"));
    Page = 1;
    Painter.setFont(Font);
}

void TQtPrinter::EndDoc() {
    if (Painter.isActive())
        Painter.end();
}

void TQtPrinter::NewPage() {
    if (!Printer.newPage())
        throw EOutputError(Sjis("印刷を続けられません"));
    ++Page;
}

bool TQtPrinter::PrintsPage(int page) const {
    // Without a range chosen the ranges are empty.
    return Printer.printRange() != QPrinter::PageRange || Printer.pageRanges().isEmpty() ||
           Printer.pageRanges().contains(page);
}

int TQtPrinter::PageWidth() const {
    return Printer.width();
}

int TQtPrinter::PageHeight() const {
    return Printer.height();
}

int TQtPrinter::VerticalDpi() const {
    return Printer.logicalDpiY();
}

void TQtPrinter::SetFont(const std::string& name, int points, bool fixedPitch) {
    Font = QFont(ToQt(name));
    if (points > 0)
        Font.setPointSize(points);
    Font.setFixedPitch(fixedPitch);
    if (fixedPitch)
        Font.setStyleHint(QFont::TypeWriter);
    if (Painter.isActive())
        Painter.setFont(Font);
}

int TQtPrinter::TextWidth(const std::string& text) {
    return QFontMetrics(Font, &Printer).horizontalAdvance(ToQt(text));
}

void TQtPrinter::TextOut(int x, int y, const std::string& text) {
    Painter.drawText(x, y + QFontMetrics(Font, &Printer).ascent(), ToQt(text));
}
