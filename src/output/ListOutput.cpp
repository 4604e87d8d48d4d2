#include "output/ListOutput.h"

#include <algorithm>
#include <cmath>

#include "memo/MemoReader.h"
#include "output/OutputError.h"
#include "output/OutputListener.h"
#include "output/Printer.h"
#include "platform/ByteClass.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "settings/IniFile.h"

namespace {

// The first width bytes of text, padded with spaces; a double-byte character may be cut.
std::string FitField(const std::string& text, int width) {
    size_t n = static_cast<size_t>(std::max(width, 0));
    std::string field = text.substr(0, n);
    field.resize(n, ' ');
    return field;
}

// On paper a text cut inside a double-byte character ends in one half-width blank, where the
// toolkit would draw the half character as a full-width "・" and push the columns after it right.
std::string Printable(std::string text) {
    for (size_t i = 0; i < text.size(); i += CharLength(text, i))
        if (i + 1 == text.size() && IsLeadByte(static_cast<unsigned char>(text[i])))
            text[i] = ' ';
    return text;
}

// Hand-edited values are used as they are, within bounds that keep the arithmetic from overflowing
// and a line from growing without limit.
TOutputSettings Bounded(TOutputSettings s) {
    auto bound = [](int& v, int lo, int hi) { v = std::clamp(v, lo, hi); };
    bound(s.NameLen, 0, 4096);
    bound(s.InfoLen, 0, 4096);
    bound(s.PosLeft, -1000000, 1000000);
    bound(s.PosTop, -1000000, 1000000);
    bound(s.PosGap, -1000000, 1000000);
    bound(s.FontSize, 1, 1000);
    return s;
}

std::string PageText(int page) {
    return Sjis("ページ : ") + std::to_string(page);
}

} // namespace

// The values come back as stored; BeginOutput bounds its own copy before any arithmetic uses them.
TOutputSettings LoadPrintSettings(const TIniFile& ini, const std::string& fontName, int fontSize) {
    TOutputSettings s;
    s.NameLen = ini.ReadIniInt("Print", "NameLen", 16);
    s.InfoLen = ini.ReadIniInt("Print", "InfoLen", 26);
    s.PosLeft = ini.ReadIniInt("Print", "PosLeft", 180);
    s.PosTop = ini.ReadIniInt("Print", "PosTop", 180);
    s.PosGap = ini.ReadIniInt("Print", "PosGap", 30);
    s.FontName = ini.ReadIniText("Print", "FontName", fontName);
    s.FontSize = ini.ReadIniInt("Print", "FontSize", fontSize);
    return s;
}

TOutputTarget TOutputTarget::FromDos(const TDosPath& dosPath) {
    TOutputTarget target;
    target.Name = dosPath.Str();
    target.Native = DosToNative(dosPath);
    return target;
}

void TListOutput::BeginOutput(const TOutputSettings& settings, const TOutputTarget& target,
                              const TDosPath& path, int memoLength, TPrinter* printer) {
    // Must come before Printer is replaced: an output still active is aborted on the device or
    // file it was begun with.
    AbortOutput();
    Settings = Bounded(settings);
    ListPath = path.Str();
    Printer = printer;
    if (Printer) {
        BeginPrint();
    } else {
        if (target.StandardOutput)
            File.AttachStandardOutput(target.Name);
        else
            File.Create(target.Native, target.Name);
        MemoBytes = memoLength;
    }
    // Set only once the document or file is open. If opening throws, Active stays false and a
    // later AbortOutput does nothing.
    Active = true;
    try {
        if (!Printer) {
            File.WriteLine(ListPath);
            File.WriteLine("");
        }
        if (Listener) {
            Listener->SetStatus(Printer ? Sjis("一覧印刷中") : Sjis("一覧出力中"));
            Listener->SetPages(Printer ? PageText(0) : Sjis("出力先 : ") + target.Name);
            Listener->SetDir(Sjis("現在のパス : ") + ListPath);
            Listener->Started(!Printer);
        }
    } catch (...) {
        AbortOutput();
        throw;
    }
}

void TListOutput::BeginPrint() {
    // The print queue and the document show the program and the folder.
    Printer->BeginDoc(Sjis("ヴェリトル - ") + ListPath);
    try {
        Printer->SetFont(Settings.FontName, Settings.FontSize, true);
        // A real font is never 0 wide, but a width of 0 must not be divided by.
        int w = std::max(Printer->TextWidth("SampleText") / 10, 1);
        int cpl = std::min((Printer->PageWidth() - 2 * Settings.PosLeft) / w, 255);
        MemoBytes = cpl - Settings.NameLen - Settings.InfoLen - 3;
        CharHeight =
            static_cast<int>(std::lround(Settings.FontSize * Printer->VerticalDpi() / 72.0));
        LineY = 0;
        Page = 1;
        SheetUsed = false;
    } catch (...) {
        Printer->AbortDoc();
        throw;
    }
}

std::string TListOutput::Fields(const std::string& name, const std::string& info) const {
    if (Printer)
        return Printable(FitField(name, Settings.NameLen)) + " " +
               Printable(FitField(info, Settings.InfoLen)) + "  ";
    return FitField(name, Settings.NameLen) + " " + FitField(info, Settings.InfoLen) + "  ";
}

void TListOutput::OutputLine(const std::string& name, const std::string& info, bool html,
                             const TNativePath& memoPath) {
    const std::string fields = Fields(name, info);
    if (!Printer) {
        File.WriteLine(fields + ReadMemo(memoPath, std::max(MemoBytes, 0), html));
        return;
    }
    const int y = PlaceLine();
    // The memo does not change where lines go: a page left out needs none read.
    if (Printer->PrintsPage(Page))
        Printer->TextOut(Settings.PosLeft, y,
                         fields + Printable(ReadMemo(memoPath, std::max(MemoBytes, 0), html)));
}

// Writes to File without looking at Printer, so it may be called only while Exports() is true.
void TListOutput::ExportLine(const std::string& name, const std::string& info,
                             const std::string& memo) {
    File.WriteLine(Fields(name, info) + memo);
}

std::string TListOutput::ExportText(const std::string& name, const std::string& info,
                                    const std::string& memo) const {
    return Fields(name, info) + memo;
}

void TListOutput::WriteExported(const std::string& line) {
    File.WriteLine(line);
}

// With PosTop 180, PosGap 30 and c 75, the first line of a page lies at 180 + 60 + 75 = 315 and
// the next at 420. On a page 6600 high the line at 6300 still fits, but 6405 + 75 passes the limit
// of 6420 and starts a new page.
int TListOutput::PlaceLine() {
    int c = CharHeight;
    // A fresh page gets no new page: the line would not fit on the next one either.
    if (LineY > 0 && LineY + c >= Printer->PageHeight() - Settings.PosTop) {
        ++Page;
        LineY = 0;
    }
    if (LineY <= 0) {
        std::string page = PageText(Page);
        if (Listener)
            Listener->SetPages(page);
        if (Printer->PrintsPage(Page)) {
            // The first page printed goes on the sheet the job began with.
            if (SheetUsed)
                Printer->NewPage();
            // Stays false over pages left out: when printing starts at page 3, that page takes the
            // first sheet and NewPage is first called for the next printed one.
            SheetUsed = true;
            Printer->TextOut(Settings.PosLeft, Settings.PosTop, ListPath + "  (" + page + ")");
        }
        LineY = Settings.PosTop + 2 * Settings.PosGap + c;
    }
    const int y = LineY;
    LineY += Settings.PosGap + c;
    return y;
}

void TListOutput::EndOutput() {
    if (!Active)
        return;
    // A range wholly past the list's end: no sheet is sent, not even a blank one.
    if (Printer && !SheetUsed)
        throw EOutputError(Sjis("選んだページは一覧にありません（一覧は ") + std::to_string(Page) +
                           Sjis(" ページです）"));
    if (Printer)
        Printer->EndDoc();
    else
        File.Close();
    Active = false;
    if (Listener) {
        Listener->SetStatus(Printer ? Sjis("一覧印刷完了") : Sjis("一覧出力完了"));
        Listener->Finished(!Printer);
    }
}

void TListOutput::AbortOutput() noexcept {
    if (!Active)
        return;
    // Cleared first, so a repeated call, even one from the listener, returns at once.
    Active = false;
    if (Printer) {
        Printer->AbortDoc();
    } else {
        File.Abandon();
    }
    if (Listener) {
        try {
            Listener->Aborted();
        } catch (...) {
        }
    }
}
