#include "output/QtPrinter.h"

#include <QFile>
#include <QFontMetrics>
#include <QPageRanges>
#include <QPrinter>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/QtText.h"
#include "output/OutputError.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/ErrorText.h"
#include "platform/PrintSystem.h"

namespace {

// Qt tells of no failed write: a PDF cut short lacks its end, and one that lost bytes on the way
// has its cross-reference table elsewhere than its end says ("startxref", the offset, "%%EOF").
bool IsWholePdf(const TAtomicFile& file) {
    const long long size = file.Size();
    if (size < 16)
        return false;
    std::string tail(static_cast<size_t>(std::min(size, 1024LL)), '\0');
    if (!file.ReadAt(size - static_cast<long long>(tail.size()), tail.data(), tail.size()))
        return false;
    const size_t mark = tail.rfind("startxref");
    if (mark == std::string::npos || tail.find("%%EOF", mark) == std::string::npos)
        return false;
    long long offset = -1;
    size_t at = mark + 9;
    while (at < tail.size() && (tail[at] == '\r' || tail[at] == '\n' || tail[at] == ' '))
        ++at;
    for (; at < tail.size() && tail[at] >= '0' && tail[at] <= '9' && offset < size; ++at)
        offset = std::max(offset, 0LL) * 10 + (tail[at] - '0');
    char xref[4];
    return offset >= 0 && offset + 4 <= size && file.ReadAt(offset, xref, sizeof xref) &&
           std::memcmp(xref, "xref", sizeof xref) == 0;
}

} // namespace

TQtPrinter::~TQtPrinter() {
    if (Painter.isActive())
        Painter.end();
    StopFile();
}

void TQtPrinter::BeginDoc(const std::string& title) {
    StartFile();
    Printer.setDocName(ToQt(title));
    Page = 1;
}

// The job reaches the printer only once something is drawn: a job with nothing on it sends
// nothing, not a blank sheet.
void TQtPrinter::Draws() {
    if (Painter.isActive())
        return;
    if (!Painter.begin(&Printer)) {
        if (!FileName.isEmpty())
            FailFile(WriteFailure());
        StopFile();
        throw EOutputError(Sjis("印刷を開始できません"));
    }
    Painter.setFont(Font);
}

void TQtPrinter::EndDoc() {
    if (!Painter.isActive()) {
        StopFile();
        return;
    }
    const bool ended = Painter.end();
    if (!File.IsOpen()) {
        if (FileName.isEmpty() && Printer.outputFormat() == QPrinter::NativeFormat)
            CheckTaken();
        return;
    }
    if (!ended || Printer.printerState() == QPrinter::Error || !IsWholePdf(File))
        FailFile(WriteFailure());
    Printer.setOutputFileName(FileName);
    if (TResult published = File.Publish(TPublish::Replace); !published)
        FailFile(published.Error());
}

// Qt hands the job to the print system as the painter ends and tells nothing of the answer.
void TQtPrinter::CheckTaken() const {
    const std::string refusal = PrintSystemRefusal();
    if (!refusal.empty())
        throw EOutputError(FromQt(Printer.printerName()) + Sjis(" に印刷できません\n") +
                           Utf8ToCp932(refusal));
}

void TQtPrinter::AbortDoc() noexcept {
    if (Painter.isActive())
        Painter.end();
    StopFile();
}

// Qt opens the file by name, so it gets the name of the file out of sight instead.
void TQtPrinter::StartFile() {
    StopFile();
    FileName = Printer.outputFileName();
    if (FileName.isEmpty())
        return;
    const TNativePath native(QFile::encodeName(FileName).toStdString());
    Shown = NativeToDos(native).Str();
    if (Shown.empty())
        Shown = FromQt(FileName);
    if (IsStreamTarget(native))
        return; // nothing to put beside it: Qt writes to it directly
    if (TResult made = File.CreateReplacement(native); !made)
        FailFile(made.Error());
    Printer.setOutputFileName(QFile::decodeName(File.OpenPath().CStr()));
}

void TQtPrinter::StopFile() noexcept {
    if (!File.IsOpen())
        return;
    File.Discard();
    Printer.setOutputFileName(FileName);
}

// Qt tells nothing of why its writes failed; a write of our own past the end does. A file Qt
// writes to directly gets no such write.
int TQtPrinter::WriteFailure() const {
    return File.IsOpen() ? File.WriteFailure().Error() : EIO;
}

void TQtPrinter::FailFile(int error) {
    StopFile();
    throw EOutputError(FailureMessage(Sjis("ファイルに印刷できません"), Shown, error), error);
}

void TQtPrinter::NewPage() {
    Draws();
    if (!Printer.newPage()) {
        if (!FileName.isEmpty())
            FailFile(WriteFailure());
        throw EOutputError(Sjis("印刷を続けられません"));
    }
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
    Draws();
    Painter.drawText(x, y + QFontMetrics(Font, &Printer).ascent(), ToQt(text));
}
