#pragma once
#include <string>

// Who watches a list output: the progress window, or a test. Texts are CP932.
class TOutputListener {
public:
    virtual ~TOutputListener() = default;

    virtual void SetStatus(const std::string& text) = 0; // what is being done
    virtual void SetPages(const std::string& text) = 0;  // the page, or the export target
    virtual void SetDir(const std::string& text) = 0;    // the listed directory

    // The job or file is open and the texts are set; rows follow at once.
    virtual void Started(bool exporting) = 0;
    // The output is complete.
    virtual void Finished(bool exporting) = 0;
    // An error stopped the output after Started; it is raised on to the caller.
    virtual void Aborted() = 0;
};
