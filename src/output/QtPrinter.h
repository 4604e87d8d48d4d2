#pragma once
#include <QFont>
#include <QPainter>

#include "output/Printer.h"

class QPrinter;

// The list printer over a Qt printer chosen in the print dialog. Qt keeps no page counter, so this
// does (of sheets); text is drawn from its top-left corner although Qt draws at the baseline.
class TQtPrinter : public TPrinter {
public:
    explicit TQtPrinter(QPrinter& printer) : Printer(printer) {}
    ~TQtPrinter() override;

    void BeginDoc() override;
    void EndDoc() override;
    void NewPage() override;
    int PageNumber() const override { return Page; }
    bool PrintsPage(int page) const override;
    int PageWidth() const override;
    int PageHeight() const override;
    int VerticalDpi() const override;

    void SetFont(const std::string& name, int points, bool fixedPitch) override;
    int TextWidth(const std::string& text) override;
    void TextOut(int x, int y, const std::string& text) override;

private:
    QPrinter& Printer;
    QPainter Painter;
    QFont Font;
    int Page = 0;
};
