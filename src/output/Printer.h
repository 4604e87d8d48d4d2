#pragma once
#include <string>

// The printer the list is printed on. Coordinates and sizes are device pixels of the printable
// area; texts are CP932. The list output needs nothing beyond these operations.
class TPrinter {
public:
    virtual ~TPrinter() = default;

    // Starts the job on page 1, named title (the print queue and the document show it); raises
    // EOutputError when the job can't be started.
    virtual void BeginDoc(const std::string& title) = 0;
    // Ends the job: the pages go to the printer. Raises EOutputError when they can't be written or
    // the print system does not take them. A job in which nothing was drawn sends nothing.
    virtual void EndDoc() = 0;
    // Ends a job that failed part way and raises nothing. The pages drawn still go to a printer;
    // a file printed to is not left behind cut short.
    virtual void AbortDoc() noexcept {
        try {
            EndDoc();
        } catch (...) {
            // The first error is the one reported.
        }
    }
    virtual void NewPage() = 0;
    // The sheet being drawn, from 1.
    virtual int PageNumber() const = 0;
    // Whether the list's page of this number (from 1) is to be printed: the print dialog may have
    // chosen a range. Pages left out are laid out all the same and keep their numbers.
    virtual bool PrintsPage(int page) const = 0;
    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;
    virtual int VerticalDpi() const = 0;

    virtual void SetFont(const std::string& name, int points, bool fixedPitch) = 0;
    virtual int TextWidth(const std::string& text) = 0;
    // Draws text with its top-left corner at (x, y).
    virtual void TextOut(int x, int y, const std::string& text) = 0;
};
